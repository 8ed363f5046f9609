/*
 * Prints labels to PDF and checks the result by reading it back as words with positions in points.
 * Address records go through collect_labels into a label list, options_for adds sheet, start
 * position and sender, and labels_pdf or write_labels_pdf sets the pages. The helpers sort the
 * words read back into the sheet's cells, from the top down, so that a test can compare them with
 * the sender's words followed by the recipient's. Further tests cover prints that must be refused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "pdf_words.h"
#include "print/label_printout.h"
#include "system/atomic_file.h"
#include "test_files.h"

namespace {

// Poppler's word boxes use the font's full height; allow a point for that.
constexpr double slack = 1.0;

// anzahl is text and holds the number of copies: "2" gives two labels, "0" none. The "x" in aktiv
// makes collect_labels take the record; clearing it leaves the address out.
AddressRecord address(int id, const std::string& firma, const std::string& name, const std::string& strasse,
                      const std::string& plzort, const std::string& anzahl) {
    AddressRecord record = AddressRecord::object();
    record["record_id"] = id;
    record["aktiv"] = "x";
    record["firma"] = firma;
    record["name"] = name;
    record["strasse"] = strasse;
    record["plzort"] = plzort;
    record["email"] = "";
    record["anzahl"] = anzahl;
    return record;
}

// Returns a reference into the list from built_in_sheets(). An unknown name throws, so a mistyped
// sheet fails the test instead of yielding some other sheet.
const LabelSheet& built_in(const std::string& name) {
    for (const LabelSheet& sheet : built_in_sheets()) {
        if (sheet.name == name) return sheet;
    }
    throw std::runtime_error("no sheet " + name);
}

// The blank second line is dropped in print, which leaves "Quendal GmbH, Postfach 12, 98765
// Kleinstadt". Tests that pick words by index count on these six words.
const SenderLines sender = {{"Quendal GmbH", "", "Postfach 12", "98765 Kleinstadt"}};

LabelPrintOptions options_for(const LabelSheet& sheet, int start = 1, bool print_sender = true) {
    LabelPrintOptions options;
    // Only the address is kept, so the sheet must outlive the options; a temporary one would leave
    // a dangling pointer.
    options.sheet = &sheet;
    options.start_position = start;
    options.print_sender = print_sender;
    options.sender = sender;
    return options;
}

std::vector<std::string> words_of(const std::vector<std::string>& lines) {
    std::vector<std::string> words;
    for (const std::string& line : lines) {
        std::istringstream in(line);
        for (std::string word; in >> word;) words.push_back(word);
    }
    return words;
}

// The words whose middle lies in the cell, by lines from the top, each line
// left to right.
std::vector<PdfWord> words_in_cell(const PdfPage& page, const LabelSheet& sheet, const LabelCell& cell) {
    std::vector<PdfWord> found;
    for (const PdfWord& word : page.words) {
        const double mid_x = word.x + word.width / 2;
        const double mid_y = word.y + word.height / 2;
        // The upper bounds are exclusive, so a word centred on an edge two labels share belongs to
        // one cell and is not counted twice.
        if (mid_x >= cell.x && mid_x < cell.x + sheet.label_width && mid_y >= cell.y &&
            mid_y < cell.y + sheet.label_height) {
            found.push_back(word);
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const PdfWord& a, const PdfWord& b) {
        // Tops up to 1.5 points apart count as one line and are ordered by x: with 100.0 and 100.9
        // the left word comes first, with 100.0 and 109.0 the upper one. Lines must be spaced
        // wider than this tolerance.
        if (std::abs(a.y - b.y) > 1.5) return a.y < b.y;
        return a.x < b.x;
    });
    return found;
}

std::vector<std::string> texts(const std::vector<PdfWord>& words) {
    std::vector<std::string> result;
    for (const PdfWord& word : words) result.push_back(word.text);
    return result;
}

// Every word inside the label's padding.
void expect_inside(const std::vector<PdfWord>& words, const LabelSheet& sheet, const LabelCell& cell) {
    const double padding = label_padding(sheet);
    for (const PdfWord& word : words) {
        EXPECT_GE(word.x, cell.x + padding - slack) << word.text;
        EXPECT_GE(word.y, cell.y + padding - slack) << word.text;
        EXPECT_LE(word.right(), cell.x + sheet.label_width - padding + slack) << word.text;
        EXPECT_LE(word.bottom(), cell.y + sheet.label_height - padding + slack) << word.text;
    }
}

// Keeps a word's top only if no top kept so far is within 1.5 points, so 10.0, 10.4 and 22.0 give
// two lines.
int distinct_lines(const std::vector<PdfWord>& words) {
    std::vector<double> tops;
    for (const PdfWord& word : words) {
        if (std::none_of(tops.begin(), tops.end(), [&](double y) { return std::abs(y - word.y) < 1.5; })) {
            tops.push_back(word.y);
        }
    }
    return static_cast<int>(tops.size());
}

// Two copies of the first address, one of the second and 25 of the fourth make 28 labels. From
// position 5 the first sheet has room for 20, so 8 go on the second.
TEST(LabelPdf, FillsTheCellsRowByRowFromTheStartPositionOverPages) {
    const LabelSheet& sheet = built_in("Zweckform 3475");
    AddressList addresses = {
        address(0, "Alpha GmbH", "Anna Ast", "Amselweg 1", "11111 Aachen", "2"),
        address(1, "", "Bernd Bär", "Birkenallee 2", "22222 Bonn", "1"),
        address(2, "Chaos AG", "Carl Christ", "Cedernweg 3", "33333 Celle", "4"),
        address(3, "", "Dora Dachs", "Drosselgasse 4", "44444 Düren", "25"),
    };
    // Drops this address with its four copies; otherwise the count would be 32.
    addresses[2]["aktiv"] = "";
    const LabelList labels = collect_labels(addresses);
    const LabelPrintOptions options = options_for(sheet, 5);
    const PageCount count = count_pages(labels, options);
    EXPECT_EQ(count.labels, 28);
    EXPECT_EQ(count.pages, 2);

    const auto pages = read_pdf_words(labels_pdf(labels, options));
    ASSERT_EQ(pages.size(), 2u);

    // The label in each cell: cells 5 to 24 of the first sheet, 1 to 8 of the second.
    std::vector<std::vector<const AddressRecord*>> expected(2, std::vector<const AddressRecord*>(24, nullptr));
    // Counts from zero across both sheets, so start position 5 is slot 4. The first three labels
    // take slots 4 to 6, the 25 copies slots 7 to 31. Slot 31 is page 31 / 24 = 1, cell 31 % 24 =
    // 7.
    std::size_t slot = 4;
    for (const AddressRecord* record : {&addresses[0], &addresses[0], &addresses[1]}) expected[0][slot++] = record;
    for (int i = 0; i < 25; ++i, ++slot) expected[slot / 24][slot % 24] = &addresses[3];

    const auto sender_words = words_of({sender_line(sender)});
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const PdfPage& page = pages[p];
        EXPECT_NEAR(page.width, sheet.page_width, 0.01);
        EXPECT_NEAR(page.height, sheet.page_height, 0.01);
        // Compared with the page's total after the loop, because a word centred in no cell would
        // go unnoticed by the checks of the single cells.
        std::size_t words_in_cells = 0;
        for (std::size_t c = 0; c < sheet.cells.size(); ++c) {
            SCOPED_TRACE("page " + std::to_string(p + 1) + ", cell " + std::to_string(c + 1));
            const auto words = words_in_cell(page, sheet, sheet.cells[c]);
            words_in_cells += words.size();
            if (!expected[p][c]) {
                EXPECT_TRUE(words.empty()) << page_text(page);
                continue;
            }
            auto want = sender_words;
            const auto recipient = words_of(recipient_lines(*expected[p][c]));
            want.insert(want.end(), recipient.begin(), recipient.end());
            EXPECT_EQ(texts(words), want);
            expect_inside(words, sheet, sheet.cells[c]);
        }
        EXPECT_EQ(words_in_cells, page.words.size()) << "words outside every label";
    }
}

// The words of the recipient: those after the sender's.
std::vector<PdfWord> recipient_words(const std::vector<PdfWord>& words, bool with_sender) {
    const std::size_t skip = with_sender ? words_of({sender_line(sender)}).size() : 0;
    // Clamped to the number of words, so a cell with too few gives an empty result instead of an
    // iterator past the end.
    return {words.begin() + static_cast<long>(std::min(skip, words.size())), words.end()};
}

// Prints one label three ways: with a sender, with print_sender off, and with print_sender on but
// no sender lines. The last two must give the same words.
TEST(LabelPdf, SetsTheSenderSmallOnOneLineAboveTheCentredRecipient) {
    const LabelSheet& sheet = built_in("Igepa EA-1050x370");
    const LabelList labels = collect_labels({address(0, "Firma", "Jana Jung", "Jägerweg 7", "77777 Jena", "1")});
    const LabelCell& cell = sheet.cells[0];

    const auto with = words_in_cell(read_pdf_words(labels_pdf(labels, options_for(sheet)))[0], sheet, cell);
    // Stops the test on a mismatch, because the checks below go by index: words 0 to 5 are the
    // sender, 6 to 12 the recipient.
    ASSERT_EQ(texts(with), (std::vector<std::string>{"Quendal", "GmbH,", "Postfach", "12,", "98765", "Kleinstadt",
                                                     "Firma", "Jana", "Jung", "Jägerweg", "7", "77777", "Jena"}));
    // The sender's words are one line at the top, smaller than the recipient's.
    EXPECT_EQ(distinct_lines({with.begin(), with.begin() + 6}), 1);
    EXPECT_NEAR(with[0].y, cell.y + label_padding(sheet), slack);
    EXPECT_LT(with[0].height, with[6].height * 0.7);
    const auto recipient = recipient_words(with, true);
    // The recipient's block in the middle of the room below the sender.
    const double room_top = with[5].bottom() + LabelStyle{}.sender_gap;
    const double room_bottom = cell.y + sheet.label_height - label_padding(sheet);
    EXPECT_NEAR((recipient.front().y + recipient.back().bottom()) / 2, (room_top + room_bottom) / 2, 2 * slack);

    const auto without =
        words_in_cell(read_pdf_words(labels_pdf(labels, options_for(sheet, 1, false)))[0], sheet, cell);
    EXPECT_EQ(texts(without), (std::vector<std::string>{"Firma", "Jana", "Jung", "Jägerweg", "7", "77777", "Jena"}));
    // Without a sender, in the middle of the label.
    EXPECT_NEAR((without.front().y + without.back().bottom()) / 2, cell.y + sheet.label_height / 2, slack);

    LabelPrintOptions no_sender_lines = options_for(sheet);
    no_sender_lines.sender = {};
    const auto blank = words_in_cell(read_pdf_words(labels_pdf(labels, no_sender_lines))[0], sheet, cell);
    EXPECT_EQ(texts(blank), texts(without));
}

TEST(LabelPdf, SetsEveryRecipientLineInOneSizeAndKeepsOffThePageEdges) {
    const LabelSheet& sheet = built_in("Zweckform 3475");
    struct Case {
        std::string firma;
        bool comfortable;  // at the label's full size
    };
    // The short name fits at comfortable_size; the long one forces a smaller size, which may not
    // fall below 8.
    const Case cases[] = {
        {"Kurz AG", true},
        {"Internationale Speditionsgesellschaft mbH", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firma);
        const LabelList labels = collect_labels({address(0, c.firma, "Olga Ost", "Ostring 5", "55555 Essen", "3")});
        const PdfPage page = read_pdf_words(labels_pdf(labels, options_for(sheet)))[0];
        std::vector<double> heights;
        // The first row: its left, middle and right label.
        for (std::size_t column = 0; column < 3; ++column) {
            const LabelCell& cell = sheet.cells[column];
            const auto words = recipient_words(words_in_cell(page, sheet, cell), true);
            ASSERT_EQ(texts(words).back(), "Essen");
            for (const PdfWord& word : words) {
                EXPECT_NEAR(word.height, words.front().height, 0.01) << word.text;
                // The stricter limit counts: 2 mm inside the cell or 5 mm from the page edge, 205
                // mm being 5 mm short of a page 210 mm wide. For a cell that begins at 0 the left
                // limit is thus 5 mm.
                EXPECT_GE(word.x, std::max(cell.x + mm(2), mm(5)) - slack) << word.text;
                EXPECT_LE(word.right(), std::min(cell.x + sheet.label_width - mm(2), mm(205)) + slack) << word.text;
            }
            heights.push_back(words.front().height);
        }
        // The same size in every cell, so that copies look alike.
        EXPECT_NEAR(heights[0], heights[2], 0.01);
        // The PDF gives box heights, not font sizes, so the size is asked from a typesetter given
        // the same recipient lines and no sender. set() has to run before recipient_size().
        LabelTypesetter typesetter(sheet);
        typesetter.set("", recipient_lines(labels.runs[0].record), labels.runs[0].record);
        if (c.comfortable) {
            EXPECT_DOUBLE_EQ(typesetter.recipient_size(), comfortable_size(sheet));
        } else {
            EXPECT_LT(typesetter.recipient_size(), comfortable_size(sheet));
            EXPECT_GE(typesetter.recipient_size(), 8);
        }
    }
}

// Writes to one path three times: plain text, a PDF that fits, and a print that must fail. The
// second shows that an existing file is replaced, the third that a failure leaves the earlier PDF
// as it was.
TEST(LabelPdf, RefusesABlockThatCannotFitNamingTheAddressAndWritesNothing) {
    const LabelSheet& sheet = built_in("Brother DK-11209");
    TempDir dir;
    const std::string path = dir.file("etiketten.pdf");
    write_text_file(path, "alt");
    const AddressRecord fits = address(0, "Firma", "Name Eins", "Straße 1", "12345 Ort", "1");
    // At the least size this wraps to more lines than the small label holds.
    const AddressRecord too_big =
        address(1,
                "Arbeitsgemeinschaft der Freunde und Förderer der Städtischen Musikschule, der Volkshochschule, des "
                "Stadtarchivs und der Stadtbibliothek Kleinstadt-Nord e. V.",
                "Frau Dr. Elisabeth Mustermann-Schulze", "Straße 2", "12345 Ort", "1");

    write_labels_pdf(collect_labels({fits}), options_for(sheet), path);
    const std::string good = read_text_file(path);
    EXPECT_TRUE(good.starts_with("%PDF"));
    try {
        write_labels_pdf(collect_labels({fits, too_big}), options_for(sheet), path);
        FAIL() << "no error";
    } catch (const LabelFitError& error) {
        EXPECT_EQ(id_of(error.record()), 1);
        EXPECT_NE(std::string(error.what())
                      .find("Stadtbibliothek Kleinstadt-Nord e. V., Frau Dr. Elisabeth "
                            "Mustermann-Schulze\""),
                  std::string::npos)
            << error.what();
        EXPECT_NE(std::string(error.what()).find("Brother DK-11209"), std::string::npos) << error.what();
    }
    EXPECT_EQ(read_text_file(path), good);
    // A single entry means the failed print left no temporary file beside the target.
    EXPECT_EQ(entries_of(dir.path()), (std::set<std::string>{"etiketten.pdf"}));
}

// Ł and ź lie outside Latin-1, so this needs more than a Western code page, and glyphs that can be
// mapped back to their characters.
TEST(LabelPdf, PrintsAnyTextAndAReaderFindsIt) {
    const LabelSheet& sheet = built_in("Rayfilm 0810");
    const LabelList labels = collect_labels(
        {address(0, "Café Ñandú & Søn", "Zoë Ångström-Weiß", "Straße des 17. Juni 3", "80331 Łódź-Süd", "1")});
    LabelPrintOptions options = options_for(sheet);
    options.sender = {{"Jürgen Großmann", "Kirchplatz 1", "", "01067 Dresden"}};
    const auto pages = read_pdf_words(labels_pdf(labels, options));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(page_text(pages[0]),
              "Jürgen Großmann, Kirchplatz 1, 01067 Dresden Café Ñandú & Søn Zoë Ångström-Weiß Straße des 17. Juni 3 "
              "80331 Łódź-Süd");
}

// This roll sheet has one cell, so each label starts a new page: two copies for Rolf and one for
// Rita make three.
TEST(LabelPdf, PutsOneRollLabelOnEachPageOfItsSize) {
    const LabelSheet& sheet = built_in("Dymo 99012");
    const LabelList labels = collect_labels({address(0, "", "Rolf Rolle", "Rollweg 1", "12345 Ort", "2"),
                                             address(1, "", "Rita Rolle", "Rollweg 2", "12345 Ort", "1")});
    const auto pages = read_pdf_words(labels_pdf(labels, options_for(sheet)));
    ASSERT_EQ(pages.size(), 3u);
    const char* names[] = {"Rolf", "Rolf", "Rita"};
    for (std::size_t p = 0; p < 3; ++p) {
        EXPECT_NEAR(pages[p].width, mm(89), 0.01);
        EXPECT_NEAR(pages[p].height, mm(36), 0.01);
        const auto words = words_in_cell(pages[p], sheet, sheet.cells[0]);
        EXPECT_EQ(words.size(), pages[p].words.size());
        // Guards the index below: the sender fills words 0 to 5 and firma is empty, so word 6 is
        // the first name.
        ASSERT_GT(words.size(), 7u);
        EXPECT_EQ(words[6].text, names[p]);
        expect_inside(words, sheet, sheet.cells[0]);
    }
}

TEST(LabelPdf, KeepsTheSheetsOwnMarginWhenItIsWider) {
    // A copy, so that the built-in sheet keeps its own margin for the other tests. The options
    // point at this copy until the test ends.
    LabelSheet sheet = built_in("Igepa EA-1050x370");
    sheet.margin = mm(8);
    const LabelList labels = collect_labels({address(0, "", "Mia Rand", "Randweg 8", "88888 Randstadt", "1")});
    const auto words = words_in_cell(read_pdf_words(labels_pdf(labels, options_for(sheet)))[0], sheet, sheet.cells[0]);
    ASSERT_FALSE(words.empty());
    const double left = std::min_element(words.begin(), words.end(), [](auto& a, auto& b) { return a.x < b.x; })->x;
    EXPECT_NEAR(left, sheet.cells[0].x + mm(8), slack);
    EXPECT_GE(words.front().y, sheet.cells[0].y + mm(8) - slack);
}

// The sheet has 24 labels, so 0, -1 and 25 are out of range and 24 is the last good start.
// count_pages must refuse the same values as labels_pdf.
TEST(LabelPdf, RefusesABadStartPositionAndAnEmptyPrint) {
    const LabelSheet& sheet = built_in("Zweckform 3475");
    const LabelList labels = collect_labels({address(0, "", "Name", "Weg", "Ort", "1")});
    for (int start : {0, -1, 25}) {
        try {
            labels_pdf(labels, options_for(sheet, start));
            ADD_FAILURE() << start;
        } catch (const PrintError& error) {
            EXPECT_STREQ(error.what(), "Die Startposition muss zwischen 1 und 24 liegen.");
        }
        EXPECT_THROW(count_pages(labels, options_for(sheet, start)), PrintError);
    }
    EXPECT_NO_THROW(labels_pdf(labels, options_for(sheet, 24)));
    try {
        // Zero copies leave the list empty. The start position is valid, so the error can only be
        // about having nothing to print.
        labels_pdf(collect_labels({address(0, "", "Name", "Weg", "Ort", "0")}), options_for(sheet));
        ADD_FAILURE();
    } catch (const PrintError& error) {
        EXPECT_STREQ(error.what(), "Es gibt keine Etiketten zu drucken.");
    }
}

TEST(LabelPdf, AFileThatCannotBeWrittenIsAFileError) {
    TempDir dir;
    const LabelList labels = collect_labels({address(0, "", "Name", "Weg", "Ort", "1")});
    // The folder fehlt does not exist in the new directory, so the file cannot be created there.
    EXPECT_THROW(write_labels_pdf(labels, options_for(built_in("Zweckform 3475")), dir.file("fehlt/etiketten.pdf")),
                 FileError);
}

}  // namespace

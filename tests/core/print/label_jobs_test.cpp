// A print job beyond the text of one label: used positions of the first
// sheet, what stays free of the last one, addresses that do not fit, the
// printer's calibration, the test page and stopping a long job.

#include <gtest/gtest.h>

#include "pdf_words.h"
#include "print/label_printout.h"
#include "test_files.h"

namespace {

// The number in the name tells the addresses apart in the PDF. The name must begin with "Name" for
// cells_with_names() to find it.
AddressRecord address(int id, const std::string& name, const std::string& anzahl) {
    AddressRecord record = AddressRecord::object();
    record["record_id"] = id;
    record["aktiv"] = "x";
    record["firma"] = "";
    record["name"] = name;
    record["strasse"] = "Weg " + std::to_string(id);
    record["plzort"] = "12345 Ort";
    record["anzahl"] = anzahl;
    return record;
}

// The first built-in sheet, with 24 positions; the numbers expected below rest on that.
const LabelSheet& sheet_3475() { return built_in_sheets().front(); }

// Positions count from 1. The options keep only the address of the sheet, so the sheet must
// outlive them; do not pass a temporary.
LabelPrintOptions options_for(const LabelSheet& sheet, std::vector<int> used = {}, int start = 1) {
    LabelPrintOptions options;
    options.sheet = &sheet;
    options.start_position = start;
    options.used_positions = std::move(used);
    options.sender = {{"Quendal GmbH", "", "", "98765 Kleinstadt"}};
    return options;
}

// The cell (from 1) of each word "Name<n>" on each page, in order.
std::vector<std::vector<int>> cells_with_names(const std::vector<PdfPage>& pages, const LabelSheet& sheet) {
    std::vector<std::vector<int>> result;
    for (const PdfPage& page : pages) {
        std::vector<int> cells;
        for (const PdfWord& word : page.words) {
            // The point looked up is a little to the right of the word's start and at half its
            // height, so a word that begins right on the edge of a cell is still found inside it.
            // The sender has no word beginning with "Name", so a label counts once.
            if (word.text.starts_with("Name")) cells.push_back(cell_at(sheet, word.x + 1, word.y + word.height / 2));
        }
        result.push_back(cells);
    }
    return result;
}

TEST(LabelJob, SkipsTheUsedPositionsOfTheFirstSheet) {
    const LabelSheet& sheet = sheet_3475();
    const LabelList labels = collect_labels({address(0, "Name0", "23"), address(1, "Name1", "1")});
    // Starting at 2 gives up position 1, and 3, 7 and 12 are used, which leaves 20 free. Of the 24
    // labels, 4 go on to the second sheet, where the used positions no longer count.
    const LabelPrintOptions options = options_for(sheet, {3, 7, 12}, 2);
    EXPECT_EQ(count_pages(labels, options).pages, 2);
    const auto cells = cells_with_names(read_pdf_words(labels_pdf(labels, options)), sheet);
    ASSERT_EQ(cells.size(), 2u);
    std::vector<int> first;
    for (int c = 1; c <= 24; ++c) {
        if (c != 1 && c != 3 && c != 7 && c != 12) first.push_back(c);
    }
    EXPECT_EQ(cells[0], first);
    EXPECT_EQ(cells[1], (std::vector<int>{1, 2, 3, 4}));

    // A first sheet used up is not printed: the labels start on a fresh one.
    std::vector<int> all(24);
    for (int i = 0; i < 24; ++i) all[static_cast<std::size_t>(i)] = i + 1;
    const LabelPrintOptions full = options_for(sheet, all);
    EXPECT_EQ(count_pages(labels, full).pages, 1);
    const auto fresh = cells_with_names(read_pdf_words(labels_pdf(labels, full)), sheet);
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fresh[0].size(), 24u);
    EXPECT_EQ(fresh[0].front(), 1);

    // 0 and 25 lie just outside the positions 1 to 24. They must be refused, not ignored.
    for (int bad : {0, 25}) EXPECT_THROW(count_pages(labels, options_for(sheet, {bad})), PrintError) << bad;
}

TEST(LabelJob, TellsWhichPositionsOfTheLastSheetStayFree) {
    const LabelSheet& sheet = sheet_3475();
    struct Case {
        std::int64_t labels;
        std::vector<int> used;
        std::vector<int> free;
    };
    // The positions from the given one to the end of the sheet, as they stay free when labels fill
    // it in order.
    const auto from = [](int first) {
        std::vector<int> positions;
        for (int p = first; p <= 24; ++p) positions.push_back(p);
        return positions;
    };
    std::vector<int> but_5 = from(6);
    // With position 5 used, two labels take 1 and 2. That leaves 3 and 4 and everything from 6 on.
    but_5.insert(but_5.begin(), {3, 4});
    // With 1, 3 and 4 used, 21 positions are free. 21 labels fill the sheet exactly and nothing
    // stays free, while a 22nd takes position 1 of a new sheet, of which 2 to 24 stay free, 3 and
    // 4 among them.
    const std::vector<Case> cases = {
        {5, {}, from(6)},
        {24, {}, {}},
        {25, {}, from(2)},
        {48, {}, {}},
        // On the first sheet, its used ones stay used and the rest after the labels free.
        {3, {1, 3, 4}, from(7)},
        {2, {5}, but_5},
        {21, {1, 3, 4}, {}},
        {22, {1, 3, 4}, from(2)},
    };
    for (const Case& c : cases) {
        const LabelList labels = collect_labels({address(0, "Name0", std::to_string(c.labels))});
        EXPECT_EQ(free_positions_after(labels, options_for(sheet, c.used)), c.free) << c.labels;
    }
}

TEST(LabelJob, ListsTheAddressesThatDoNotFitAndKeepsTheOthers) {
    const LabelSheet& sheet = sheet_3475();
    // The long names have no blank at which they could be broken. The one of 200 KiB also shows
    // that a huge field is reported like any other that does not fit.
    const LabelList labels =
        collect_labels({address(0, "Name0", "2"), address(1, std::string(std::size_t{200} * 1024, 'X'), "3"),
                        address(2, "Name2", "1"), address(3, std::string(300, 'Y'), "1")});
    const FitCheck check = check_fit(labels, options_for(sheet));
    ASSERT_EQ(check.unfit.size(), 2u);
    EXPECT_EQ(id_of(check.unfit[0]), 1);
    EXPECT_EQ(id_of(check.unfit[1]), 3);
    // The total counts labels, 2 + 1 = 3, while a run stands for one address with its copies. The
    // order of the addresses is kept, so the second run is address 2.
    EXPECT_EQ(check.fitting.total, 3);
    ASSERT_EQ(check.fitting.runs.size(), 2u);
    EXPECT_EQ(id_of(check.fitting.runs[1].record), 2);
    // The copies of one address stay together.
    EXPECT_EQ(cells_with_names(read_pdf_words(labels_pdf(check.fitting, options_for(sheet))), sheet)[0],
              (std::vector<int>{1, 2, 3}));

    LabelPrintOptions long_sender = options_for(sheet);
    long_sender.sender = {{std::string(120, 's'), "", "", ""}};
    // A sender that is too long would spoil every label, so it is an error of its own and not a
    // list of unfit addresses.
    EXPECT_THROW(check_fit(labels, long_sender), SenderFitError);
    // A sender that is not printed needs no room, so the check goes on to the addresses and finds
    // the same two as before.
    long_sender.print_sender = false;
    EXPECT_EQ(check_fit(labels, long_sender).unfit.size(), 2u);
}

TEST(LabelJob, WhatItRemembersOfTheFitHoldsOnlyForItsSheetAndSender) {
    // A name as long as the 62 mm roll label does not take, which the wider
    // room of the 70 mm labels does.
    const LabelSheet& roll = built_in_sheets()[5];
    const std::string words = "Hanseatische Feinkostgesellschaft fuer Kaffee Tee und Gewuerze mbH";
    std::size_t length = 10;
    // Lengthens the name letter by letter until the roll refuses it. This finds the limit by
    // trying, so the test does not depend on the exact width of the letters. If no length were
    // refused, the last expectation of this test would fail.
    while (length < words.size() &&
           check_fit(collect_labels({address(1, words.substr(0, length), "1")}), options_for(roll)).unfit.empty()) {
        ++length;
    }
    const LabelList labels = collect_labels({address(0, "Name0", "1"), address(1, words.substr(0, length), "1")});
    FitMemo memo;
    struct Step {
        const LabelSheet* sheet;
        bool print_sender;
    };
    // One memo goes through all steps. It changes the sheet, then only the sender, and then
    // returns to two earlier settings, so an answer kept from the wrong setting would differ from
    // the fresh check.
    const Step steps[] = {{&sheet_3475(), true}, {&roll, true}, {&roll, false}, {&sheet_3475(), true}, {&roll, true}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.sheet->name + (step.print_sender ? " with sender" : ""));
        LabelPrintOptions options = options_for(*step.sheet);
        options.print_sender = step.print_sender;
        const FitCheck remembered = memo.check(labels, options);
        const FitCheck fresh = check_fit(labels, options);
        EXPECT_EQ(remembered.unfit.size(), fresh.unfit.size());
        EXPECT_EQ(decimal_text(remembered.fitting.total), decimal_text(fresh.fitting.total));
    }
    EXPECT_TRUE(check_fit(labels, options_for(sheet_3475())).unfit.empty());
    // Makes sure that the two sheets really disagree about this name. If they agreed, a memo that
    // ignored the sheet would pass unnoticed.
    EXPECT_EQ(check_fit(labels, options_for(roll)).unfit.size(), 1u) << "the fixture shows the fault";
}

TEST(LabelJob, CorrectsWhatTheCalibratedPrinterDoesToThePage) {
    const LabelSheet& sheet = sheet_3475();
    const LabelList labels = collect_labels({address(0, "Name0", "3")});
    const auto plain = read_pdf_words(labels_pdf(labels, options_for(sheet)));
    struct Case {
        PrinterCalibration calibration;
    };
    // Two cases shift the page, with a negative value for left or up, and the third also prints it
    // at 98 percent.
    const Case cases[] = {{{2, -1, 100}}, {{-0.5, 3, 100}}, {{1, 1, 98}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.calibration.right_mm) + " " + std::to_string(c.calibration.down_mm) + " " +
                     std::to_string(c.calibration.scale_percent));
        LabelPrintOptions options = options_for(sheet);
        options.calibration = c.calibration;
        const auto corrected = read_pdf_words(labels_pdf(labels, options));
        ASSERT_EQ(corrected.size(), 1u);
        ASSERT_EQ(corrected[0].words.size(), plain[0].words.size());
        // The first cross is the fixed point of the scaling: a word there is moved by the shift
        // alone.
        const LabelCell origin = calibration_crosses(sheet).front();
        const double s = c.calibration.scale_percent / 100;
        for (std::size_t w = 0; w < plain[0].words.size(); ++w) {
            const PdfWord& printed = corrected[0].words[w];
            EXPECT_EQ(printed.text, plain[0].words[w].text);
            // Where the printer puts what the PDF has there: where the sheet wants it.
            const double lands_x = origin.x + s * (printed.x - origin.x) + mm(c.calibration.right_mm);
            const double lands_y = origin.y + s * (printed.y - origin.y) + mm(c.calibration.down_mm);
            EXPECT_NEAR(lands_x, plain[0].words[w].x, 0.05) << printed.text;
            EXPECT_NEAR(lands_y, plain[0].words[w].y, 0.3) << printed.text;
        }
    }
}

TEST(LabelJob, PrintsATestPageWithCrossesAndWhatToMeasure) {
    // The first and the last built-in sheet stand for the rest.
    for (const LabelSheet* sheet : {&sheet_3475(), &built_in_sheets().back()}) {
        SCOPED_TRACE(sheet->name);
        const auto pages = read_pdf_words(calibration_page_pdf(*sheet, "Büro"));
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_NEAR(pages[0].width, sheet->page_width, 0.01);
        EXPECT_NEAR(pages[0].height, sheet->page_height, 0.01);
        const std::string text = page_text(pages[0]);
        EXPECT_NE(text.find("Testseite für den Drucker \"Büro\""), std::string::npos) << text;
        EXPECT_NE(text.find("Normalpapier"), std::string::npos) << text;
        // The ruler's numbers every centimetre along the top.
        EXPECT_NE(text.find("10 20 30"), std::string::npos) << text;
    }
    const std::vector<LabelCell> crosses = calibration_crosses(sheet_3475());
    ASSERT_EQ(crosses.size(), 3u);
    EXPECT_NEAR(crosses[0].x, mm(10), 1e-9);
    // The second cross is 190 mm to the right of the first, a long way, so that a small error of
    // scale can be measured.
    EXPECT_NEAR(crosses[1].x, mm(200), 1e-9);
}

TEST(LabelJob, ALongJobTellsEachPageAndStopsWritingNothing) {
    const LabelSheet& sheet = sheet_3475();
    const LabelList labels = collect_labels({address(0, "Name0", "100")});  // 5 pages
    std::vector<std::pair<CountSum, CountSum>> told;
    // The callback is told the page, counted from 1, and the number of pages. Returning true lets
    // the job go on.
    labels_pdf(labels, options_for(sheet), [&](CountSum page, CountSum pages) {
        told.emplace_back(page, pages);
        return true;
    });
    EXPECT_EQ(told, (std::vector<std::pair<CountSum, CountSum>>{{1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}}));

    TempDir dir;
    // Gives up at page 3 of 5, when part of the job has already been made.
    const auto stop_at_3 = [](CountSum page, CountSum) { return page < 3; };
    EXPECT_THROW(write_labels_pdf(labels, options_for(sheet), dir.file("etiketten.pdf"), stop_at_3), PrintCancelled);
    // A cancelled job leaves nothing behind in the directory, neither the file asked for nor a
    // half-written one under another name.
    EXPECT_EQ(entries_of(dir.path()), std::set<std::string>{});
    write_text_file(dir.file("alt.pdf"), "alt");
    EXPECT_THROW(write_labels_pdf(labels, options_for(sheet), dir.file("alt.pdf"), stop_at_3), PrintCancelled);
    // A file that was there before keeps its content, so the target must not be emptied or
    // overwritten before the job is complete.
    EXPECT_EQ(read_text_file(dir.file("alt.pdf")), "alt");
    EXPECT_EQ(entries_of(dir.path()), std::set<std::string>{"alt.pdf"});
}

}  // namespace

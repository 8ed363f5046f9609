/*
 * Checks the text and the numbers of a label job without making a PDF: the sender line, the
 * recipient's lines, the count of sheets and its German wording. The text tests pass in raw fields
 * and compare the cleaned lines. The page tests go from no labels up to sums beyond a signed
 * 64-bit number.
 */
#include "print/label_content.h"

#include <gtest/gtest.h>

namespace {

AddressRecord address(int id, const char* aktiv, const char* anzahl, const char* firma = "",
                      const char* name = "Name") {
    AddressRecord record = AddressRecord::object();
    record["record_id"] = id;
    record["aktiv"] = aktiv;
    record["firma"] = firma;
    record["name"] = name;
    record["strasse"] = "Weg 1";
    record["plzort"] = "12345 Ort";
    record["email"] = "";
    record["anzahl"] = anzahl;
    return record;
}

TEST(LabelText, SenderIsOneLineOfTheNonEmptySenderLines) {
    EXPECT_EQ(sender_line({{"Quendal GmbH", "", "Postfach 12", "98765 Kleinstadt"}}),
              "Quendal GmbH, Postfach 12, 98765 Kleinstadt");
    EXPECT_EQ(sender_line({{"", "  ", "", ""}}), "");
    // A line break inside a field becomes a blank, and blanks and tabs at the ends go, so the
    // sender stays on one line.
    EXPECT_EQ(sender_line({{"Zeile\neins", "", "", "\tvier "}}), "Zeile eins, vier");
}

TEST(LabelText, RecipientHasNoEmptyLines) {
    AddressRecord record = address(0, "x", "1", "", "Jürgen Weiß");
    EXPECT_EQ(recipient_lines(record), (std::vector<std::string>{"Jürgen Weiß", "Weg 1", "12345 Ort"}));
    record["firma"] = "Müller\nGmbH";
    record["strasse"] = "   ";
    EXPECT_EQ(recipient_lines(record), (std::vector<std::string>{"Müller GmbH", "Jürgen Weiß", "12345 Ort"}));
    // Other control characters would be drawn as boxes or end the text.
    record["strasse"] = std::string(
        "Weg\x01"
        "2\0"
        "b\x7f",
        8);
    // The length 8 counts the zero byte, at which a plain C string would end. Control characters
    // become blanks and the one at the end is trimmed. The street is at index 2, after company and
    // name.
    EXPECT_EQ(recipient_lines(record)[2], "Weg 2 b");
    AddressRecord sparse = AddressRecord::object();
    sparse["name"] = "Nur Name";
    EXPECT_EQ(recipient_lines(sparse), (std::vector<std::string>{"Nur Name"}));
}

// Labels beyond the free cells of the first sheet go on full sheets: 21 labels with 20 free leave
// 1 over, hence 2 pages.
TEST(PageCount, CountsSheetsFromTheFreeCellsOfTheFirst) {
    struct Case {
        CountSum labels;
        std::size_t cells;
        std::size_t free_on_first;
        CountSum pages;
    };
    // Near this limit, adding before dividing could overflow a 64-bit number, and twice this value
    // does not fit a signed one.
    constexpr CountSum largest_count = INT64_MAX;
    const Case cases[] = {
        {0, 24, 24, 0},
        {1, 24, 24, 1},
        {24, 24, 24, 1},
        {25, 24, 24, 2},
        {1, 24, 1, 1},
        {2, 24, 1, 2},
        {20, 24, 20, 1},
        {21, 24, 20, 2},
        // A first sheet without a free cell is not printed.
        {5, 24, 0, 1},
        {25, 24, 0, 2},
        {7, 1, 1, 7},
        {10000, 24, 24, 417},
        {1'000'000'000'000, 24, 24, 41'666'666'667},
        {largest_count, 24, 1, 384'307'168'202'282'327},
        {2 * largest_count, 1, 1, 2 * largest_count},
    };
    for (const Case& c : cases) {
        const PageCount count = count_pages(c.labels, c.cells, c.free_on_first);
        SCOPED_TRACE(decimal_text(c.labels) + " with " + std::to_string(c.free_on_first) + " free");
        EXPECT_EQ(decimal_text(count.labels), decimal_text(c.labels));
        EXPECT_EQ(decimal_text(count.pages), decimal_text(c.pages));
    }
}

TEST(PageCount, SaysOneInTheSingular) {
    EXPECT_EQ(labels_text(1), "1 Etikett");
    EXPECT_EQ(labels_text(0), "0 Etiketten");
    EXPECT_EQ(labels_text(2), "2 Etiketten");
    EXPECT_EQ(pages_text(1), "1 Seite");
    EXPECT_EQ(pages_text(2), "2 Seiten");
    EXPECT_EQ(pages_text(41'666'666'667), "41666666667 Seiten");
}

}  // namespace

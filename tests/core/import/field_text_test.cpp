/*
 * Checks how the raw text of one field is brought onto a single trimmed line, and how two such
 * texts are joined. The cases run through clean_field_text and is_blank_text together, which have
 * to agree on what is empty.
 */
#include "import/field_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct CleanCase {
    std::string text;
    std::string clean;
};

void PrintTo(const CleanCase& c, std::ostream* os) { *os << testing::PrintToString(c.text); }

class CleanFieldTextTest : public testing::TestWithParam<CleanCase> {};

TEST_P(CleanFieldTextTest, GivesOneTrimmedLine) {
    EXPECT_EQ(clean_field_text(GetParam().text), GetParam().clean);
    // A text is blank exactly when cleaning leaves nothing of it.
    EXPECT_EQ(is_blank_text(GetParam().text), GetParam().clean.empty());
}

// Runs of line breaks and blanks become one ", " between texts and vanish at the ends. "§" and "°"
// share their first UTF-8 byte with the no-break space, so trimming must compare both bytes.
// "Mei\x01" is a separate literal because the "e" after it would extend the escape.
INSTANTIATE_TEST_SUITE_P(
    Table, CleanFieldTextTest,
    testing::Values(CleanCase{"Hauptstraße 12", "Hauptstraße 12"}, CleanCase{"  01067 Dresden\t", "01067 Dresden"},
                    CleanCase{"\xC2\xA0Meier\xC2\xA0", "Meier"},  // no-break spaces of spreadsheets
                    CleanCase{"Weg 1\r\nHinterhaus", "Weg 1, Hinterhaus"},
                    CleanCase{"Weg 1 \n\n  \r Hof 2 \r", "Weg 1, Hof 2"}, CleanCase{"Meier\tGmbH", "Meier GmbH"},
                    CleanCase{"Mei\x01"
                              "er\x7F",
                              "Meier"},
                    CleanCase{"§ 5 °C", "§ 5 °C"}, CleanCase{"", ""}, CleanCase{" \t\r\n\xC2\xA0 ", ""}));

TEST(JoinFieldTextsTest, JoinsNonEmptyPartsWithOneBlank) {
    EXPECT_EQ(join_field_texts(" 01067 ", "Dresden "), "01067 Dresden");
    EXPECT_EQ(join_field_texts("", "Dresden"), "Dresden");
    EXPECT_EQ(join_field_texts("01067", " "), "01067");
    EXPECT_EQ(join_field_texts("", ""), "");
}

}  // namespace

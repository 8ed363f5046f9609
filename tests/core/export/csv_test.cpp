/*
 * Checks the CSV writer's exact output: fields holding a comma, a quote, CR or LF are quoted with
 * inner quotes doubled, others stay bare, and rows are appended to the caller's string.
 */
#include "export/csv.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct FieldCase {
    std::string field;
    std::string written;
};

// GoogleTest finds this by argument-dependent lookup; the field is shown escaped, so line breaks
// stay readable.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << testing::PrintToString(c.field); }

class CsvFieldTest : public testing::TestWithParam<FieldCase> {};

// Each field between two plain ones, so that the separators around it show.
TEST_P(CsvFieldTest, QuotesOnlyWhereNeeded) {
    std::string out;
    CsvWriter writer(out);
    writer.write_row({"a", GetParam().field, "b"});
    EXPECT_EQ(out, "a," + GetParam().written + ",b\r\n");
}

// A lone quote comes out as four: the enclosing pair around the doubled quote.
INSTANTIATE_TEST_SUITE_P(
    Table, CsvFieldTest,
    testing::Values(FieldCase{"plain", "plain"}, FieldCase{"", ""}, FieldCase{" blanks around ", " blanks around "},
                    FieldCase{"semi;colon\ttab", "semi;colon\ttab"}, FieldCase{"Müller & Söhne", "Müller & Söhne"},
                    FieldCase{"Muster, GmbH", "\"Muster, GmbH\""}, FieldCase{"Das \"Haus\"", "\"Das \"\"Haus\"\"\""},
                    FieldCase{"\"", "\"\"\"\""}, FieldCase{"zwei\nZeilen", "\"zwei\nZeilen\""},
                    FieldCase{"cr\rhier", "\"cr\rhier\""}, FieldCase{"crlf\r\n", "\"crlf\r\n\""},
                    FieldCase{"\",\"", "\"\"\",\"\"\""}));

TEST(CsvWriterTest, RowsAppendWithCrLfAndEmptyFieldsStayBare) {
    // Text already in the string must survive.
    std::string out = "before|";
    CsvWriter writer(out);
    writer.write_row({"", "", "", ""});
    writer.write_row({"x"});
    writer.write_row({"a", "", "c"});
    EXPECT_EQ(out, "before|,,,\r\nx\r\na,,c\r\n");
}

}  // namespace

#include "count.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct CountCase {
    std::string text;
    std::optional<std::int64_t> expected;
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << testing::PrintToString(c.text); }

class ParseCountTest : public testing::TestWithParam<CountCase> {};

TEST_P(ParseCountTest, ReadsWholeNumbersOnly) {
    EXPECT_EQ(parse_count(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParseCountTest,
    testing::Values(
        CountCase{"3", 3}, CountCase{" 3 ", 3}, CountCase{"\t\n3\r\f\v", 3},
        CountCase{"+4", 4}, CountCase{"-1", -1}, CountCase{"007", 7}, CountCase{"-0", 0},
        CountCase{"0", 0},
        // Bounds: the magnitude is capped, leading zeros do not count towards it.
        CountCase{"1000000000", 1'000'000'000}, CountCase{"-1000000000", -1'000'000'000},
        CountCase{"1000000001", std::nullopt}, CountCase{"-1000000001", std::nullopt},
        CountCase{"00000000000000000001000000000", 1'000'000'000},
        CountCase{"99999999999999999999999999", std::nullopt},
        // Nothing, or nothing but blanks.
        CountCase{"", std::nullopt}, CountCase{"  ", std::nullopt}, CountCase{"\t\r\n", std::nullopt},
        // Signs without digits, or doubled.
        CountCase{"+", std::nullopt}, CountCase{"-", std::nullopt}, CountCase{"--1", std::nullopt},
        CountCase{"+-1", std::nullopt}, CountCase{"+ 3", std::nullopt},
        // Other number forms.
        CountCase{"1_000", std::nullopt}, CountCase{"3.0", std::nullopt},
        CountCase{"1e3", std::nullopt}, CountCase{"0x10", std::nullopt},
        CountCase{"3 4", std::nullopt}, CountCase{"drei", std::nullopt},
        CountCase{"1.000", std::nullopt}, CountCase{"3x", std::nullopt},
        // Digits and blanks of other scripts: Arabic-Indic three, fullwidth
        // three, a no-break space before the digit.
        CountCase{"\u0663", std::nullopt}, CountCase{"\uFF13", std::nullopt},
        CountCase{"\u00A03", std::nullopt},
        // An embedded NUL is not the end of the text.
        CountCase{std::string("3\0", 2), std::nullopt}));

TEST(LabelsOfCountTest, EmptyMeansNoLabelsButBlanksAreInvalid) {
    EXPECT_EQ(labels_of_count(""), 0);
    EXPECT_EQ(labels_of_count("  "), std::nullopt);
    EXPECT_EQ(labels_of_count(" 12 "), 12);
    EXPECT_EQ(labels_of_count("-2"), -2);
    EXPECT_EQ(labels_of_count("zwei"), std::nullopt);
}

}  // namespace

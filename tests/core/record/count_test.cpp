/*
 * Checks how the text of a count becomes a number and how a sum of counts becomes text again.
 * parse_count() is run over a table of accepted and refused texts, decimal_text() over sums up to
 * the limits of 128 bits, and labels_of_count() over the few texts that show where it departs from
 * parse_count(). A refused text is std::nullopt throughout, which keeps it apart from a count of
 * 0.
 */
#include "record/count.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

struct CountCase {
    std::string text;
    std::optional<std::int64_t> expected;
};

// GoogleTest finds this function by the type of its argument, so it has to stay in the namespace
// of CountCase. PrintToString() quotes and escapes the text, which makes tabs, line breaks and the
// NUL visible in test output.
void PrintTo(const CountCase& c, std::ostream* os) { *os << testing::PrintToString(c.text); }

class ParseCountTest : public testing::TestWithParam<CountCase> {};

TEST_P(ParseCountTest, ReadsWholeNumbersOnly) { EXPECT_EQ(parse_count(GetParam().text), GetParam().expected); }

// With wrapping 64-bit arithmetic 18446744073709551617, which is 2^64 + 1, would come out as 1,
// and 92233720368547758070 as -10; both must be refused. The smallest value has a magnitude one
// above INT64_MAX, so it cannot be read as a positive number and then negated. The text with the
// NUL is given its length of 2, as the string would otherwise end after the 3.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseCountTest,
    testing::Values(CountCase{"3", 3}, CountCase{" 3 ", 3}, CountCase{"\t\n3\r\f\v", 3}, CountCase{"+4", 4},
                    CountCase{"-1", -1}, CountCase{"007", 7}, CountCase{"-0", 0}, CountCase{"0", 0},
                    // Bounds: the signed 64-bit range; leading zeros do not count towards it.
                    CountCase{"1000000001", 1'000'000'001}, CountCase{"9223372036854775807", INT64_MAX},
                    CountCase{"+9223372036854775807", INT64_MAX}, CountCase{"-9223372036854775808", INT64_MIN},
                    CountCase{" -9223372036854775807 ", INT64_MIN + 1}, CountCase{"9223372036854775808", std::nullopt},
                    CountCase{"-9223372036854775809", std::nullopt},
                    CountCase{"00000000000000000000009223372036854775807", INT64_MAX},
                    CountCase{"-00000000000000000000009223372036854775808", INT64_MIN},
                    // Beyond 64 bits, also where a wrapping sum would come back into range.
                    CountCase{"18446744073709551615", std::nullopt}, CountCase{"18446744073709551617", std::nullopt},
                    CountCase{"92233720368547758070", std::nullopt},
                    CountCase{"99999999999999999999999999", std::nullopt},
                    // Nothing, or nothing but blanks.
                    CountCase{"", std::nullopt}, CountCase{"  ", std::nullopt}, CountCase{"\t\r\n", std::nullopt},
                    // Signs without digits, or doubled.
                    CountCase{"+", std::nullopt}, CountCase{"-", std::nullopt}, CountCase{"--1", std::nullopt},
                    CountCase{"+-1", std::nullopt}, CountCase{"+ 3", std::nullopt},
                    // Other number forms.
                    CountCase{"1_000", std::nullopt}, CountCase{"3.0", std::nullopt}, CountCase{"1e3", std::nullopt},
                    CountCase{"0x10", std::nullopt}, CountCase{"3 4", std::nullopt}, CountCase{"drei", std::nullopt},
                    CountCase{"1.000", std::nullopt}, CountCase{"3x", std::nullopt},
                    // Digits and blanks of other scripts: Arabic-Indic three, fullwidth
                    // three, a no-break space before the digit.
                    CountCase{"\u0663", std::nullopt}, CountCase{"\uFF13", std::nullopt},
                    CountCase{"\u00A03", std::nullopt},
                    // An embedded NUL is not the end of the text.
                    CountCase{std::string("3\0", 2), std::nullopt}));

struct SumCase {
    CountSum sum;
    std::string text;
};

TEST(DecimalTextTest, WritesEverySumInPlainDigits) {
    // Widened to CountSum first, so that max64 + max64 below is added in 128 bits and does not
    // overflow.
    const CountSum max64 = INT64_MAX, min64 = INT64_MIN;
    // All bits set but the top one, that is 2^127 - 1. The 1 is cast before the shift because an
    // int has no bit 127.
    const CountSum max128 = ~(static_cast<CountSum>(1) << 127);
    // The last row is the hard one: -2^127 has no positive counterpart in CountSum, so simply
    // negating it before writing the digits would overflow.
    const std::vector<SumCase> cases = {
        {0, "0"},
        {2, "2"},
        {-1, "-1"},
        {10, "10"},
        {max64, "9223372036854775807"},
        {min64, "-9223372036854775808"},
        {max64 + max64, "18446744073709551614"},
        {min64 + min64, "-18446744073709551616"},
        {max64 * max64, "85070591730234615847396907784232501249"},
        {max128, "170141183460469231731687303715884105727"},
        {-max128 - 1, "-170141183460469231731687303715884105728"},
    };
    for (const SumCase& c : cases) EXPECT_EQ(decimal_text(c.sum), c.text);
}

// An empty field counts as 0 labels, though parse_count() refuses the same text; blanks alone stay
// invalid. Negative counts are passed on as they are, so callers have to deal with them.
TEST(LabelsOfCountTest, EmptyMeansNoLabelsButBlanksAreInvalid) {
    EXPECT_EQ(labels_of_count(""), 0);
    EXPECT_EQ(labels_of_count("  "), std::nullopt);
    EXPECT_EQ(labels_of_count(" 12 "), 12);
    EXPECT_EQ(labels_of_count("-2"), -2);
    EXPECT_EQ(labels_of_count("zwei"), std::nullopt);
}

}  // namespace

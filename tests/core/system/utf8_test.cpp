/*
 * Checks that shortening counts characters rather than bytes, and that repairing text puts U+FFFD
 * where bytes are not UTF-8.
 */
#include "system/utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8, ShortensToAWholeNumberOfCharactersEndingInAnEllipsis) {
    struct Case {
        std::string text;
        std::size_t most;
        std::string shortened;
    };
    // The ellipsis counts towards the limit: "Müllermann" at 6 keeps five characters plus "…", and
    // a limit of 0 leaves no room even for that.
    const std::vector<Case> cases = {
        {"", 5, ""},
        {"Müller", 6, "Müller"},
        {"Müllermann", 6, "Mülle…"},
        {"äöüäöü", 3, "äö…"},
        {"ab", 1, "…"},
        {"ab", 0, ""},
        {std::string(std::size_t{200} * 1024, 'N'), 200, std::string(199, 'N') + "…"},
        // A broken byte counts as one character and is kept as it is.
        {"a\xff"
         "bcd",
         3, "a\xff…"},
    };
    for (const Case& c : cases) EXPECT_EQ(shortened_utf8(c.text, c.most), c.shortened) << c.text.substr(0, 20);
}

TEST(Utf8, ReplacesWhatIsNotUtf8) {
    EXPECT_EQ(valid_utf8("Straße"), "Straße");
    EXPECT_EQ(valid_utf8("a\xff"
                         "b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(valid_utf8("\xc3"), "\xEF\xBF\xBD");
    // Each byte of the encoded surrogate is replaced on its own, so three bytes give three
    // replacement characters.
    EXPECT_EQ(valid_utf8(std::string("\xed\xa0\x80", 3)), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD") << "a surrogate";
    EXPECT_EQ(find_invalid_utf8(valid_utf8("\x80\x80x\xf4\x90\x80\x80")), std::string::npos);
}

}  // namespace

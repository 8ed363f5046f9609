/*
 * Checks how bytes become UTF-8 in three ways: a whole file whose encoding is guessed from its
 * marks and bytes, Windows-1252 on its own, and a value whose character set is given by name. Most
 * cases sit in tables of bytes and expected text. The decoder for named sets is an object that is
 * reused between values, so its tests also check that an earlier value or a run of unknown names
 * does not change a later answer.
 */
#include "import/text_decoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>

namespace {

struct DecodeCase {
    const char* what;
    std::string bytes;
    std::string text;
};

// Names the case in test output instead of dumping its raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.what; }

class DecodeTextFileTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTextFileTest, GivesUtf8WithoutByteOrderMark) {
    EXPECT_EQ(decode_text_file(GetParam().bytes), GetParam().text);
}

// Literals are split where a letter such as "e" or "B" follows a hex escape, since the escape
// would otherwise swallow it as a further digit. Strings with NULs carry their length: the
// surrogate case has 2 bytes of mark, 2 each for M and ü, and 4 for the pair D83D DE00, which is
// U+1F600, together 10. A stray byte is replaced by U+FFFD if a UTF-8 mark stands in front;
// without the mark it turns the whole file into Windows-1252, so a valid "ä" beside it comes out
// as two characters.
INSTANTIATE_TEST_SUITE_P(Table, DecodeTextFileTest,
                         testing::Values(DecodeCase{"UTF-8 stays as it is",
                                                    "Stra\xC3\x9F"
                                                    "e",
                                                    "Straße"},
                                         DecodeCase{"UTF-8 byte-order mark is dropped",
                                                    "\xEF\xBB\xBF"
                                                    "Firma;Name",
                                                    "Firma;Name"},
                                         DecodeCase{"with a UTF-8 mark, a stray byte becomes U+FFFD",
                                                    "\xEF\xBB\xBF"
                                                    "M\xFCller \xC3\xA4",
                                                    "M\xEF\xBF\xBDller ä"},
                                         DecodeCase{"not UTF-8: Windows-1252",
                                                    "M\xFCller \x80 \x84"
                                                    "Blau\x93 \x96",
                                                    "Müller € „Blau“ –"},
                                         DecodeCase{"one stray byte makes the whole file Windows-1252", "\xC3\xA4 \xE4",
                                                    "Ã¤ ä"},
                                         DecodeCase{"UTF-16 LE with a pair of surrogates",
                                                    std::string("\xFF\xFE"
                                                                "M\0\xFC\0"
                                                                "\x3D\xD8\x00\xDE",
                                                                10),
                                                    "Mü\xF0\x9F\x98\x80"},
                                         DecodeCase{"UTF-16 BE", std::string("\xFE\xFF\0M\0\xFC\0;", 8), "Mü;"},
                                         DecodeCase{"UTF-16: an unpaired surrogate and an odd last byte become U+FFFD",
                                                    std::string("\xFF\xFE\x00\xD8"
                                                                "A\0"
                                                                "B",
                                                                7),
                                                    "\xEF\xBF\xBD"
                                                    "A\xEF\xBF\xBD"},
                                         DecodeCase{"empty", "", ""}));

TEST(Windows1252Test, EveryByteHasACharacter) {
    // The row 0x80 to 0x9F differs from Latin-1; the five bytes Windows leaves
    // undefined stay as C1 controls instead of failing.
    EXPECT_EQ(windows1252_to_utf8("\x80\x81\x8A\x8D\x8F\x90\x9C\x9D\x9F"), "€\u0081Š\u008D\u008F\u0090œ\u009DŸ");
    // From 0xA0 on, Windows-1252 agrees with Latin-1, so the byte value is the code point: 0xE4
    // becomes U+00E4.
    EXPECT_EQ(windows1252_to_utf8("\xA0\xC4\xD6\xDC\xDF\xE4\xF6\xFC\xFF"), "\u00A0ÄÖÜßäöüÿ");
    EXPECT_EQ(windows1252_to_utf8("plain"), "plain");
}

// One value to decode, with the name of its set as a vCard would give it.
struct CharsetCase {
    const char* charset;
    std::string bytes;
    std::optional<std::string> text;  // none: the set is unknown
};

void PrintTo(const CharsetCase& c, std::ostream* os) { *os << c.charset; }

class CharsetDecoderTest : public testing::TestWithParam<CharsetCase> {};

TEST_P(CharsetDecoderTest, DecodesEverySetIconvKnows) {
    // One decoder serves both calls, so the second one meets whatever the first left behind, for
    // known and unknown names alike.
    CharsetDecoder decoder;
    EXPECT_EQ(decoder.decode(GetParam().bytes, GetParam().charset), GetParam().text);
    // The set opened once answers the same again.
    EXPECT_EQ(decoder.decode(GetParam().bytes, GetParam().charset), GetParam().text);
}

// An unknown set gives no text at all, while a bad byte in a known set costs just that character:
// "a", 0xA5, "b" in ISO-8859-3 keeps both letters. The last cases are names that must not reach
// iconv as they stand: GNU iconv takes an empty name for the locale's set and "//TRANSLIT" for an
// option, and neither a suffix nor a path is the name of a set.
INSTANTIATE_TEST_SUITE_P(Table, CharsetDecoderTest,
                         testing::Values(CharsetCase{"ISO-8859-2",
                                                     "\xA3\xF3"
                                                     "d\xBC",
                                                     "Łódź"},
                                         CharsetCase{"iso-8859-2",
                                                     "\xA3\xF3"
                                                     "d\xBC",
                                                     "Łódź"},
                                         CharsetCase{"ISO-8859-15", "\xA4 \xA6\xBC\xBD \xE4", "€ ŠŒœ ä"},
                                         CharsetCase{"WINDOWS-1250",
                                                     "\x8A"
                                                     "koda \xB9",
                                                     "Škoda ą"},
                                         CharsetCase{"KOI8-R", "\xE9\xD7\xC1\xCE", "Иван"},
                                         CharsetCase{"IBM850", "M\x81ller", "Müller"},
                                         CharsetCase{"UTF-8", "Zo\xC3\xAB \xFF", "Zoë \xEF\xBF\xBD"},
                                         // Latin-1 files mean Windows' letters in the row 0x80 to 0x9F.
                                         CharsetCase{"ISO-8859-1", "M\xFCller \x80", "Müller €"},
                                         CharsetCase{"ISO-8859-3",
                                                     "a\xA5"
                                                     "b",
                                                     "a\xEF\xBF\xBD"
                                                     "b"},  // 0xA5 is no letter there
                                         CharsetCase{"ISO-8859-99", "x", std::nullopt},
                                         CharsetCase{"", "x", std::nullopt},
                                         CharsetCase{"UTF-8//TRANSLIT", "x", std::nullopt},
                                         CharsetCase{"../../tmp/gconv", "x", std::nullopt}));

// Each value read as if it were the first: a UTF-16 or UTF-32 value without
// a mark of its own is read alike after one with a mark of the other byte
// order.
TEST(CharsetDecoderTest, EachValueIsReadByItself) {
    using namespace std::string_literals;
    // The marked value is big-endian and the bare one is laid out little-endian, so a byte order
    // kept from the first would show: "B" and NUL read big-endian are U+4200, not "B".
    for (const auto& [set, marked, bare] :
         {std::tuple("UTF-32", "\0\0\xFE\xFF\0\0\0A"s, "B\0\0\0"s), std::tuple("UTF-16", "\xFE\xFF\0A"s, "B\0"s)}) {
        SCOPED_TRACE(set);
        // The expected text comes from a fresh decoder, because the byte order assumed without a
        // mark is up to the iconv in use.
        const auto alone = CharsetDecoder().decode(bare, set);
        CharsetDecoder decoder;
        EXPECT_EQ(decoder.decode(marked, set), "A");
        EXPECT_EQ(decoder.decode(bare, set), alone);
    }
    CharsetDecoder decoder;
    // Two more distinct names than the decoder remembers, so the limit is passed; a known set must
    // still open afterwards.
    for (std::size_t i = 0; i < CharsetDecoder::unknown_names_kept + 2; ++i) {
        EXPECT_EQ(decoder.decode("x", "X-NO-SET-" + std::to_string(i)), std::nullopt);
    }
    EXPECT_EQ(decoder.decode("\xA3\xF3"
                             "d\xBC",
                             "ISO-8859-2"),
              "Łódź");
}

}  // namespace

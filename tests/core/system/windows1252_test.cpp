/*
 * Converts text to Windows-1252 and checks both the bytes and whether `lost` reports replaced
 * characters.
 */
#include "system/windows1252.h"

#include <gtest/gtest.h>

namespace {

TEST(ToWindows1252Test, EveryCharacterOfTheSetHasItsByteAndOthersAQuestionMark) {
    Windows1252Text text = to_windows1252("Müller € „Blau“ – Œ ß\t~");
    EXPECT_EQ(text.bytes,
              "M\xFCller \x80 \x84"
              "Blau\x93 \x96 \x8C \xDF\t~");
    EXPECT_FALSE(text.lost);
    // The line feed becomes a question mark too, unlike the tab above.
    text = to_windows1252("Łódź \u0081 \n \xFF");
    EXPECT_EQ(text.bytes,
              "?\xF3"
              "d? ? ? ?");
    EXPECT_TRUE(text.lost);
}

}  // namespace

#pragma once
// Windows-1252, the character set of older Windows tools and of the postal
// portals' import files, both ways.

#include <array>
#include <string>
#include <string_view>

// The characters of the bytes 0x80 to 0x9F; the rest is Latin-1. The five
// bytes Windows leaves undefined are the C1 controls, as the WHATWG
// encoding standard maps them.
inline constexpr std::array<char32_t, 32> windows1252_high = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

struct Windows1252Text {
    std::string bytes;
    bool lost = false;  // some character had no byte and became "?"
};

// UTF-8 text in Windows-1252: every character the set has as its byte,
// every other one (and every control character but tab) as "?".
Windows1252Text to_windows1252(std::string_view utf8);

/*
 * Turns each character into one byte: its own code where the two sets agree, else its table index
 * plus 0x80, so 0x20AC gives 0x80.
 */
#include "system/windows1252.h"

#include <algorithm>

#include "system/utf8.h"

Windows1252Text to_windows1252(std::string_view utf8) {
    Windows1252Text out;
    out.bytes.reserve(utf8.size());
    for_each_character(utf8, [&](char32_t c, std::string_view) {
        if ((c >= 0x20 && c < 0x7F) || c == '\t' || (c >= 0xA0 && c <= 0xFF)) {
            out.bytes += static_cast<char>(c);
            return;
        }
        const auto high = std::find(windows1252_high.begin(), windows1252_high.end(), c);
        // The table also holds controls such as 0x81; the bound sends them to "?".
        if (c >= 0x100 && high != windows1252_high.end()) {
            out.bytes += static_cast<char>(0x80 + (high - windows1252_high.begin()));
            return;
        }
        out.bytes += '?';
        out.lost = true;
    });
    return out;
}

#include "system/windows1252.h"

#include <algorithm>

#include "system/utf8.h"

Windows1252Text to_windows1252(std::string_view utf8) {
    Windows1252Text out;
    out.bytes.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t c = 0;
        std::size_t length = decode_utf8(utf8, pos, c);
        if (length == 0) {
            length = 1;
            c = 0xFFFD;
        }
        pos += length;
        if ((c >= 0x20 && c < 0x7F) || c == '\t' || (c >= 0xA0 && c <= 0xFF)) {
            out.bytes += static_cast<char>(c);
            continue;
        }
        const auto high = std::find(windows1252_high.begin(), windows1252_high.end(), c);
        if (c >= 0x100 && high != windows1252_high.end()) {
            out.bytes += static_cast<char>(0x80 + (high - windows1252_high.begin()));
            continue;
        }
        out.bytes += '?';
        out.lost = true;
    }
    return out;
}

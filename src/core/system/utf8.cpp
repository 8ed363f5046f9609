/*
 * Decodes, writes and repairs UTF-8 one sequence at a time. Decoding alone judges what is
 * well-formed, and the functions that walk a text step by the length it returns. Where that length
 * is 0 they stop or pass over a single byte, so a walk cannot stall.
 */
#include "system/utf8.h"

// `pos` must lie inside `text`, since the first byte is read before any length check. On a return
// of 0, `out` may hold a partial value.
std::size_t decode_utf8(std::string_view text, std::size_t pos, char32_t& out) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b0 = byte(pos);
    if (b0 < 0x80) {
        out = b0;
        return 1;
    }
    std::size_t length;
    // The least code point that needs this many bytes: C0 80 decodes to 0, below 0x80, and is
    // refused as overlong.
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        length = 2, min = 0x80, out = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, min = 0x800, out = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, min = 0x10000, out = b0 & 0x07;
    } else {
        return 0;
    }
    // Must come before the loop, which would read past the end of a sequence cut short.
    if (pos + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char b = byte(pos + i);
        if ((b & 0xC0) != 0x80) return 0;
        out = (out << 6) | (b & 0x3F);
    }
    if (out < min || out > 0x10FFFF || (out >= 0xD800 && out <= 0xDFFF)) return 0;
    return length;
}

// The caller must pass a valid code point; surrogates and values above 0x10FFFF are not checked
// for here.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // For example, 0x20AC becomes E2 82 AC.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::size_t find_invalid_utf8(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Plain ASCII, by far the most of any file here, needs no decoding.
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
            continue;
        }
        char32_t c;
        const std::size_t length = decode_utf8(text, pos, c);
        if (length == 0) return pos;
        pos += length;
    }
    return std::string_view::npos;
}

std::string shortened_utf8(std::string_view text, std::size_t max_characters) {
    if (max_characters == 0) return {};
    std::size_t pos = 0;
    std::size_t count = 0;
    std::size_t cut = 0;  // where the text is cut when it is too long
    while (pos < text.size()) {
        // The last character allowed gives its place to the "…": with a limit of 3, "abcd" becomes
        // "ab…", while "abc" ends the loop first and stays whole.
        if (count == max_characters - 1) cut = pos;
        if (count == max_characters) return std::string(text.substr(0, cut)) + "…";
        char32_t c;
        const std::size_t length = decode_utf8(text, pos, c);
        pos += length == 0 ? 1 : length;
        ++count;
    }
    return std::string(text);
}

std::string valid_utf8(std::string_view text) {
    if (find_invalid_utf8(text) == std::string_view::npos) return std::string(text);
    std::string result;
    // Each replaced byte grows the text by two, so the spare 8 cover four replacements.
    result.reserve(text.size() + 8);
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t c;
        const std::size_t length = decode_utf8(text, pos, c);
        if (length == 0) {
            append_utf8(result, 0xFFFD);
            ++pos;
        } else {
            result.append(text.substr(pos, length));
            pos += length;
        }
    }
    return result;
}

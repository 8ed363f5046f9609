#pragma once
// Well-formed UTF-8, as the address file and the settings file must hold it:
// no overlong forms, no surrogates, nothing above U+10FFFF.

#include <cstddef>
#include <string>
#include <string_view>

// Decodes the sequence at `pos` into `out`; returns its length in bytes, or 0
// when the bytes there are not well-formed UTF-8.
std::size_t decode_utf8(std::string_view text, std::size_t pos, char32_t& out);

// Appends the UTF-8 form of the code point `c`.
void append_utf8(std::string& out, char32_t c);

// The offset of the first byte that is not part of well-formed UTF-8, or npos.
std::size_t find_invalid_utf8(std::string_view text);

// Hands each character of `text` to `each(c, bytes)`: its code point and
// its bytes, or for a byte that is not part of well-formed UTF-8
// `not_a_character` and that byte.
inline constexpr char32_t not_a_character = 0xFFFFFFFF;
template <class Each>
void for_each_character(std::string_view text, const Each& each) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t c = 0;
        std::size_t length = decode_utf8(text, pos, c);
        if (length == 0) {
            length = 1;
            c = not_a_character;
        }
        each(c, text.substr(pos, length));
        pos += length;
    }
}

// The length of the well-formed UTF-8 sequence at `p`, or 0.
inline std::size_t utf8_sequence_length(const char* p, const char* end) {
    char32_t ignored;
    return decode_utf8(std::string_view(p, static_cast<std::size_t>(end - p)), 0, ignored);
}

// `text` with at most `max_characters` code points: a longer one is cut at a
// code point and ends in "…" (which counts as one of them). Messages show
// fields through it, so that no field, however long, makes a message huge.
std::string shortened_utf8(std::string_view text, std::size_t max_characters);

// `text` with every byte that is not part of well-formed UTF-8 replaced by
// U+FFFD, for a text library that takes nothing else.
std::string valid_utf8(std::string_view text);

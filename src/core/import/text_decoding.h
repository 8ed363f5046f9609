#pragma once
// Turning the bytes of a file to import into UTF-8. Files come from other
// programs: UTF-8 with or without byte-order mark, UTF-16 with one (the
// "Unicode text" of spreadsheets), or the Windows-1252 of older Windows tools.

#include <optional>
#include <set>
#include <string>
#include <string_view>

// The file's text as UTF-8, without byte-order mark: UTF-16 when a UTF-16
// byte-order mark says so; UTF-8 when a UTF-8 mark says so (bytes that are not
// UTF-8 then become U+FFFD) or when every byte is well-formed UTF-8; else
// Windows-1252.
std::string decode_text_file(std::string_view bytes);

// Windows-1252 as the WHATWG encoding standard maps it, so every byte has a
// character: the five bytes Windows leaves undefined become the C1 controls.
std::string windows1252_to_utf8(std::string_view bytes);

// UTF-16 after its byte-order mark; unpaired surrogates become U+FFFD.
std::string utf16_to_utf8(std::string_view bytes, bool big_endian);

// Well-formed UTF-8 kept, every ill-formed byte replaced by U+FFFD.
std::string repair_utf8(std::string_view bytes);

bool starts_with_utf8_bom(std::string_view bytes);
// 0 when there is no UTF-16 byte-order mark, else 'L' or 'B'.
char utf16_bom(std::string_view bytes);

// Text in a character set that a file names by name (vCard's CHARSET): every
// one that the C library's iconv knows (ISO-8859-1 to -16, Windows-1250 to
// -1258, KOI8-R, the Mac and DOS code pages, ...). ISO-8859-1 and ASCII are
// read as Windows-1252, whose characters they share but for the row 0x80 to
// 0x9F, where those files mean Windows' letters rather than control codes.
// Bytes that are not text in the set become U+FFFD. Each value gets a
// converter of its own: one kept from an earlier value keeps what it took
// from it (UTF-16 and UTF-32 keep the byte order of the first mark they
// read), and would read the next value otherwise than the first.
class CharsetDecoder {
public:
    CharsetDecoder() = default;
    ~CharsetDecoder();
    CharsetDecoder(const CharsetDecoder&) = delete;
    CharsetDecoder& operator=(const CharsetDecoder&) = delete;

    // The text as UTF-8; nullopt when no character set has that name.
    std::optional<std::string> decode(std::string_view bytes, std::string_view charset);

    // At most this many names that no set has are kept, not to ask iconv again.
    static constexpr std::size_t unknown_names_kept = 32;

private:
    std::set<std::string> unknown_;
};

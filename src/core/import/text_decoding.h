#pragma once
// Turning the bytes of a file to import into UTF-8. Files come from other
// programs: UTF-8 with or without byte-order mark, UTF-16 with one (the
// "Unicode text" of spreadsheets), or the Windows-1252 of older Windows tools.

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

// ISO-8859-15: Latin-1 with the euro sign and seven other letters.
std::string iso8859_15_to_utf8(std::string_view bytes);

// UTF-16 after its byte-order mark; unpaired surrogates become U+FFFD.
std::string utf16_to_utf8(std::string_view bytes, bool big_endian);

// Well-formed UTF-8 kept, every ill-formed byte replaced by U+FFFD.
std::string repair_utf8(std::string_view bytes);

bool starts_with_utf8_bom(std::string_view bytes);
// 0 when there is no UTF-16 byte-order mark, else 'L' or 'B'.
char utf16_bom(std::string_view bytes);

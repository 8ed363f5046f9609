// The decoding of imported text on any bytes: the file's text, Windows-1252,
// UTF-16 and every character set a file may name give well-formed UTF-8.
// The first line of the input names the character set for the rest.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "import/text_decoding.h"
#include "import_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    require_utf8(decode_text_file(bytes), "decode_text_file");
    require_utf8(windows1252_to_utf8(bytes), "windows1252_to_utf8");
    require_utf8(utf16_to_utf8(bytes, false), "utf16_to_utf8 LE");
    require_utf8(utf16_to_utf8(bytes, true), "utf16_to_utf8 BE");
    const std::string repaired = repair_utf8(bytes);
    require_utf8(repaired, "repair_utf8");
    if (find_invalid_utf8(bytes) == std::string_view::npos && repaired != bytes) {
        import_fuzz_fail("repair_utf8 changed UTF-8", bytes);
    }

    const std::size_t line_end = bytes.find('\n');
    if (line_end == std::string_view::npos) return 0;
    // As a reader keeps it for a file: each set opened once, the second
    // time taken from what the first kept.
    CharsetDecoder decoder;
    const std::string_view name = bytes.substr(0, line_end);
    const auto text = decoder.decode(bytes.substr(line_end + 1), name);
    if (text) require_utf8(*text, "CharsetDecoder");
    if (decoder.decode(bytes.substr(line_end + 1), name) != text)
        import_fuzz_fail("a set decodes twice differently", name);
    return 0;
}

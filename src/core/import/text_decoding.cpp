/*
 * Converts file bytes to UTF-8, either by guessing the encoding of a whole file or by following a
 * character set given by name. Whole files are judged by byte-order mark first, then by whether
 * they are well-formed UTF-8, with Windows-1252 as the last resort. Named sets go to the
 * converters here when they are UTF-8 or close to Windows-1252, and to iconv otherwise.
 * Undecodable input turns into U+FFFD instead of ending the conversion.
 */
#include "import/text_decoding.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "system/ascii.h"
#include "system/utf8.h"
#include "system/windows1252.h"

namespace {

constexpr char32_t replacement_character = 0xFFFD;

bool is_ascii(unsigned char byte) { return byte < 0x80; }

}  // namespace

bool starts_with_utf8_bom(std::string_view bytes) { return bytes.starts_with("\xEF\xBB\xBF"); }

char utf16_bom(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE")) return 'L';
    if (bytes.starts_with("\xFE\xFF")) return 'B';
    return 0;
}

std::string windows1252_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (is_ascii(byte)) {
            out += c;
        } else {
            // From 0xA0 on, the byte equals the Unicode code point: E4 is U+00E4 "ä", written as
            // C3 A4. Only 0x80 to 0x9F need the table.
            append_utf8(out, byte < 0xA0 ? windows1252_high[byte - 0x80] : char32_t{byte});
        }
    }
    return out;
}

std::string utf16_to_utf8(std::string_view bytes, bool big_endian) {
    std::string out;
    out.reserve(bytes.size());
    const auto unit = [&](std::size_t i) -> char32_t {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        return big_endian ? (first << 8 | second) : (second << 8 | first);
    };
    // Comparing i + 1 with the size, rather than subtracting from it, keeps empty input from
    // wrapping around and stops before a lone last byte.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            const char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. The extra step of two
                // bytes passes over the low half.
                append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        // A high surrogate without its partner is replaced alone; the unit after it is read on its
        // own next, so D83D 0041 gives U+FFFD and "A".
        append_utf8(out, (u >= 0xD800 && u <= 0xDFFF) ? replacement_character : u);
    }
    if (bytes.size() % 2 != 0) append_utf8(out, replacement_character);
    return out;
}

std::string repair_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        if (is_ascii(static_cast<unsigned char>(bytes[pos]))) {
            out += bytes[pos++];
            continue;
        }
        char32_t c;
        const std::size_t length = decode_utf8(bytes, pos, c);
        if (length == 0) {
            append_utf8(out, replacement_character);
            // Only one byte is skipped, so a good character right after a bad byte survives: C3 41
            // becomes U+FFFD and "A".
            ++pos;
        } else {
            out.append(bytes.substr(pos, length));
            pos += length;
        }
    }
    return out;
}

std::string decode_text_file(std::string_view bytes) {
    if (const char bom = utf16_bom(bytes)) return utf16_to_utf8(bytes.substr(2), bom == 'B');
    if (starts_with_utf8_bom(bytes)) return repair_utf8(bytes.substr(3));
    // The choice holds for the whole file: without a mark, one ill-formed byte makes all of it
    // Windows-1252. Pure ASCII passes here unchanged.
    if (find_invalid_utf8(bytes) == std::string_view::npos) return std::string(bytes);
    return windows1252_to_utf8(bytes);
}

namespace {

// Names of character sets are short words of letters, digits and a few
// marks; anything else (a path, "//" options) is no name.
bool is_charset_name(std::string_view name) {
    if (name.empty() || name.size() > 40 || name.find("//") != std::string_view::npos) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == '.' || c == ':' || c == '+' || c == '(' || c == ')';
    });
}

// Expects the name in upper case, as decode makes it; the same holds for is_utf8_name.
bool is_windows1252_name(const std::string& name) {
    constexpr std::array<std::string_view, 12> names = {"WINDOWS-1252", "CP1252", "ISO-8859-1", "ISO8859-1",
                                                        "ISO_8859-1",   "LATIN1", "LATIN-1",    "L1",
                                                        "US-ASCII",     "ASCII",  "ISO-IR-100", "IBM819"};
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool is_utf8_name(const std::string& name) { return name == "UTF-8" || name == "UTF8"; }

// Converts piecewise through a fixed buffer. iconv moves `in` and `in_left` past what it has
// consumed, so each round goes on where the last one stopped. The caller keeps ownership of `cd`.
std::string convert(iconv_t cd, std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    std::array<char, 4096> buffer{};
    char* in = const_cast<char*>(bytes.data());
    std::size_t in_left = bytes.size();
    for (;;) {
        char* to = buffer.data();
        std::size_t room = buffer.size();
        const std::size_t done =
            in_left == 0 ? iconv(cd, nullptr, nullptr, &to, &room) : iconv(cd, &in, &in_left, &to, &room);
        // Saved at once, since the append below may allocate and change errno.
        const int error = errno;
        // Also needed after a failure: the buffer then holds what was converted before the bad
        // byte.
        out.append(buffer.data(), buffer.size() - room);
        if (done != static_cast<std::size_t>(-1)) {
            if (in_left == 0) break;
            continue;
        }
        // The buffer was full, which is no fault of the text; the next round starts with an empty
        // one.
        if (error == E2BIG) continue;
        // Not text in this set (EILSEQ), or cut off at the end (EINVAL).
        append_utf8(out, replacement_character);
        if (in_left == 0) break;
        ++in;
        --in_left;
        // Puts the converter back into its initial state, so that a shift state from before the
        // bad byte does not colour the rest.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (in_left == 0) break;
    }
    if (find_invalid_utf8(out) != std::string::npos) return repair_utf8(out);
    return out;
}

}  // namespace

CharsetDecoder::~CharsetDecoder() = default;

std::optional<std::string> CharsetDecoder::decode(std::string_view bytes, std::string_view charset) {
    if (!is_charset_name(charset)) return std::nullopt;
    // One spelling serves the name lists and `unknown_` alike, so "latin1" and "LATIN1" are the
    // same set.
    const std::string name = ascii_upper(charset);
    if (is_utf8_name(name)) return repair_utf8(bytes);
    if (is_windows1252_name(name)) return windows1252_to_utf8(bytes);
    if (unknown_.contains(name)) return std::nullopt;
    iconv_t cd = iconv_open("UTF-8", name.c_str());
    // iconv_open answers (iconv_t) -1 for a set it does not know.
    if (cd == iconv_t(-1)) {  // NOLINT(performance-no-int-to-ptr)
        // Once the set is full, further unknown names still give nullopt; they only cost another
        // iconv_open each time. The limit keeps a file full of odd names from growing it
        // endlessly.
        if (unknown_.size() < unknown_names_kept) unknown_.insert(name);
        return std::nullopt;
    }
    std::string text = convert(cd, bytes);
    iconv_close(cd);
    return text;
}

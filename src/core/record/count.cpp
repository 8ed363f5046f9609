#include "record/count.h"

#include <limits>

#include "system/text.h"

namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

__extension__ typedef unsigned __int128 CountMagnitude;

}  // namespace

std::optional<std::int64_t> parse_count(std::string_view text) {
    text = trim(text, c_locale_blanks);

    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;

    // The magnitude of the smallest value, one more than that of the largest.
    const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + negative;
    std::uint64_t magnitude = 0;
    for (char c : text) {
        if (!is_ascii_digit(c)) return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Checked before each step: leading zeros may make the text long,
        // never the value.
        if (magnitude > (limit - digit) / 10) return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    // 0 - magnitude wraps to the two's complement, which holds -2^63 too.
    return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

std::optional<std::int64_t> labels_of_count(std::string_view text) {
    if (text.empty()) return 0;
    return parse_count(text);
}

std::string decimal_text(CountSum sum) {
    // The magnitude, taken unsigned so that the smallest sum has one too.
    CountMagnitude magnitude = sum < 0 ? 0 - static_cast<CountMagnitude>(sum) : static_cast<CountMagnitude>(sum);
    char digits[40];  // 2^128 has 39 digits
    char* first = digits + sizeof digits;
    do {
        *--first = static_cast<char>('0' + static_cast<int>(magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    std::string text = sum < 0 ? "-" : "";
    text.append(first, digits + sizeof digits);
    return text;
}

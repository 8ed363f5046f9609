#include "count.h"

namespace {

// The C locale's white space, spelled out so no locale can widen it.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<std::int64_t> parse_count(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);

    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;

    std::int64_t value = 0;
    for (char c : text) {
        if (!is_ascii_digit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
        // Stop at once: leading zeros may make the text long, never the value.
        if (value > max_count_magnitude) return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<std::int64_t> labels_of_count(std::string_view text) {
    if (text.empty()) return 0;
    return parse_count(text);
}

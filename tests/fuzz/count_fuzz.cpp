// The count parser against std::from_chars on the trimmed text, the round
// trip through the decimal text of every value it accepts, and the decimal
// text of sums beyond 64 bits read back digit by digit.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "record/count.h"

namespace {

[[noreturn]] void fail(const char* what, std::string_view input) {
    std::fprintf(stderr, "count_fuzz: %s for \"%.*s\"\n", what, static_cast<int>(input.size()), input.data());
    std::abort();
}

// The C locale's blanks trimmed, a "+" dropped (from_chars reads only "-"),
// then from_chars must read the whole rest as an int64.
std::optional<std::int64_t> expected_count(std::string_view text) {
    const std::string_view blanks = " \t\n\r\f\v";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return std::nullopt;
    text = text.substr(first, text.find_last_not_of(blanks) - first + 1);
    if (text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;  // "+-1"
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The value of a decimal text as decimal_text writes it: "-" only before a
// non-zero value, no leading zeros. nullopt for any other text.
std::optional<CountSum> read_decimal(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    if (text.empty() || text.size() > 39 || (text.size() > 1 && text.front() == '0')) return std::nullopt;
    if (negative && text == "0") return std::nullopt;
    __extension__ unsigned __int128 magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
    }
    return negative ? static_cast<CountSum>(0 - magnitude) : static_cast<CountSum>(magnitude);
}

void check_decimal(CountSum sum, std::string_view input) {
    if (read_decimal(decimal_text(sum)) != sum) fail("decimal_text does not read back as the sum", input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int64_t> value = parse_count(text);
    if (value != expected_count(text)) fail("parse_count disagrees with from_chars", text);

    const std::optional<std::int64_t> labels = labels_of_count(text);
    if (text.empty() ? labels != 0 : labels != value) fail("labels_of_count disagrees with parse_count", text);

    if (value) {
        const std::string decimal = std::to_string(*value);
        if (parse_count(decimal) != value) fail("decimal text does not parse back", text);
        // Sums far beyond 64 bits, of either sign.
        const CountSum count = *value;
        for (CountSum sum :
             {count, count + INT64_MAX, count + INT64_MIN, count * count, -(count * count), count * INT64_MIN})
            check_decimal(sum, text);
    }
    return 0;
}

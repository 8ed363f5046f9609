// The count parser against a plain restatement of what a count is, and the
// round trip through the decimal text of every value it accepts.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "count.h"

namespace {

[[noreturn]] void fail(const char* what, std::string_view input) {
    std::fprintf(stderr, "count_fuzz: %s for \"%.*s\"\n", what, static_cast<int>(input.size()), input.data());
    std::abort();
}

// Trim the C locale's blanks, optional sign, digits only, and at most
// max_count_magnitude once the leading zeros are gone.
std::optional<std::int64_t> expected_count(std::string_view text) {
    const std::string_view blanks = " \t\n\r\f\v";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return std::nullopt;
    text = text.substr(first, text.find_last_not_of(blanks) - first + 1);
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    const std::size_t nonzero = text.find_first_not_of('0');
    const std::string_view digits = nonzero == std::string_view::npos ? "0" : text.substr(nonzero);
    if (digits.size() > 10) return std::nullopt;
    const std::int64_t value = std::stoll(std::string(digits));
    if (value > max_count_magnitude) return std::nullopt;
    return negative ? -value : value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int64_t> value = parse_count(text);
    if (value != expected_count(text)) fail("parse_count disagrees with the definition", text);

    const std::optional<std::int64_t> labels = labels_of_count(text);
    if (text.empty() ? labels != 0 : labels != value) fail("labels_of_count disagrees with parse_count", text);

    if (value) {
        if (*value > max_count_magnitude || *value < -max_count_magnitude) fail("value out of range", text);
        const std::string decimal = std::to_string(*value);
        if (parse_count(decimal) != value) fail("decimal text does not parse back", text);
    }
    return 0;
}

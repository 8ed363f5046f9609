#include "store/json_numbers.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>

#include "record/address_record.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_number_char(char c) { return is_digit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

// A JSON number as sign, significant digits (no leading or trailing zeros)
// and exponent: the value is 0.digits * 10^exponent. Zero has no digits,
// whatever its sign and exponent.
struct Decimal {
    bool negative = false;
    std::string digits;
    std::int64_t exponent = 0;

    bool operator==(const Decimal& other) const {
        if (digits.empty() || other.digits.empty()) return digits.empty() && other.digits.empty();
        return negative == other.negative && digits == other.digits && exponent == other.exponent;
    }
};

Decimal decimal_of(std::string_view number) {
    Decimal d;
    std::size_t i = 0;
    if (i < number.size() && number[i] == '-') {
        d.negative = true;
        ++i;
    }
    std::string mantissa;    // all its digits, the point left out
    std::int64_t point = 0;  // how many of them stand before the point
    bool after_point = false;
    for (; i < number.size() && (is_digit(number[i]) || number[i] == '.'); ++i) {
        if (number[i] == '.') {
            after_point = true;
            continue;
        }
        mantissa += number[i];
        if (!after_point) ++point;
    }
    std::int64_t exponent = 0;
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        ++i;
        bool negative_exponent = false;
        if (i < number.size() && (number[i] == '+' || number[i] == '-')) negative_exponent = number[i++] == '-';
        // Held at a bound far beyond any double's, so that a long exponent
        // cannot overflow and still compares as different.
        constexpr std::int64_t bound = std::int64_t(1) << 40;
        for (; i < number.size() && is_digit(number[i]); ++i) {
            if (exponent < bound) exponent = exponent * 10 + (number[i] - '0');
        }
        if (negative_exponent) exponent = -exponent;
    }
    const std::size_t leading_zeros = mantissa.find_first_not_of('0');
    if (leading_zeros == std::string::npos) return d;  // zero
    const std::size_t last = mantissa.find_last_not_of('0');
    d.digits = mantissa.substr(leading_zeros, last + 1 - leading_zeros);
    d.exponent = point - static_cast<std::int64_t>(leading_zeros) + exponent;
    return d;
}

bool same_decimal_value(std::string_view a, std::string_view b) { return decimal_of(a) == decimal_of(b); }

bool is_whole_number_form(std::string_view number) { return number.find_first_of(".eE") == std::string_view::npos; }

// Whole numbers come back unchanged when they fit the reader's 64-bit
// integers; all others are read as a double and written from it.
std::optional<UnkeptNumber::Kind> problem_of(std::string_view number) {
    const char* first = number.data();
    const char* last = first + number.size();
    if (is_whole_number_form(number)) {
        std::from_chars_result read;
        if (number.front() == '-') {
            std::int64_t value;
            read = std::from_chars(first, last, value);
        } else {
            std::uint64_t value;
            read = std::from_chars(first, last, value);
        }
        if (read.ec == std::errc::result_out_of_range) return UnkeptNumber::Kind::too_large;
        return std::nullopt;  // anything else the JSON reader has refused already
    }
    AddressRecord value;
    try {
        value = AddressRecord::parse(number);
    } catch (const AddressRecord::out_of_range&) {
        return UnkeptNumber::Kind::too_large;
    } catch (const AddressRecord::exception&) {
        return std::nullopt;  // no JSON number; the JSON reader names it
    }
    if (!same_decimal_value(number, value.dump())) return UnkeptNumber::Kind::inexact;
    return std::nullopt;
}

}  // namespace

std::optional<UnkeptNumber> first_unkept_number(std::string_view json) {
    std::size_t i = 0;
    while (i < json.size()) {
        const char c = json[i];
        if (c == '"') {
            for (++i; i < json.size() && json[i] != '"'; ++i) {
                if (json[i] == '\\') ++i;
            }
            ++i;
        } else if (c == '-' || is_digit(c)) {
            const std::size_t start = i;
            while (i < json.size() && is_number_char(json[i])) ++i;
            const std::string_view number = json.substr(start, i - start);
            if (auto kind = problem_of(number)) return UnkeptNumber{*kind, start, number};
        } else {
            ++i;
        }
    }
    return std::nullopt;
}

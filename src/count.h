#pragma once
// The label count ("Anzahl") is free text in the address file. This is the one
// place that decides which texts are whole numbers, for the status bar, the
// label export and the edit dialog alike.

#include <cstdint>
#include <optional>
#include <string_view>

// Counts beyond this are no real order; the bound keeps every sum exact.
inline constexpr std::int64_t max_count_magnitude = 1'000'000'000;

// Blanks (space, tab, line breaks) around it are ignored, then an optional "+"
// or "-" and one or more ASCII digits, leading zeros allowed, magnitude at most
// max_count_magnitude. Anything else, "" included, is no whole number.
std::optional<std::int64_t> parse_count(std::string_view text);

// What a record's count means for labels and totals: "" is no labels (a record
// whose count was never filled in), a whole number is itself, and any other
// text is invalid (nullopt).
std::optional<std::int64_t> labels_of_count(std::string_view text);

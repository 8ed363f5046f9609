#pragma once
// The label count ("Anzahl") is free text in the address file. This is the one
// place that decides which texts are whole numbers, for the status bar, the
// label export and the edit dialog alike, and that adds them up.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Blanks (space, tab, line breaks) around it are ignored, then an optional "+"
// or "-" and one or more ASCII digits, leading zeros allowed, whose value fits
// a signed 64-bit integer. Anything else, "" included, is no whole number.
std::optional<std::int64_t> parse_count(std::string_view text);

// What a record's count means for labels and totals: "" is no labels (a record
// whose count was never filled in), a whole number is itself, and any other
// text is invalid (nullopt).
std::optional<std::int64_t> labels_of_count(std::string_view text);

// An exact sum of counts. Every count lies within [-2^63, 2^63), so 128 bits
// hold the sum of 2^64 of them, more than any memory holds records.
__extension__ typedef __int128 CountSum;

// The sum in plain decimal digits, with "-" when it is negative.
std::string decimal_text(CountSum sum);

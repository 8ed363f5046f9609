#pragma once
// The countries of ISO 3166-1, generated into country_table.cpp by
// scripts/generate-countries.py. Read them through country.h.

#include <array>
#include <cstddef>
#include <string_view>

struct CountryNames {
    std::string_view alpha2;
    std::string_view alpha3;
    std::string_view german;  // in capitals, as a label abroad carries it
    std::string_view names;   // the names it is known by, "|" between them
};

inline constexpr std::size_t country_count = 249;
extern const std::array<CountryNames, country_count> country_table;

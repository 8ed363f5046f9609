#pragma once
// The country of an address: recognised from what address books and
// spreadsheets write for it, and named as a label abroad names it.

#include <optional>
#include <string>
#include <string_view>

#include "record/country_table.h"

// The country `text` names: its name in German, in English or in its own
// language ("Frankreich", "France"; "Österreich", "Austria"), a usual other
// name ("BRD", "UK", "Holland"), or its ISO code of two or three letters
// ("FR", "FRA"). Case, accents, umlauts written as "ae", "oe", "ue", blanks
// and punctuation make no difference. Null when it names none, or more than
// one.
const CountryNames* find_country(std::string_view text);

const CountryNames& germany();
bool is_germany(const CountryNames& country);

// What ends the postcode and town of an address abroad: ", " and the
// country's German name in capitals (", FRANKREICH").
std::string country_line_suffix(const CountryNames& country);

// The postcode and town of an address and its country, as `plzort` holds
// them: "75008 Paris, FRANKREICH" gives "75008 Paris" and France. Without
// such an end, the whole text and Germany.
struct PlaceAndCountry {
    std::string_view postcode_town;
    const CountryNames* country;
};
PlaceAndCountry split_country(std::string_view plzort);

#pragma once
// One postal address as the parts a file gives it (street, house number,
// postcode, town, country, ...) made into the two texts an address keeps:
// `strasse` and `plzort`. The same for CSV columns and vCard ADR values.

#include <string>
#include <string_view>
#include <vector>

struct AddressParts {
    std::string_view street;
    std::string_view house_number;
    std::string_view po_box;
    std::vector<std::string_view> extras;  // the address extra, a street's further lines
    std::string_view postcode;
    std::string_view town;
    std::string_view postcode_town;  // both in one text, used instead of the two
    std::string_view country;
};

struct ComposedAddress {
    std::string strasse;
    std::string plzort;
    bool postcode_mended = false;  // a German postcode got its leading zero back
};

// `strasse`: street and house number, else the post office box ("Postfach"
// put in front of a bare number), then each address extra after ", ".
// `plzort`: postcode and town; for an address abroad (a country that is not
// Germany), then ", " and the country's German name in capitals, or the
// country as written in capitals when it is no known one. A German postcode
// of four digits (no country, or Germany) gets its leading zero back.
// Every part is cleaned as imported texts are (clean_field_text).
ComposedAddress compose_address(const AddressParts& parts);

// "1067" gives "01067"; any other text is returned as it is.
std::string mend_german_postcode(std::string_view postcode);
// "1067 Dresden" gives "01067 Dresden"; any other text is returned as it is.
std::string mend_german_postcode_town(std::string_view postcode_town);

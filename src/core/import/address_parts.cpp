/*
 * Builds the two address texts from separate parts, cleaning each one before it is used. The
 * street text is put together first; then the country is looked up, because it decides whether a
 * short postcode may be mended and whether a country is added at the end of the postcode and town.
 */
#include "import/address_parts.h"

#include <algorithm>

#include "import/field_text.h"
#include "record/country.h"
#include "system/utf8.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_four_digits(std::string_view text) {
    return text.size() == 4 && std::all_of(text.begin(), text.end(), is_digit);
}

bool has_letter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80;
    });
}

// Capitals of the Latin letters; others stay as they are.
std::string latin_capitals(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for_each_character(text, [&](char32_t c, std::string_view bytes) {
        // Small letters from 0xE0 to 0xFE lie 0x20 above their capitals; 0xF7 is the division sign
        // and is left alone.
        if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) {
            // From 0x100 to 0x137 capitals have even code points, so 0x105 becomes 0x104. The
            // range ends there because the pairing shifts after it.
            append_utf8(out, c - 0x20);
        } else if (c >= 0x100 && c < 0x138 && c % 2 == 1) {
            append_utf8(out, c - 1);
        } else {
            out += bytes;
        }
    });
    return out;
}

void append_part(std::string& out, const std::string& part, std::string_view separator) {
    // An empty part adds no separator either, so missing parts leave no stray ", ".
    if (part.empty()) return;
    if (!out.empty()) out += separator;
    out += part;
}

}  // namespace

std::string mend_german_postcode(std::string_view postcode) {
    if (is_four_digits(postcode)) return "0" + std::string(postcode);
    return std::string(postcode);
}

std::string mend_german_postcode_town(std::string_view postcode_town) {
    // The length test comes first so that indexes 4 and 5 exist. A digit after the blank, as in
    // "1067 12", leaves the text unchanged.
    if (postcode_town.size() > 5 && is_four_digits(postcode_town.substr(0, 4)) && postcode_town[4] == ' ' &&
        !is_digit(postcode_town[5])) {
        return "0" + std::string(postcode_town);
    }
    return mend_german_postcode(postcode_town);
}

ComposedAddress compose_address(const AddressParts& parts) {
    ComposedAddress out;
    out.strasse = join_field_texts(parts.street, parts.house_number);
    if (out.strasse.empty()) {
        const std::string box = clean_field_text(parts.po_box);
        // The box counts only when street and house number are both empty. "1234" becomes
        // "Postfach 1234"; a text with letters already names itself.
        out.strasse = !box.empty() && !has_letter(box) ? "Postfach " + box : box;
    }
    for (std::string_view extra : parts.extras) append_part(out.strasse, clean_field_text(extra), ", ");

    const std::string country_text = clean_field_text(parts.country);
    const CountryNames* country = find_country(country_text);
    // A country text that find_country does not know counts as abroad, so its four-digit postcode
    // stays as it is.
    const bool german = country_text.empty() || (country && is_germany(*country));
    const std::string together = clean_field_text(parts.postcode_town);
    if (!together.empty()) {
        out.plzort = german ? mend_german_postcode_town(together) : together;
        out.postcode_mended = out.plzort != together;
    } else {
        const std::string postcode = clean_field_text(parts.postcode);
        const std::string mended = german ? mend_german_postcode(postcode) : postcode;
        // Compared before the town is added, so that only a changed postcode sets the flag.
        out.postcode_mended = mended != postcode;
        out.plzort = mended;
        append_part(out.plzort, clean_field_text(parts.town), " ");
    }
    // Without postcode and town there is no line to carry the country, and it is left out.
    if (!german && !out.plzort.empty()) {
        out.plzort += country ? country_line_suffix(*country) : ", " + latin_capitals(country_text);
    }
    return out;
}

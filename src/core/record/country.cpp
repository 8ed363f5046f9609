/*
 * Recognises a country by reducing the written text to a key of bare letters and looking that up
 * in a hash map built from country_table at first use. The table's own names go through the same
 * reduction, so both sides must keep using name_key. split_country applies the search to what
 * follows the last comma of a place. Countries are handed out as pointers into the table and
 * compared by address.
 */
#include "record/country.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "settings/ini.h"
#include "system/utf8.h"

namespace {

// The plain letter of each Latin letter from U+00C0 to U+017F ("-": none).
constexpr std::string_view latin_letters =
    "aaaaaaaceeeeiiiidnooooo-ouuuuytsaaaaaaaceeeeiiiidnooooo-ouuuuyty"
    "aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiiiiijjkkkllllllllllnnnnnnnnnoooooooorrrrrrssssssssttttttuuuuuuuuuu"
    "uuwwyyyzzzzzzs";

// The text as names are compared: lower-case letters without accents, "ß"
// as "ss", anything but letters left out. With `umlauts_as_e`, "ä", "ö", "ü"
// become "ae", "oe", "ue", else "a", "o", "u".
std::string name_key(std::string_view text, bool umlauts_as_e) {
    const std::string lower = lower_key(text);
    std::string out;
    out.reserve(lower.size());
    for_each_character(lower, [&](char32_t c, std::string_view bytes) {
        if (c >= 'a' && c <= 'z') {
            out += static_cast<char>(c);
        } else if (c == 0xDF) {
            out += "ss";
        } else if (c >= 0xC0 && c < 0x180 && latin_letters[c - 0xC0] != '-') {
            // The table starts at U+00C0, so "ö" (U+00F6) reads place 54, an "o". With
            // umlauts_as_e an "e" follows, and "Österreich" becomes "oesterreich" instead of
            // "osterreich".
            out += latin_letters[c - 0xC0];
            if (umlauts_as_e && (c == 0xE4 || c == 0xF6 || c == 0xFC)) out += 'e';
        } else if (c == 0x219 || c == 0x21B) {  // Romanian s and t with comma
            // These two lie beyond the end of latin_letters, so they need a case of their own.
            out += c == 0x219 ? 's' : 't';
        } else if (c >= 0x370 && c != not_a_character) {
            out += bytes;  // Greek, Cyrillic and other scripts as they are
        }
    });
    return out;
}

// Maps each key to a place in country_table, or to `ambiguous` when several countries share it. It
// is filled in the constructor and only read afterwards.
class CountryIndex {
public:
    CountryIndex() {
        for (std::size_t i = 0; i < country_table.size(); ++i) {
            const CountryNames& country = country_table[i];
            add(name_key(country.alpha2, false), i);
            add(name_key(country.alpha3, false), i);
            std::string_view names = country.names;
            while (!names.empty()) {
                const std::size_t bar = names.find('|');
                const std::string_view name = names.substr(0, bar);
                add(name_key(name, false), i);
                // Both spellings are stored, so find needs a single look-up: a typed "ö" meets the
                // first key, a typed "oe" the second.
                add(name_key(name, true), i);
                names = bar == std::string_view::npos ? std::string_view() : names.substr(bar + 1);
            }
        }
    }

    const CountryNames* find(std::string_view text) const {
        const auto found = by_key_.find(name_key(text, false));
        if (found == by_key_.end() || found->second == ambiguous) return nullptr;
        return &country_table[found->second];
    }

private:
    static constexpr std::size_t ambiguous = static_cast<std::size_t>(-1);

    void add(const std::string& key, std::size_t country) {
        // Without this a text that holds no letters, such as "12", could match an entry.
        if (key.empty()) return;
        const auto [place, added] = by_key_.emplace(key, country);
        // One country may bring the same key twice, as a name without umlauts does. A second
        // country spoils the key for good, since `ambiguous` equals no place in the table.
        if (!added && place->second != country) place->second = ambiguous;
    }

    std::unordered_map<std::string, std::size_t> by_key_;
};

const CountryIndex& country_index() {
    static const CountryIndex index;
    return index;
}

}  // namespace

const CountryNames* find_country(std::string_view text) { return country_index().find(text); }

const CountryNames& germany() {
    // Dereferenced unchecked: the table must hold an entry "DEU".
    static const CountryNames& found = *std::find_if(country_table.begin(), country_table.end(),
                                                     [](const CountryNames& c) { return c.alpha3 == "DEU"; });
    return found;
}

// Compares addresses, so a copied CountryNames would not count as Germany.
bool is_germany(const CountryNames& country) { return &country == &germany(); }

std::string country_line_suffix(const CountryNames& country) { return ", " + std::string(country.german); }

PlaceAndCountry split_country(std::string_view plzort) {
    const std::size_t comma = plzort.rfind(',');
    if (comma != std::string_view::npos) {
        // In "75008 Paris, FRANKREICH" the last comma is at 11; the blank after it vanishes in the
        // key. If the end names no country, the comma stays part of the place.
        if (const CountryNames* country = find_country(plzort.substr(comma + 1))) {
            std::string_view place = plzort.substr(0, comma);
            while (!place.empty() && place.back() == ' ') place.remove_suffix(1);
            // The place is a view into plzort, whose text must outlive the result.
            return {place, country};
        }
    }
    return {plzort, &germany()};
}

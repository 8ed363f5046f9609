/*
 * Turns a column heading into a field role and the address it belongs to. The heading is cut into
 * lower-case words and numbers; heading_meaning then takes out the word for the kind of address, a
 * numbered address at the start and a line number at the end, in that order, since each step looks
 * at the words the earlier ones left. What remains is joined without blanks and looked up in a
 * fixed table, if need be with qualifiers removed from the ends. The kind and number are kept only
 * for roles that belong to a postal address.
 */
#include "import/csv_header_names.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "settings/ini.h"
#include "system/utf8.h"

namespace {

using Entry = std::pair<std::string_view, HeaderRole>;

// A key must be written as the lookup builds it: lower-case, its words run together, without
// blanks, marks or digits; otherwise it can never match. Each key should appear once, because the
// index keeps a single entry per key and which one is not fixed.
constexpr auto known_names = std::to_array<Entry>({
    {"firma", HeaderRole::firma},
    {"firmenname", HeaderRole::firma},
    {"unternehmen", HeaderRole::firma},
    {"company", HeaderRole::firma},
    {"companyname", HeaderRole::firma},
    {"organisation", HeaderRole::firma},
    {"organization", HeaderRole::firma},
    {"organisationsname", HeaderRole::firma},
    {"organisationname", HeaderRole::firma},
    {"organizationname", HeaderRole::firma},

    {"name", HeaderRole::name},
    {"fullname", HeaderRole::full_name},
    {"displayname", HeaderRole::full_name},
    {"anzeigename", HeaderRole::full_name},
    {"vollständigername", HeaderRole::full_name},

    {"vorname", HeaderRole::first_name},
    {"vornamen", HeaderRole::first_name},
    {"firstname", HeaderRole::first_name},
    {"givenname", HeaderRole::first_name},
    {"forename", HeaderRole::first_name},

    {"nachname", HeaderRole::last_name},
    {"familienname", HeaderRole::last_name},
    {"lastname", HeaderRole::last_name},
    {"familyname", HeaderRole::last_name},
    {"surname", HeaderRole::last_name},

    {"straße", HeaderRole::street},
    {"strasse", HeaderRole::street},
    {"str", HeaderRole::street},
    {"street", HeaderRole::street},
    {"streetaddress", HeaderRole::street},
    {"adresse", HeaderRole::street},
    {"address", HeaderRole::street},
    {"anschrift", HeaderRole::street},
    {"addressline", HeaderRole::street},
    {"straßeundhausnummer", HeaderRole::street},
    {"strasseundhausnummer", HeaderRole::street},
    {"straßehausnummer", HeaderRole::street},
    {"strassehausnummer", HeaderRole::street},
    {"straßenr", HeaderRole::street},
    {"strassenr", HeaderRole::street},

    {"hausnummer", HeaderRole::house_number},
    {"hausnr", HeaderRole::house_number},
    {"housenumber", HeaderRole::house_number},
    {"streetnumber", HeaderRole::house_number},

    {"adresszusatz", HeaderRole::address_extra},
    {"zusatz", HeaderRole::address_extra},
    {"extendedaddress", HeaderRole::address_extra},

    {"postfach", HeaderRole::po_box},
    {"pobox", HeaderRole::po_box},
    {"postofficebox", HeaderRole::po_box},

    {"plz", HeaderRole::postcode},
    {"postleitzahl", HeaderRole::postcode},
    {"zip", HeaderRole::postcode},
    {"zipcode", HeaderRole::postcode},
    {"postcode", HeaderRole::postcode},
    {"postalcode", HeaderRole::postcode},

    {"ort", HeaderRole::town},
    {"stadt", HeaderRole::town},
    {"wohnort", HeaderRole::town},
    {"ortschaft", HeaderRole::town},
    {"city", HeaderRole::town},
    {"town", HeaderRole::town},
    {"locality", HeaderRole::town},

    {"plzort", HeaderRole::postcode_town},
    {"plzundort", HeaderRole::postcode_town},
    {"plzstadt", HeaderRole::postcode_town},
    {"postleitzahlort", HeaderRole::postcode_town},
    {"postleitzahlundort", HeaderRole::postcode_town},
    {"zipcity", HeaderRole::postcode_town},
    {"zipcodecity", HeaderRole::postcode_town},
    {"postcodetown", HeaderRole::postcode_town},
    {"postcodecity", HeaderRole::postcode_town},

    {"land", HeaderRole::country},
    {"staat", HeaderRole::country},
    {"country", HeaderRole::country},
    {"landregion", HeaderRole::country},
    {"countryregion", HeaderRole::country},

    {"email", HeaderRole::email},
    {"mail", HeaderRole::email},
    {"emailadresse", HeaderRole::email},
    {"emailaddress", HeaderRole::email},
    {"mailadresse", HeaderRole::email},

    {"anzahl", HeaderRole::count},
    {"menge", HeaderRole::count},
    {"stückzahl", HeaderRole::count},
    {"quantity", HeaderRole::count},
    {"count", HeaderRole::count},
});

// Words that say whose address a column is of.
constexpr auto kind_words = std::to_array<std::pair<std::string_view, AddressKind>>({
    {"geschäftlich", AddressKind::business},
    {"geschaeftlich", AddressKind::business},
    {"dienstlich", AddressKind::business},
    {"business", AddressKind::business},
    {"work", AddressKind::business},
    {"privat", AddressKind::home},
    {"private", AddressKind::home},
    {"home", AddressKind::home},
    {"weitere", AddressKind::other},
    {"weiterer", AddressKind::other},
    {"weiteres", AddressKind::other},
    {"other", AddressKind::other},
});

// Words that tell apart several columns of one kind ("Primary Email") but
// do not change the kind.
constexpr auto qualifiers = std::to_array<std::string_view>(
    {"primary", "secondary", "primäre", "sekundäre", "address", "adresse", "value", "wert"});

// No heading is longer; a longer cell is no heading, whatever it holds.
constexpr std::size_t longest_heading = 200;

// Built on the first call and kept for the rest of the program. Its keys are views of string
// literals, so they stay valid.
const std::unordered_map<std::string_view, HeaderRole>& name_index() {
    static const std::unordered_map<std::string_view, HeaderRole> index(known_names.begin(), known_names.end());
    return index;
}

std::optional<HeaderRole> lookup(std::string_view name) {
    const auto& index = name_index();
    const auto found = index.find(name);
    if (found == index.end()) return std::nullopt;
    return found->second;
}

// Letters of the Latin scripts that headings use; other marks and blanks
// only separate words.
bool is_heading_letter(char32_t c) {
    // Capitals of ASCII need no test, as words_of passes text that is already lower-cased.
    if (c >= 'a' && c <= 'z') return true;
    // 0xD7 and 0xF7 are the multiplication and division signs, which lie among the letters.
    return c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7;
}

// The first character is enough, since words_of never mixes digits and letters in one word.
bool is_number(std::string_view word) { return !word.empty() && word.front() >= '0' && word.front() <= '9'; }

// The heading's words: runs of letters, lower-cased, and runs of digits.
std::vector<std::string> words_of(std::string_view heading) {
    const std::string lower = lower_key(heading);
    std::vector<std::string> words;
    std::string word;
    const auto finish = [&] {
        if (!word.empty()) words.push_back(std::move(word));
        // A moved-from string has no certain content, so it is cleared before the next word is
        // gathered.
        word.clear();
    };
    for_each_character(lower, [&](char32_t c, std::string_view bytes) {
        const bool digit = c >= '0' && c <= '9';
        if (digit || is_heading_letter(c)) {
            // A change between letters and digits ends a word even without a blank: "Address1"
            // gives "address" and "1".
            if (!word.empty() && is_number(word) != digit) finish();
            word += bytes;
        } else {
            finish();
        }
    });
    // The last word has no separator after it and would be lost without this call.
    finish();
    return words;
}

// Leaving out separators makes "Postal Code", "Postal-Code" and "PostalCode" the same key, and
// brings "E-Mail", read as "e" and "mail", to "email".
std::string joined(const std::vector<std::string>& words, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) out += words[i];
    return out;
}

bool is_qualifier(std::string_view word) {
    return std::find(qualifiers.begin(), qualifiers.end(), word) != qualifiers.end();
}

// The words from `from` to `to` as a known name, else without a qualifier at
// either end, up to `depth` times.
std::optional<HeaderRole> lookup_words(const std::vector<std::string>& words, std::size_t from, std::size_t to,
                                       int depth) {
    if (from >= to) return std::nullopt;
    // The full name is tried before anything is removed, so "Street Address" matches as it stands
    // and keeps its "address".
    if (const auto role = lookup(joined(words, from, to))) return role;
    // At least one word must remain after a removal, and `depth` bounds how many are removed.
    if (depth == 0 || to - from < 2) return std::nullopt;
    if (is_qualifier(words[from])) {
        // When removing the front word leads nowhere, the back is still tried. "E-mail Value" has
        // no qualifier in front, loses "value" at the back and is found as "email".
        if (const auto role = lookup_words(words, from + 1, to, depth - 1)) return role;
    }
    if (is_qualifier(words[to - 1])) return lookup_words(words, from, to - 1, depth - 1);
    return std::nullopt;
}

}  // namespace

// heading_meaning clears kind and number for roles that are not listed here, so a new role for
// part of an address has to be added, or its columns could no longer be told apart by address.
bool is_address_role(HeaderRole role) {
    switch (role) {
        case HeaderRole::street:
        case HeaderRole::house_number:
        case HeaderRole::address_extra:
        case HeaderRole::po_box:
        case HeaderRole::postcode:
        case HeaderRole::town:
        case HeaderRole::postcode_town:
        case HeaderRole::country:
            return true;
        default:
            return false;
    }
}

std::optional<HeadingMeaning> heading_meaning(std::string_view heading) {
    // The length is in bytes, and the test comes first so that a huge cell is not cut into words.
    if (heading.size() > longest_heading) return std::nullopt;
    std::vector<std::string> words = words_of(heading);
    // The role is only a placeholder here; it is replaced once the lookup has succeeded.
    HeadingMeaning meaning{HeaderRole::name};
    bool another = false;  // "weitere": said of an address, else of a second first name
    for (std::size_t i = 0; i < words.size(); ++i) {
        const auto kind = std::find_if(kind_words.begin(), kind_words.end(),
                                       [&](const auto& entry) { return entry.first == words[i]; });
        // Only the first such word is taken out. A second one stays among the words and, being no
        // qualifier, is not removed by the lookup either.
        if (kind == kind_words.end()) continue;
        meaning.kind = kind->second;
        // Set for the German forms only, not for "other": those forms can also go with a name,
        // which is checked once the role is known.
        another = kind->second == AddressKind::other && words[i].starts_with("weiter");
        // Outlook's "Weiteres/r Land/Region": the ending after the slash goes too.
        const bool ending_follows = another && i + 1 < words.size() && words[i + 1].size() == 1;
        // "Weiteres/r Land/Region" is read as "weiteres", "r", "land", "region"; two words go and
        // "landregion" is left to look up. The loop must stop after this, as the erase has moved
        // the remaining words.
        words.erase(words.begin() + static_cast<std::ptrdiff_t>(i),
                    words.begin() + static_cast<std::ptrdiff_t>(i + (ending_follows ? 2 : 1)));
        break;
    }
    // Google's "Address 1 - Street": the first address's street.
    if (meaning.kind == AddressKind::plain && words.size() > 2 && (words[0] == "address" || words[0] == "adresse") &&
        is_number(words[1])) {
        // Reached only when a word follows the number. "Address 2" alone is left for the next
        // step, which reads the 2 as a line of the street.
        meaning.kind = AddressKind::numbered;
        // More than three digits become 999 without being converted, so std::stoi cannot overflow
        // on a long number.
        meaning.number = words[1].size() > 3 ? 999 : std::stoi(words[1]);
        words.erase(words.begin(), words.begin() + 2);
    }
    // Stays 1 when no number ends the heading, which means the street itself.
    int line = 1;
    if (!words.empty() && is_number(words.back())) {
        line = words.back().size() > 3 ? 999 : std::stoi(words.back());
        words.pop_back();
    }
    // Numbers still left stand inside the heading, as in "E-mail 1 - Value"; the table has no
    // digits in its keys, so they would spoil the match.
    std::erase_if(words, [](const std::string& word) { return is_number(word); });

    const auto role = lookup_words(words, 0, words.size(), 2);
    // Headings without any word, such as an empty one or just "2", end here too, because
    // lookup_words finds nothing in an empty range.
    if (!role) return std::nullopt;
    meaning.role = *role == HeaderRole::street && line > 1 ? HeaderRole::address_extra : *role;
    if (!is_address_role(meaning.role)) {
        if (another) return std::nullopt;  // "Weitere Vornamen"
        // An e-mail, name or count has no kind, so "Business Email" gives the same meaning as
        // "E-Mail", and "Address 1 - Name" the same as "Name".
        meaning.kind = AddressKind::plain;
        meaning.number = 0;
    }
    return meaning;
}

// For callers that need only the field: "Business Street" and "Home Street" both give the street
// here, and which address they belong to is dropped.
std::optional<HeaderRole> header_role(std::string_view heading) {
    const auto meaning = heading_meaning(heading);
    if (!meaning) return std::nullopt;
    return meaning->role;
}

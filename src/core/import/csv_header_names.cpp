#include "import/csv_header_names.h"

#include <array>
#include <utility>

#include "settings/ini.h"
#include "system/utf8.h"

namespace {

using Entry = std::pair<std::string_view, HeaderRole>;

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

// Words that tell apart several columns of one kind ("Home Street", "Work
// Street") but do not change the kind.
constexpr auto qualifiers = std::to_array<std::string_view>(
    {"home", "business", "work", "private", "other", "primary", "secondary", "privat", "dienstlich", "geschäftlich",
     "primäre", "sekundäre", "address", "adresse", "value", "wert"});

std::optional<HeaderRole> lookup(std::string_view name) {
    for (const auto& [known, role] : known_names) {
        if (known == name) return role;
    }
    return std::nullopt;
}

std::optional<HeaderRole> lookup_without_qualifiers(std::string_view name, int depth) {
    if (const auto role = lookup(name)) return role;
    if (depth == 0) return std::nullopt;
    for (std::string_view qualifier : qualifiers) {
        if (name.size() <= qualifier.size()) continue;
        if (name.starts_with(qualifier)) {
            if (const auto role = lookup_without_qualifiers(name.substr(qualifier.size()), depth - 1)) return role;
        }
        if (name.ends_with(qualifier)) {
            const auto rest = name.substr(0, name.size() - qualifier.size());
            if (const auto role = lookup_without_qualifiers(rest, depth - 1)) return role;
        }
    }
    return std::nullopt;
}

// Letters of the Latin scripts that headings use; other marks, digits and
// blanks only separate words.
bool is_heading_letter(char32_t c) {
    if (c >= 'a' && c <= 'z') return true;
    return c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7;
}

}  // namespace

std::string normalize_heading(std::string_view heading) {
    const std::string lower = lower_key(heading);
    std::string out;
    out.reserve(lower.size());
    std::size_t pos = 0;
    while (pos < lower.size()) {
        char32_t c;
        const std::size_t length = decode_utf8(lower, pos, c);
        if (length == 0) {
            ++pos;
            continue;
        }
        if (is_heading_letter(c)) out.append(lower, pos, length);
        pos += length;
    }
    return out;
}

std::optional<HeaderRole> header_role(std::string_view heading) {
    const std::string name = normalize_heading(heading);
    if (name.empty()) return std::nullopt;
    return lookup_without_qualifiers(name, 2);
}

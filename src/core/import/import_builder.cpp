/*
 * Decides for each imported address whether it becomes a record, and words the outcome for the
 * user. The keys of the existing list are collected first; then each candidate is cleaned, tested
 * for a name, for a postal address and for a key already known, and the first test it fails
 * settles its treatment. Accepted candidates add their own key to the same set, so repeats within
 * the file are caught too. The counts and treatments gathered on the way feed the message, the
 * preview heading and the notes.
 */
#include "import/import_builder.h"

#include <array>
#include <unordered_set>

#include "import/address_parts.h"
#include "import/field_text.h"
#include "import/import_error.h"
#include "record/count.h"
#include "record/country.h"
#include "settings/ini.h"

namespace {

// What two addresses must share to be the same address: the four texts of
// the label's recipient, cleaned and lower-cased, each with its length in
// front so that no two different quadruples give one key.
class SameAddressKey {
public:
    // The length counts the bytes of the folded text. "ab" and "c" give "2:ab1:c", while "a" and
    // "bc" give "1:a2:bc", so texts cannot run into each other.
    void add(std::string_view text) {
        const std::string folded = lower_key(clean_field_text(text));
        key_ += std::to_string(folded.size());
        key_ += ':';
        key_ += folded;
    }
    // Moves the key out, so the object is used up afterwards.
    std::string take() { return std::move(key_); }

private:
    std::string key_;
};

std::string same_address_key(std::string_view firma, std::string_view name, std::string_view strasse,
                             std::string_view plzort) {
    SameAddressKey key;
    key.add(firma);
    key.add(name);
    key.add(strasse);
    // "1067 Dresden" stored before is "01067 Dresden" imported now.
    const PlaceAndCountry place = split_country(plzort);
    // Only German places are mended: four digits are a complete postcode in Austria or
    // Switzerland, and a zero in front would change the place.
    key.add(is_germany(*place.country) ? mend_german_postcode_town(clean_field_text(plzort)) : std::string(plzort));
    return key.take();
}

// The text is rebuilt from the parsed number, so the file's own spelling never reaches the record;
// whatever parse_count refuses becomes "1".
std::string count_text(std::string_view text) {
    if (const auto count = parse_count(text)) return std::to_string(*count);
    return "1";
}

std::string counted(std::size_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

void require_a_name(std::span<const ImportedAddress> candidates) {
    if (candidates.empty()) throw ImportError("Die Datei enthält keine Adressen.");
    // One named address is enough to go on; build_import skips the nameless ones singly.
    for (const ImportedAddress& candidate : candidates) {
        if (!is_blank_text(candidate.name) || !is_blank_text(candidate.firma)) return;
    }
    throw ImportError("Keine Adresse in der Datei hat einen Namen oder eine Firma.");
}

ImportResult build_import(std::span<const ImportedAddress> candidates, const AddressList& existing,
                          ImportOptions options) {
    require_a_name(candidates);
    std::unordered_set<std::string> known;
    // Each existing record and each candidate adds at most one key, so the set need not rehash
    // while it fills.
    known.reserve(existing.size() + candidates.size());
    for (const AddressRecord& record : existing) {
        known.insert(same_address_key(text_of(record, record_key::firma), text_of(record, record_key::name),
                                      text_of(record, record_key::strasse), text_of(record, record_key::plzort)));
    }

    ImportResult result;
    result.treatments.reserve(candidates.size());
    for (const ImportedAddress& candidate : candidates) {
        ImportedAddress clean;
        for (ImportField field : import_fields) clean[field] = clean_field_text(candidate[field]);
        // The name is tested before the address, so an entry lacking both counts only as without
        // name. Every path through the loop pushes exactly one treatment, which keeps `treatments`
        // aligned with `candidates` by index.
        if (clean.name.empty() && clean.firma.empty()) {
            ++result.without_name;
            result.treatments.push_back(ImportTreatment::without_name);
            continue;
        }
        const bool without_address = clean.strasse.empty() && clean.plzort.empty();
        if (without_address && !options.include_without_address) {
            ++result.without_address;
            result.treatments.push_back(ImportTreatment::without_address);
            continue;
        }
        // insert both asks and remembers: `second` is false when the key was there already. It has
        // to come before the moves below, which empty the texts, and after the skips above, so
        // that a skipped entry never makes a later one look present.
        if (!known.insert(same_address_key(clean.firma, clean.name, clean.strasse, clean.plzort)).second) {
            ++result.already_present;
            result.treatments.push_back(ImportTreatment::already_present);
            continue;
        }
        AddressRecord record = AddressRecord::object();
        record[std::string(record_key::aktiv)] = without_address ? "" : "x";
        record[std::string(record_key::firma)] = std::move(clean.firma);
        record[std::string(record_key::name)] = std::move(clean.name);
        record[std::string(record_key::strasse)] = std::move(clean.strasse);
        record[std::string(record_key::plzort)] = std::move(clean.plzort);
        record[std::string(record_key::email)] = std::move(clean.email);
        record[std::string(record_key::anzahl)] = count_text(clean.anzahl);
        result.records.push_back(std::move(record));
        // Inactive addresses are in `records` as well, so this count is a part of imported(), not
        // an addition to it.
        if (without_address) ++result.inactive;
        result.treatments.push_back(without_address ? ImportTreatment::imported_inactive : ImportTreatment::imported);
    }
    return result;
}

std::string import_message(const ImportResult& result) {
    std::string message = std::to_string(result.imported()) + " Adressen importiert";
    // The bracket appears only when there is something to tell; its number is already contained in
    // the total before it.
    if (result.inactive > 0) message += " (davon " + std::to_string(result.inactive) + " ohne Anschrift, nicht aktiv)";
    return message + ", " + std::to_string(result.already_present) + " schon vorhanden, " +
           std::to_string(result.without_name) + " ohne Namen übersprungen, " + std::to_string(result.without_address) +
           " ohne Anschrift übersprungen";
}

std::string preview_heading(const ImportResult& result) {
    return counted(result.imported(), "wird importiert", "werden importiert") + ", " +
           counted(result.already_present, "ist schon vorhanden", "sind schon vorhanden") + ", " +
           std::to_string(result.without_name + result.without_address) + " ohne Namen oder Anschrift";
}

std::string_view treatment_note(ImportTreatment treatment) {
    switch (treatment) {
        case ImportTreatment::imported:
            return "";
        case ImportTreatment::imported_inactive:
            return "ohne Anschrift, nicht aktiv";
        case ImportTreatment::already_present:
            return "schon vorhanden";
        case ImportTreatment::without_name:
            return "ohne Namen";
        case ImportTreatment::without_address:
            return "ohne Anschrift";
    }
    // Reached only by a value that is none of the enumerators.
    return "";
}

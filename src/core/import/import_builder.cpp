#include "import/import_builder.h"

#include <array>
#include <unordered_set>

#include "import/field_text.h"
#include "import/import_error.h"
#include "record/count.h"
#include "settings/ini.h"

namespace {

// What two addresses must share to be the same address: the four texts of
// the label's recipient, cleaned and lower-cased, each with its length in
// front so that no two different quadruples give one key.
class SameAddressKey {
public:
    void add(std::string_view text) {
        const std::string folded = lower_key(clean_field_text(text));
        key_ += std::to_string(folded.size());
        key_ += ':';
        key_ += folded;
    }
    std::string take() { return std::move(key_); }

private:
    std::string key_;
};

template <typename Texts>
std::string same_address_key(const Texts& texts) {
    SameAddressKey key;
    for (std::string_view text : texts) key.add(text);
    return key.take();
}

std::string count_text(std::string_view text) {
    if (const auto count = parse_count(text)) return std::to_string(*count);
    return "1";
}

}  // namespace

ImportResult build_import(std::span<const ImportedAddress> candidates, const AddressList& existing) {
    std::unordered_set<std::string> known;
    known.reserve(existing.size() + candidates.size());
    for (const AddressRecord& record : existing) {
        const std::array<std::string_view, 4> texts = {
            text_of(record, record_key::firma), text_of(record, record_key::name), text_of(record, record_key::strasse),
            text_of(record, record_key::plzort)};
        known.insert(same_address_key(texts));
    }

    if (candidates.empty()) throw ImportError("Die Datei enthält keine Adressen.");
    ImportResult result;
    for (const ImportedAddress& candidate : candidates) {
        ImportedAddress clean;
        for (ImportField field : import_fields) clean[field] = clean_field_text(candidate[field]);
        if (clean.name.empty() && clean.firma.empty()) {
            ++result.without_name;
            continue;
        }
        const std::array<std::string_view, 4> texts = {clean.firma, clean.name, clean.strasse, clean.plzort};
        if (!known.insert(same_address_key(texts)).second) {
            ++result.already_present;
            continue;
        }
        AddressRecord record = AddressRecord::object();
        record[std::string(record_key::aktiv)] = "x";
        record[std::string(record_key::firma)] = std::move(clean.firma);
        record[std::string(record_key::name)] = std::move(clean.name);
        record[std::string(record_key::strasse)] = std::move(clean.strasse);
        record[std::string(record_key::plzort)] = std::move(clean.plzort);
        record[std::string(record_key::email)] = std::move(clean.email);
        record[std::string(record_key::anzahl)] = count_text(clean.anzahl);
        result.records.push_back(std::move(record));
    }
    if (result.without_name == candidates.size()) {
        throw ImportError("Keine Adresse in der Datei hat einen Namen oder eine Firma.");
    }
    return result;
}

std::string import_message(const ImportResult& result) {
    return std::to_string(result.imported()) + " Adressen importiert, " + std::to_string(result.already_present) +
           " schon vorhanden, " + std::to_string(result.without_name) + " ohne Namen übersprungen";
}

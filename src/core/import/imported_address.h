#pragma once
// One address as a file to import gives it, before it becomes a record: the
// six texts that an import fills, as read (not yet trimmed or checked), and
// what the preview tells of them.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "record/address_record.h"

// The fields an import fills, in the order of the table's columns.
enum class ImportField : std::size_t { firma, name, strasse, plzort, email, anzahl };
inline constexpr std::size_t import_field_count = 6;
inline constexpr std::array<ImportField, import_field_count> import_fields = {
    ImportField::firma,  ImportField::name,  ImportField::strasse,
    ImportField::plzort, ImportField::email, ImportField::anzahl};

// The record key the field fills.
constexpr std::string_view key_of(ImportField field) {
    constexpr std::array<std::string_view, import_field_count> keys = {record_key::firma,   record_key::name,
                                                                       record_key::strasse, record_key::plzort,
                                                                       record_key::email,   record_key::anzahl};
    return keys[static_cast<std::size_t>(field)];
}

struct ImportedAddress {
    std::string firma, name, strasse, plzort, email, anzahl;
    // Which of several addresses of a row it is ("geschäftlich", "privat");
    // "" when the file names one address only.
    std::string address_from;
    bool postcode_mended = false;  // the postcode got its leading zero back

    std::string& operator[](ImportField field) { return this->*member(field); }
    const std::string& operator[](ImportField field) const { return this->*member(field); }
    bool operator==(const ImportedAddress&) const = default;

private:
    static std::string ImportedAddress::*member(ImportField field) {
        switch (field) {
            case ImportField::firma:
                return &ImportedAddress::firma;
            case ImportField::name:
                return &ImportedAddress::name;
            case ImportField::strasse:
                return &ImportedAddress::strasse;
            case ImportField::plzort:
                return &ImportedAddress::plzort;
            case ImportField::email:
                return &ImportedAddress::email;
            case ImportField::anzahl:
                break;
        }
        return &ImportedAddress::anzahl;
    }
};

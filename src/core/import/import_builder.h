#pragma once
// Turning imported addresses into records for the address file: the same
// records "Insert" makes, skipping those without a name, those without a
// postal address and those the list already has.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "import/imported_address.h"
#include "record/address_record.h"

struct ImportOptions {
    // "Auch Einträge ohne Anschrift importieren": a name without street and
    // postcode/town comes in, not active, instead of being skipped.
    bool include_without_address = false;
};

// What becomes of one address of the file.
enum class ImportTreatment {
    imported,
    imported_inactive,  // without address, imported as the user asked, not active
    already_present,
    without_name,     // neither name nor company
    without_address,  // neither street nor postcode/town
};

struct ImportResult {
    AddressList records;                      // the new addresses in file order, without record_id
    std::vector<ImportTreatment> treatments;  // one for each address given, in their order
    std::size_t already_present = 0;
    std::size_t without_name = 0;
    std::size_t without_address = 0;  // skipped
    std::size_t inactive = 0;         // imported without address

    std::size_t imported() const { return records.size(); }
};

// Each address cleaned (field_text.h) and built with the keys `aktiv`,
// `firma`, `name`, `strasse`, `plzort`, `email`, `anzahl` in this order;
// `aktiv` is "x", but "" for an address without street and postcode/town
// imported through `options`; the count is "1" unless the file's count is a
// whole number (parse_count), which is then written in plain decimal ("007"
// gives "7"). An address with neither name nor company is skipped as
// without name; one with a name but neither street nor postcode/town as
// without address (unless `options` take it in); one whose company, name,
// street and postcode/town equal, case ignored (lower_key) and a German
// postcode of four digits read with its leading zero, those of an address
// in `existing` or of an earlier one in `candidates` is skipped as already
// present. Throws ImportError when no address has a name or a company.
ImportResult build_import(std::span<const ImportedAddress> candidates, const AddressList& existing,
                          ImportOptions options = {});

// Throws the ImportError of build_import when there is no address, or none
// with a name or a company.
void require_a_name(std::span<const ImportedAddress> candidates);

// "N Adressen importiert, M schon vorhanden, K ohne Namen übersprungen,
// J ohne Anschrift übersprungen"; with the addresses taken in without
// address, "(davon J ohne Anschrift, nicht aktiv)" after the first part.
std::string import_message(const ImportResult& result);

// The preview's heading: "57 werden importiert, 8 sind schon vorhanden,
// 3 ohne Namen oder Anschrift".
std::string preview_heading(const ImportResult& result);

// How the preview marks an address: "schon vorhanden", "ohne Namen",
// "ohne Anschrift", "ohne Anschrift, nicht aktiv"; "" for one imported.
std::string_view treatment_note(ImportTreatment treatment);

#pragma once
// Turning imported addresses into records for the address file: the same
// records "Insert" makes, skipping those without a name and those the list
// already has.

#include <cstddef>
#include <span>
#include <string>

#include "import/imported_address.h"
#include "record/address_record.h"

struct ImportResult {
    AddressList records;  // the new addresses in file order, without record_id
    std::size_t already_present = 0;
    std::size_t without_name = 0;

    std::size_t imported() const { return records.size(); }
};

// Each address cleaned (field_text.h) and built with the keys `aktiv` "x",
// `firma`, `name`, `strasse`, `plzort`, `email`, `anzahl` in this order; the
// count is "1" unless the file's count is a whole number (parse_count), which
// is then written in plain decimal ("007" gives "7"). An address with neither
// name nor company is skipped as without name; one whose company, name, street
// and postcode/town equal, case ignored (lower_key), those of an address in
// `existing` or of an earlier one in `candidates` is skipped as already present.
// Throws ImportError when no address has a name or a company.
ImportResult build_import(std::span<const ImportedAddress> candidates, const AddressList& existing);

// "N Adressen importiert, M schon vorhanden, K ohne Namen übersprungen"
std::string import_message(const ImportResult& result);

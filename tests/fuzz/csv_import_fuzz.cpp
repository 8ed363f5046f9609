// The CSV reader on any bytes: it reads them or says why (ImportError),
// keeps at most max_import_columns columns, and gives addresses whose texts
// are UTF-8, through the suggested mapping and with the address columns
// chosen by hand.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "import/csv_import.h"
#include "import_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CsvImport csv;
    try {
        csv = read_csv(bytes);
    } catch (const ImportError&) {
        return 0;
    }
    const CsvTable& table = csv.table;
    if (table.column_count() > max_import_columns) import_fuzz_fail("too many columns kept", "");
    if (table.column_count() > table.columns_in_file()) import_fuzz_fail("more columns kept than read", "");
    for (std::size_t row = 0; row < table.row_count(); ++row) {
        if (table.cells_in_row(row) > table.column_count()) import_fuzz_fail("a row wider than the table", "");
        for (std::size_t column = 0; column < table.cells_in_row(row); ++column) {
            require_utf8(table.cell(row, column), "a cell is no UTF-8");
        }
    }
    check_addresses(addresses_from_csv(csv));
    // The street by hand from each address's first column: the rest follows it.
    for (const AddressGroup& group : csv.address_groups) {
        if (!group.street) continue;
        csv.mapping[ImportField::strasse] = {group.street, std::nullopt};
        check_addresses(addresses_from_csv(csv));
        break;
    }
    return 0;
}

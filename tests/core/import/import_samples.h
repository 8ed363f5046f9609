/*
 * Converts between plain test data and the import's own types. Tests build an expected address
 * with imported(), and go from rows to a CsvTable and back with table_of() and rows_of(), so whole
 * tables can be compared as nested vectors.
 */
#pragma once
// Building blocks of the import tests: an address as a file gives it, and a
// table of rows as the CSV reader keeps them.

#include <ostream>
#include <string>
#include <vector>

#include "import/csv_table.h"
#include "import/imported_address.h"

using Rows = std::vector<std::vector<std::string>>;

inline ImportedAddress imported(std::string firma, std::string name, std::string strasse = "", std::string plzort = "",
                                std::string email = "", std::string anzahl = "") {
    ImportedAddress address;
    address.firma = std::move(firma);
    address.name = std::move(name);
    address.strasse = std::move(strasse);
    address.plzort = std::move(plzort);
    address.email = std::move(email);
    address.anzahl = std::move(anzahl);
    return address;
}

// GoogleTest picks this up for failed comparisons; it also shows address_from and the mended mark,
// which imported() leaves at their defaults.
inline void PrintTo(const ImportedAddress& a, std::ostream* os) {
    *os << "{" << a.firma << " | " << a.name << " | " << a.strasse << " | " << a.plzort << " | " << a.email << " | "
        << a.anzahl << " | from " << a.address_from << (a.postcode_mended ? " | mended" : "") << "}";
}

// Cells collect until end_row() closes them into a row.
inline CsvTable table_of(const Rows& rows) {
    CsvTable table;
    for (const auto& row : rows) {
        for (const auto& cell : row) table.add_cell(cell);
        table.end_row();
    }
    return table;
}

inline Rows rows_of(const CsvTable& table) {
    Rows rows;
    for (std::size_t r = 0; r < table.row_count(); ++r) rows.push_back(table.row_texts(r));
    return rows;
}

#pragma once
// Addresses from a CSV file as spreadsheets and mail programs write them.
// Reading gives the whole table as text, whether its first row is a header,
// the addresses its header names (one file may hold a business, a private
// and another address per row) and a suggested mapping from fields to
// columns; the preview lets the user change both before the addresses are
// built from them.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/csv_header_names.h"
#include "import/csv_parser.h"
#include "import/csv_table.h"
#include "import/imported_address.h"

// The columns one field is taken from: none, one, or two whose texts are
// joined with a blank ("Vorname" and "Nachname", "PLZ" and "Ort"); or, for
// Strasse and Plz/Ort, "automatisch": each row's address from the columns of
// the first of the file's addresses that the row fills (address_groups).
struct FieldColumns {
    std::optional<std::size_t> first{};
    std::optional<std::size_t> second{};
    bool automatic = false;

    bool operator==(const FieldColumns&) const = default;
};

class ColumnMapping {
public:
    FieldColumns& operator[](ImportField field) { return columns_[static_cast<std::size_t>(field)]; }
    const FieldColumns& operator[](ImportField field) const { return columns_[static_cast<std::size_t>(field)]; }
    bool operator==(const ColumnMapping&) const = default;

private:
    std::array<FieldColumns, import_field_count> columns_{};
};

// The columns of one of the addresses a header names: its street, postcode,
// town and the rest, each the first such column that holds text in some row.
struct AddressGroup {
    AddressKind kind = AddressKind::plain;
    int number = 0;
    std::optional<std::size_t> street, house_number, po_box, postcode, town, postcode_town, country;
    std::vector<std::size_t> extras;  // in the order of the columns

    // How the preview names it: "geschäftlich", "privat", "weitere",
    // "Adresse 2"; "" for the one without a name.
    std::string label() const;
    bool has_column(std::size_t column) const;
};

struct CsvImport {
    char separator = ';';
    CsvTable table;  // every row of the file, a header row included
    bool has_header = false;
    // The addresses the header names, in the order a row takes them; none
    // without a header.
    std::vector<AddressGroup> address_groups;
    ColumnMapping mapping;

    std::size_t data_row_count() const { return table.row_count() - (has_header && table.row_count() > 0 ? 1 : 0); }
};

// Decodes the file (text_decoding.h), finds the separator (";", "," or tab;
// a first line "sep=X" as spreadsheets write it names it), reads the rows,
// recognises a header row, its addresses, and suggests a mapping.
// Throws ImportError when the file is binary, has an unclosed quotation mark,
// holds no row but a header, or would take more memory than
// max_import_table_memory.
CsvImport read_csv(std::string_view bytes);

// A first row is a header when one of its cells is a known heading
// (csv_header_names.h).
bool is_header_row(const CsvTable& table);

// The addresses a header row names: for each kind of address (and each
// number), the first column of each part that holds text in some data row,
// else the first one.
std::vector<AddressGroup> find_address_groups(const CsvTable& table);

// With a header: each field from the columns its headings name; where several
// columns name one field, the first that holds text in some data row wins.
// "Name" beside "Vorname" but no "Nachname" is taken as the last name. A
// whole name ("Name", "Full Name") is preferred to first and last name as
// long as it holds text. Strasse and Plz/Ort are "automatisch" when the
// header names an address. Without a header: the columns in the table's
// order, Firma, Name, Strasse, Plz/Ort, E-Mail, Anzahl, as far as the rows
// have columns.
ColumnMapping suggest_mapping(const CsvTable& table, bool has_header, const std::vector<AddressGroup>& address_groups);

// One address per data row, its fields taken through `csv.mapping`. A column
// that a row does not have reads as "". Strasse and Plz/Ort "automatisch"
// come from the first of the address groups in which the row has a street
// or a postcode or town, or, when the other of the two is chosen by hand
// from a column of an address group, from that group: street, postcode and
// town of one address always come from one group. A German postcode of
// four digits gets its leading zero back, and an address abroad its country
// (compose_address).
std::vector<ImportedAddress> addresses_from_csv(const CsvImport& csv);

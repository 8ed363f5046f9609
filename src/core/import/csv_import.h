#pragma once
// Addresses from a CSV file as spreadsheets and mail programs write them.
// Reading gives the whole table as text, whether its first row is a header
// and a suggested mapping from fields to columns; the preview lets the user
// change both before the addresses are built from them.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/imported_address.h"

using CsvRow = std::vector<std::string>;
using CsvRows = std::vector<CsvRow>;

// The columns one field is taken from: none, one, or two whose texts are
// joined with a blank ("Vorname" and "Nachname", "PLZ" and "Ort").
struct FieldColumns {
    std::optional<std::size_t> first{};
    std::optional<std::size_t> second{};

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

struct CsvImport {
    char separator = ';';
    CsvRows rows;  // every row of the file, a header row included; rows of blank fields are left out
    bool has_header = false;
    ColumnMapping mapping;

    std::size_t column_count() const;  // of the longest row
    std::size_t data_row_count() const { return rows.size() - (has_header && !rows.empty() ? 1 : 0); }
};

// Decodes the file (text_decoding.h), finds the separator (";", "," or tab;
// a first line "sep=X" as spreadsheets write it names it), reads the rows
// with quoted fields (line breaks and doubled quotation marks inside; line
// breaks come back as "\n"), recognises a header row and suggests a mapping.
// Throws ImportError when the file is binary, has an unclosed quotation mark,
// or holds no row but a header.
CsvImport read_csv(std::string_view bytes);

// The rows of `text` split at `separator`. Throws ImportError naming the line
// where a quoted field begins that the text never closes.
CsvRows parse_csv(std::string_view text, char separator);

// The separator that splits `text` into the most even table: one that gives
// rows of more than one field before one that does not, then one that leaves
// no quotation mark open, then the one whose rows most often have the same
// number of fields, then the one whose first row has more known headings,
// then more fields, then ";" before "," before tab. Empty lines do not count;
// only the first 200 rows are looked at.
char detect_separator(std::string_view text);

// A first row is a header when one of its cells is a known heading
// (csv_header_names.h).
bool is_header_row(const CsvRow& row);

// With a header: each field from the columns its headings name; where several
// columns name one field, the first that holds text in some data row wins.
// "Name" beside "Vorname" but no "Nachname" is taken as the last name. A
// whole name ("Name", "Full Name") is preferred to first and last name, and
// "PLZ/Ort" in one column to "PLZ" and "Ort", as long as it holds text.
// Without a header: the columns in the table's order, Firma, Name, Strasse,
// Plz/Ort, E-Mail, Anzahl, as far as the rows have columns.
ColumnMapping suggest_mapping(const CsvRows& rows, bool has_header);

// One address per data row, its fields taken through `table.mapping`. A column
// that a row does not have reads as "". Nothing is trimmed or checked here.
std::vector<ImportedAddress> addresses_from_csv(const CsvImport& table);

#pragma once
// Reading CSV text as spreadsheets and mail programs write it: fields split
// at a separator, quoted fields with separators, line breaks and doubled
// quotation marks inside, rows ending in LF, CR LF or CR. Every step takes
// time in proportion to the text.

#include <string_view>

#include "import/csv_table.h"

// The rows of `text` split at `separator`; line breaks inside quoted fields
// come back as "\n". Rows of blank fields are left out. Throws ImportError
// naming the line where a quoted field begins that the text never closes.
CsvTable parse_csv(std::string_view text, char separator);

// The separator (";", "," or tab) that splits `text` into the most even
// table: one that gives rows of more than one field before one that does
// not, then one that leaves no quotation mark open, then the one whose rows
// most often have the same number of fields, then the one whose first row
// has more known headings, then more fields, then ";" before "," before
// tab. Empty lines do not count; only the first 200 rows are looked at.
char detect_separator(std::string_view text);

#pragma once
// A file to import as read, before the user has looked at it: a CSV table,
// whose mapping the preview may still change, or the addresses of vCards.

#include <filesystem>
#include <string>
#include <vector>

#include "import/csv_import.h"
#include "import/import_error.h"
#include "import/import_file.h"
#include "import/imported_address.h"
#include "import/vcard_import.h"

struct ImportSource {
    ImportFormat format = ImportFormat::csv;
    CsvImport table;  // a CSV file
    VcardFile cards;  // a vCard file

    // The addresses to import: the table's rows through its mapping, or the cards.
    std::vector<ImportedAddress> addresses() const;
    // What the preview says of the file beyond its addresses: the cards
    // read and skipped, the columns left out of a very wide table; "" when
    // there is nothing to say.
    std::string note() const;
};

// Reads the file and tells its kind by its content. Throws ImportError
// saying why when the file cannot be read, holds no rows, needs more memory
// than there is, or none of its addresses (with the suggested mapping) has
// a name or a company.
ImportSource read_import_source(const std::filesystem::path& path);

// The ImportError for an import that ran out of memory.
ImportError out_of_memory_error();

#pragma once
// A file to import as read, before the user has looked at it: a CSV table,
// whose mapping the preview may still change, or the addresses of vCards.

#include <filesystem>
#include <vector>

#include "import/csv_import.h"
#include "import/import_file.h"
#include "import/imported_address.h"

struct ImportSource {
    ImportFormat format = ImportFormat::csv;
    CsvImport table;                     // a CSV file
    std::vector<ImportedAddress> cards;  // a vCard file

    // The addresses to import: the table's rows through its mapping, or the cards.
    std::vector<ImportedAddress> addresses() const;
};

// Reads the file and tells its kind by its content. Throws ImportError
// saying why when the file cannot be read, holds no rows, or none of its
// addresses (with the suggested mapping) has a name or a company.
ImportSource read_import_source(const std::filesystem::path& path);

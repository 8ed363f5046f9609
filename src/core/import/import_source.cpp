/*
 * Reads a file into either a CSV table or a set of cards, and hands out its addresses the same way
 * for both. The format chosen on reading decides which of the two members is filled and later
 * consulted.
 */
#include "import/import_source.h"

#include <new>

#include "import/import_builder.h"
#include "import/import_error.h"

std::vector<ImportedAddress> ImportSource::addresses() const {
    // The CSV addresses are worked out anew at each call, so a mapping changed in the preview
    // takes effect at the next one.
    return format == ImportFormat::vcard ? cards.addresses : addresses_from_csv(table);
}

std::string ImportSource::note() const {
    if (format == ImportFormat::vcard) return cards.summary();
    if (table.table.columns_in_file() > max_import_columns) {
        return "Die Datei hat " + std::to_string(table.table.columns_in_file()) +
               " Spalten; angeboten werden die ersten " + std::to_string(max_import_columns) +
               ", weitere Spalten werden nicht importiert.";
    }
    return "";
}

ImportError out_of_memory_error() {
    return ImportError(
        "Für den Import dieser Datei reicht der Arbeitsspeicher nicht. Teile die Datei auf oder schließe "
        "andere Programme.");
}

ImportSource read_import_source(const std::filesystem::path& path) {
    try {
        const std::string bytes = read_import_file(path);
        ImportSource source;
        source.format = detect_import_format(bytes);
        if (source.format == ImportFormat::vcard) {
            source.cards = read_vcards(bytes);
        } else {
            source.table = read_csv(bytes);
        }
        // A file of no usable address is said so before any preview.
        require_a_name(source.addresses());
        return source;
    } catch (const std::bad_alloc&) {
        // Memory may run out while reading, parsing or listing addresses; callers then see an
        // ImportError, as for an unreadable file.
        throw out_of_memory_error();
    }
}

#include "import/import_source.h"

#include "import/import_builder.h"
#include "import/vcard_import.h"

std::vector<ImportedAddress> ImportSource::addresses() const {
    return format == ImportFormat::vcard ? cards : addresses_from_csv(table);
}

ImportSource read_import_source(const std::filesystem::path& path) {
    const std::string bytes = read_import_file(path);
    ImportSource source;
    source.format = detect_import_format(bytes);
    if (source.format == ImportFormat::vcard) {
        source.cards = read_vcards(bytes);
    } else {
        source.table = read_csv(bytes);
    }
    // A file of no usable address is said so before any preview.
    build_import(source.addresses(), {});
    return source;
}

// The main window's import command.
#include <memory>

#include "application.h"
#include "import/import_builder.h"
#include "import/import_error.h"
#include "import/import_source.h"
#include "import_dialog.h"

// Leads an import from the file chooser to the rewritten address file. An empty file name ends it
// here, and an ImportError ends it in open_import_dialog() with a message. Otherwise the dialog
// receives the source that was read and the snapshot's list, and hands the addresses back to
// import_records() through its callback.
void Application::import_addresses() {
    const std::string file = choose_import_file();
    if (!file.empty()) open_import_dialog(file);
}

std::string Application::choose_import_file() {
    // File names on Linux tell case apart, and so does the chooser's filter.
    return prompts_->choose_open_file(
        ".", "Adressen importieren",
        {{"Adressen", {".csv", ".CSV", ".txt", ".TXT", ".vcf", ".VCF"}}, {"Alle Dateien", {"*"}}});
}

ImportDialog* Application::open_import_dialog(const std::string& file) {
    ImportSource source;
    try {
        source = read_import_source(file);
    } catch (const ImportError& error) {
        prompts_->show_error(std::string(import_error_title), error.what(), ".");
        return nullptr;
    }
    // The cast holds because the window passed in is an ImportDialog; a null from open_dialog()
    // stays null.
    return static_cast<ImportDialog*>(open_dialog(
        std::make_unique<ImportDialog>(*this, *root, std::move(source), book_->snapshot().list,
                                       [this](const std::vector<ImportedAddress>& addresses, ImportOptions options) {
                                           return import_records(addresses, options);
                                       })));
}

std::string Application::import_records(const std::vector<ImportedAddress>& addresses, ImportOptions options) {
    // Filled inside the callback but returned only when the model reports a write, so a refused
    // write gives an empty string.
    std::string message;
    // Built against the file: the duplicates are those of the file, whatever the table shows.
    const bool written = book_->import_records([&](const AddressList& in_file) {
        ImportResult result = build_import(addresses, in_file, options);
        // Must come before the records are moved out of `result`.
        message = import_message(result);
        return std::move(result.records);
    });
    show_snapshot();
    return written ? message : std::string();
}

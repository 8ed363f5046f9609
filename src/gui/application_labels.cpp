// The main window's commands that make labels of the addresses: "Export
// CSV", "Etiketten drucken…" and "Frankierliste exportieren…".
#include <cerrno>
#include <cstring>
#include <iostream>

#include "application.h"
#include "export/label_export.h"
#include "franking_dialog.h"
#include "print_dialog.h"

std::optional<CountSum> Application::labels_may_be_made() {
    try {
        const CountSum labels = book_->count_labels();
        const std::optional<std::string> question = many_labels_question(labels);
        if (question && !prompts_->ask_yes_no(many_labels_title, *question, ".")) return std::nullopt;
        return labels;
    } catch (const InvalidCountError& error) {
        prompts_->show_error(
            "Ungültige Anzahl",
            std::string(error.what()) + "\n\nEs wurden keine Etiketten exportiert. Bitte korrigiere die Anzahl.", ".");
        return std::nullopt;
    }
}

void Application::export_csv() {
    const std::optional<CountSum> labels = labels_may_be_made();
    if (!labels) return;
    try {
        // The counts are checked: the export goes over the list only to write.
        export_labels(book_->records_in_table_order(), *labels, *config, csv_file);
    } catch (const FileError& error) {
        std::cerr << program_name << ": Export CSV: " << error.what() << std::endl;
        std::string message = "Could not write file " + csv_file;
        // A missing directory is the common case and needs no further words.
        if (error.error_number() != ENOENT) message += "\n" + std::string(std::strerror(error.error_number()));
        prompts_->show_error("Unexpected error", message, ".");
    }
}

void Application::print_labels() {
    if (!labels_may_be_made()) return;
    AddressesToPrint addresses{book_->snapshot().list, book_->on_screen(table->selected_records())};
    open_dialog(std::make_unique<PrintDialog>(*this, *root, *config, std::move(addresses), csv_path));
}

FrankingDialog* Application::export_franking_list() {
    return static_cast<FrankingDialog*>(open_dialog(std::make_unique<FrankingDialog>(
        *this, *root, *config, book_->on_screen(table->selected_records()), book_->snapshot().list, csv_path)));
}

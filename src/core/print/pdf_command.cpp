/*
 * Runs the commands that need no window: one writes the labels as a PDF, the other lists the
 * sheets. write_pdf() does the work in a fixed order, from the settings through the addresses, the
 * label count and the sheet to the PDF, and throws when a step fails. write_pdf_command() turns
 * what was thrown into one message and status 1. Both commands build their catalog with
 * program_sheet_catalog(), so they know the same sheets.
 */
#include "print/pdf_command.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "export/label_export.h"
#include "print/label_printout.h"
#include "print/print_settings.h"
#include "print/sheet_catalog.h"
#include "record/record_order.h"
#include "settings/config.h"
#include "settings/user_messages.h"
#include "store/connector.h"

namespace {

// Thrown for what ends the command with status 1; the text is the message.
struct CommandFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The settings file as Config would find it, without creating its directory.
std::string settings_file_path() {
    const char* home = std::getenv("HOME");
    // Tested before use because a path cannot be built from a null pointer.
    if (!home) throw CommandFailed("Die Umgebungsvariable HOME ist nicht gesetzt.");
    return (std::filesystem::path(home) / ".config" / settings_directory_name / settings_file_name).string();
}

// The result refers to a sheet inside `catalog`, which must outlive it. A sheet named in the
// request must be found or the command ends; a saved one that is gone only causes a note and the
// default sheet is used.
const LabelSheet& sheet_for(const PdfRequest& request, const SheetCatalog& catalog, Config& config,
                            std::ostream& errors, const std::string& program_name) {
    if (request.sheet_name) {
        const SheetCatalog::Lookup found = catalog.look_up(*request.sheet_name);
        if (found.sheet) return *found.sheet;
        throw CommandFailed(found.error);
    }
    const std::string saved = read_print_settings(config).sheet_name;
    const SheetChoice choice = choose_sheet(catalog, saved);
    if (choice.fell_back) {
        errors << program_name << ": Den gespeicherten Etikettenbogen \"" << saved
               << "\" gibt es nicht mehr; es gilt \"" << choice.sheet->name << "\"." << std::endl;
    }
    return *choice.sheet;
}

void write_pdf(const PdfRequest& request, std::ostream& errors, const std::string& program_name) {
    const std::string settings = settings_file_path();
    std::error_code error;
    // Comes before Config is constructed, so a missing file ends the command first. With the
    // error_code, a path that cannot be examined counts as missing too instead of throwing.
    if (!std::filesystem::is_regular_file(settings, error)) {
        throw CommandFailed("Die Einstellungen " + settings +
                            " fehlen. Bitte das Programm einmal ohne Argumente starten und die Einstellungen "
                            "speichern.");
    }
    Config config;
    if (config.get("json", "path").empty() || config.get("csv", "path").empty()) {
        throw CommandFailed("Konnte benötigte Parameter in config.ini nicht finden");
    }
    JSONConnector connector(config);
    // Sorted before the labels are collected, so that they come in the order of the table after
    // start.
    const LabelList labels = collect_labels(addresses_in_start_order(connector.get_all()));
    // Nobody can be asked here, so a larger number ends the command; exactly labels_without_asking
    // still goes through.
    if (labels.total > labels_without_asking) {
        throw CommandFailed("Es wären " + decimal_text(labels.total) + " Etiketten, mehr als " +
                            decimal_text(labels_without_asking) + ". Es wurde nichts geschrieben.");
    }
    const SheetCatalog catalog = program_sheet_catalog(errors, program_name);
    LabelPrintOptions options;
    // Points into the local catalog, which therefore has to live until the PDF is written.
    options.sheet = &sheet_for(request, catalog, config, errors, program_name);
    options.start_position = request.start_position;
    options.print_sender = request.print_sender;
    options.sender = read_sender_lines(config);
    // The last step, so any failure above leaves the PDF file untouched.
    write_labels_pdf(labels, options, request.pdf_file);
}

}  // namespace

SheetCatalog program_sheet_catalog(std::ostream& notes, const std::string& program_name) {
    // The catalog's notes are collected first and then passed on line by line, because each line
    // needs the program's name in front, not just the first.
    std::ostringstream heard;
    SheetCatalog catalog(glabels_template_directory, user_template_directories(), &heard);
    std::istringstream lines(heard.str());
    for (std::string line; std::getline(lines, line);) notes << program_name << ": " << line << "\n";
    return catalog;
}

int list_sheets_command(std::ostream& out, std::ostream& errors, const std::string& program_name) {
    // Notes about templates go to `errors`, which keeps `out` to one line per sheet.
    const SheetCatalog catalog = program_sheet_catalog(errors, program_name);
    for (const LabelSheet& sheet : catalog.sheets()) out << sheet_list_line(sheet) << "\n";
    out.flush();
    return 0;
}

// Works on its own copy, so the order of the caller's list does not change.
AddressList addresses_in_start_order(AddressList addresses) {
    sort_records_by_keys(addresses, start_order_keys);
    return addresses;
}

// Handlers are tried from top to bottom. The one for std::exception must stay last, or it would
// also take CommandFailed and PrintError, whose texts are already meant for the user.
int write_pdf_command(const PdfRequest& request, std::ostream& errors, const std::string& program_name) {
    try {
        write_pdf(request, errors, program_name);
        return 0;
    } catch (const CommandFailed& failure) {
        errors << program_name << ": " << failure.what() << std::endl;
    } catch (const PrintError& failure) {
        errors << program_name << ": " << failure.what() << std::endl;
    } catch (const InvalidCountError& failure) {
        errors << program_name << ": " << failure.what() << ". Es wurde nichts geschrieben." << std::endl;
    } catch (const std::exception& failure) {
        errors << program_name << ": " << user_message(failure) << std::endl;
    }
    return 1;
}

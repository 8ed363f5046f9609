#include "print_dialog.h"

#include <algorithm>
#include <charconv>

#include "message_boxes.h"
#include "print/print_settings.h"
#include "print_preview.h"
#include "screen_fit.h"
#include "settings/config.h"
#include "settings/user_messages.h"
#include "system/disk.h"

namespace {

// The preview's room: an A4 page at about a third of its size.
constexpr int preview_width = 270;
constexpr int preview_height = 382;

constexpr const char* no_printer = "Kein Drucker eingerichtet";
constexpr const char* dialog_title = "Etiketten drucken";

std::optional<int> start_number(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

}  // namespace

const SheetCatalog& print_sheet_catalog() {
    static const SheetCatalog catalog;
    return catalog;
}

PrintDialog::PrintDialog(DialogOwner& parent, tk::Interp& root, Config& config, LabelList labels,
                         std::string export_directory)
    : Window(parent, root),
      config(config),
      labels(std::move(labels)),
      export_directory(std::move(export_directory)),
      search(root),
      start(root, "1"),
      count_text(root),
      note(root),
      status(root),
      printer_name(root),
      print_sender(root, true) {
    refreshes_table_on_close = false;
    try {
        root.call("wm", "title", top, dialog_title);
        sender = read_sender_lines(config);
        const PrintSettings saved = read_print_settings(config);
        const SheetChoice choice = ::choose_sheet(print_sheet_catalog(), saved.sheet_name);
        if (choice.fell_back) {
            note.set("Den gespeicherten Bogen \"" + saved.sheet_name + "\" gibt es nicht mehr; gewählt ist \"" +
                     choice.sheet->name + "\".");
        }
        print_sender.set(saved.print_sender);
        image_ = root.unique_name("preview");
        root.call("image", "create", "photo", image_);
        build_layout();
        find_printers();
        choose_sheet(*choice.sheet);
        place();
    } catch (...) {
        destroy_toplevel();
        throw;
    }
}

PrintDialog::~PrintDialog() {
    destroy_toplevel();
    try {
        if (!image_.empty()) root.call("image", "delete", image_);
    } catch (const std::exception&) {
    }
}

void PrintDialog::build_layout() {
    const std::string left = top + ".left";
    root.call("frame", left);
    root.call("grid", left, "-row", 0, "-column", 0, "-sticky", "nsew", "-padx", 10, "-pady", 10);
    root.call("label", left + ".search_label", "-text", "Etikettenbogen (Name oder Nummer eingeben)");
    root.call("grid", left + ".search_label", "-row", 0, "-column", 0, "-columnspan", 2, "-sticky", "w");
    root.call("entry", search_entry(), "-width", 36, "-textvariable", search.name());
    root.call("grid", search_entry(), "-row", 1, "-column", 0, "-columnspan", 2, "-sticky", "ew");
    root.call("listbox", sheet_list(), "-height", 10, "-width", 36, "-exportselection", 0, "-yscrollcommand",
              tk::list({left + ".scroll", "set"}));
    root.call("scrollbar", left + ".scroll", "-command", tk::list({sheet_list(), "yview"}));
    root.call("grid", sheet_list(), "-row", 2, "-column", 0, "-sticky", "nsew");
    root.call("grid", left + ".scroll", "-row", 2, "-column", 1, "-sticky", "ns");
    root.call("label", left + ".chosen", "-justify", "left", "-anchor", "w", "-wraplength", 300);
    root.call("grid", left + ".chosen", "-row", 3, "-column", 0, "-columnspan", 2, "-sticky", "ew", "-pady", 4);
    root.call("label", note_label(), "-textvariable", note.name(), "-foreground", "firebrick", "-justify", "left",
              "-anchor", "w", "-wraplength", 300);
    root.call("grid", note_label(), "-row", 4, "-column", 0, "-columnspan", 2, "-sticky", "ew");

    const std::string options = left + ".options";
    root.call("frame", options);
    root.call("grid", options, "-row", 5, "-column", 0, "-columnspan", 2, "-sticky", "w", "-pady", 8);
    root.call("label", options + ".start_label", "-text", "Startposition");
    root.call("spinbox", start_entry(), "-from", 1, "-to", 1, "-width", 5, "-textvariable", start.name());
    root.call("checkbutton", sender_check(), "-text", "Absender drucken", "-variable", print_sender.name(), "-command",
              command("Absender drucken", [this](tk::Args) { update_preview(); }));
    root.call("grid", options + ".start_label", start_entry(), sender_check(), "-sticky", "w", "-padx", 4);

    root.call("label", preview_label(), "-image", image_, "-borderwidth", 1, "-relief", "sunken");
    root.call("grid", preview_label(), "-row", 0, "-column", 1, "-padx", 10, "-pady", 10);
    root.call("label", count_label(), "-textvariable", count_text.name());
    root.call("grid", count_label(), "-row", 1, "-column", 1);

    const std::string output = top + ".output";
    root.call("frame", output);
    root.call("grid", output, "-row", 2, "-column", 0, "-columnspan", 2, "-sticky", "ew", "-padx", 10, "-pady", 6);
    root.call("button", save_button(), "-text", "Als PDF speichern…", "-command",
              command("Als PDF speichern", [this](tk::Args) { save_pdf(); }));
    root.call("label", output + ".printer_label", "-text", "Drucker");
    root.call("ttk::combobox", printer_choice(), "-state", "readonly", "-width", 28, "-textvariable",
              printer_name.name());
    root.call("button", print_button(), "-text", "Drucken", "-command",
              command("Drucken", [this](tk::Args) { print(); }));
    root.call("button", close_button(), "-text", "Schließen", "-command",
              command("Schließen", [this](tk::Args) { close_window(); }));
    root.call("pack", save_button(), "-side", "left");
    root.call("pack", close_button(), "-side", "right");
    root.call("pack", print_button(), "-side", "right", "-padx", tk::list({4, 12}));
    root.call("pack", printer_choice(), "-side", "right");
    root.call("pack", output + ".printer_label", "-side", "right", "-padx", 4);
    root.call("label", status_label(), "-textvariable", status.name(), "-anchor", "w", "-justify", "left",
              "-wraplength", 620);
    root.call("grid", status_label(), "-row", 3, "-column", 0, "-columnspan", 2, "-sticky", "ew", "-padx", 10, "-pady",
              tk::list({0, 8}));

    // Typing narrows the list; Return takes its first sheet, Down goes into it.
    root.call("trace", "add", "variable", search.name(), "write",
              command("Etikettenbogen suchen", [this](tk::Args) { fill_sheet_list(); }));
    root.call("bind", search_entry(), "<Return>", command("Etikettenbogen wählen", [this](tk::Args) {
                  if (!listed.empty()) choose_sheet(*listed.front());
              }));
    root.call("bind", search_entry(), "<Down>", tk::list({"focus", sheet_list()}));
    root.call("bind", sheet_list(), "<<ListboxSelect>>",
              command("Etikettenbogen wählen", [this](tk::Args) { pick_listed_sheet(); }));
    root.call("trace", "add", "variable", start.name(), "write",
              command("Startposition", [this](tk::Args) { update_preview(); }));
    fill_sheet_list();
}

void PrintDialog::fill_sheet_list() {
    listed = print_sheet_catalog().search(search.get());
    std::vector<tk::Obj> items;
    items.reserve(listed.size());
    for (const LabelSheet* sheet : listed) items.emplace_back(sheet->name);
    root.call(sheet_list(), "delete", 0, "end");
    if (!items.empty()) {
        std::vector<tk::Obj> words{tk::Obj(sheet_list()), tk::Obj("insert"), tk::Obj("end")};
        words.insert(words.end(), items.begin(), items.end());
        root.eval(words);
    }
    const auto at = std::find(listed.begin(), listed.end(), sheet_);
    if (at != listed.end()) {
        const long index = at - listed.begin();
        root.call(sheet_list(), "selection", "set", index);
        root.call(sheet_list(), "see", index);
    }
}

void PrintDialog::pick_listed_sheet() {
    const std::vector<tk::Obj> chosen = root.call(sheet_list(), "curselection").elements(root.get());
    if (chosen.empty()) return;
    const long long index = chosen.front().to_int(root.get());
    if (index >= 0 && static_cast<std::size_t>(index) < listed.size()) choose_sheet(*listed[index]);
}

void PrintDialog::choose_sheet(const LabelSheet& sheet) {
    sheet_ = &sheet;
    root.call(top + ".left.chosen", "configure", "-text", "Gewählt: " + sheet.name + "\n" + sheet.description);
    const int cells = static_cast<int>(sheet.cells.size());
    // Read before the spin box's new end, which would pull a larger start
    // down to the last cell instead of back to the first.
    const std::optional<int> position = start_number(start.get());
    root.call(start_entry(), "configure", "-to", cells);
    if (!position || *position < 1 || *position > cells) start.set("1");  // updates the preview
    fill_sheet_list();
    update_preview();
}

LabelPrintOptions PrintDialog::options() const {
    LabelPrintOptions chosen;
    chosen.sheet = sheet_;
    chosen.start_position = start_number(start.get()).value_or(0);
    chosen.print_sender = print_sender.get();
    chosen.sender = sender;
    return chosen;
}

void PrintDialog::update_preview() {
    if (!sheet_) return;  // still being built
    try {
        const LabelPrintOptions chosen = options();
        const PageCount count = count_pages(labels, chosen);
        count_text.set(decimal_text(count.labels) + " Etiketten auf " + decimal_text(count.pages) + " Seiten");
        status.set("");
        show_in_photo(root, image_, render_preview(labels, chosen, preview_width, preview_height));
    } catch (const PrintError& error) {
        // A start position being typed, or an address too long for the sheet.
        status.set(error.what());
    }
}

void PrintDialog::find_printers() {
    printers = list_printers();
    std::vector<tk::Obj> names;
    std::string chosen;  // the default printer, else the first
    for (const PrinterInfo& printer : printers) {
        names.emplace_back(printer.name);
        if (printer.is_default || chosen.empty()) chosen = printer.name;
    }
    for (const PrinterInfo& printer : printers) {
        if (printer.is_default) chosen = printer.name;
    }
    root.call(printer_choice(), "configure", "-values", tk::list(names));
    if (printers.empty()) {
        printer_name.set(no_printer);
        root.call(printer_choice(), "configure", "-state", "disabled");
        root.call(print_button(), "configure", "-state", "disabled");
    } else {
        printer_name.set(chosen);
    }
}

void PrintDialog::remember_choices() { write_print_settings(config, {sheet_->name, print_sender.get()}); }

void PrintDialog::save_pdf() {
    if (closing()) return;
    const std::string path =
        root.call("tk_getSaveFile", "-parent", top, "-title", "Als PDF speichern", "-initialdir",
                  export_directory.empty() ? "." : export_directory, "-initialfile", pdf_default_name,
                  "-defaultextension", ".pdf", "-filetypes", tk::list({tk::list({"PDF", ".pdf"})}))
            .str();
    if (path.empty()) return;
    try {
        write_labels_pdf(labels, options(), path);
    } catch (const PrintError& error) {
        show_error(root, dialog_title, std::string(error.what()) + "\n\nEs wurde nichts gespeichert.", top);
        return;
    } catch (const FileError& error) {
        show_error(root, dialog_title, user_message(error), top);
        return;
    }
    remember_choices();
    status.set("Gespeichert: " + path);
}

void PrintDialog::print() {
    if (closing() || printers.empty()) return;
    const std::string printer = printer_name.get();
    int job = 0;
    try {
        job = print_pdf(printer, labels_pdf(labels, options()), "Quendal Adress-Etiketten");
    } catch (const PrintError& error) {
        show_error(root, dialog_title, std::string(error.what()) + "\n\nEs wurde nichts gedruckt.", top);
        return;
    }
    remember_choices();
    status.set("Auftrag " + std::to_string(job) + " ist an den Drucker \"" + printer + "\" gegangen.");
}

// Right of and below the main window's corner, as large as its contents.
void PrintDialog::place() {
    const auto number = [this](const char* what, const std::string& path) {
        return static_cast<int>(root.call("winfo", what, path).to_int(root.get()));
    };
    root.call("update", "idletasks");
    place_on_screen(root, top,
                    {number("reqwidth", top), number("reqheight", top), number("x", ".") + 20, number("y", ".") + 20});
}

/*
 * Lets the user choose addresses, a format and a product, shows the franking list that results
 * together with its problems, and writes it on request. Each change of a choice runs
 * update_list(), which makes list_ anew from the addresses taken when the dialog was opened.
 * export_list() writes that same list_, so the files match the summary on screen. While a count is
 * invalid there is no list_, and while the choice gives no label there is nothing to write; the
 * export is disabled in both cases.
 */
#include "franking_dialog.h"

#include "screen_fit.h"
#include "settings/user_messages.h"
#include "system/disk.h"

namespace {

constexpr const char* dialog_title = "Frankierliste exportieren";

// At most this many of the problems are listed; the heading counts them all.
constexpr std::size_t listed_problems = 500;

std::string_view format_text(FrankingFormat format) {
    return format == FrankingFormat::dhl ? "DHL: Online-Frankierung (Pakete und Päckchen)"
                                         : "Deutsche Post: Internetmarke (Briefe mit Adresse)";
}

std::string product_text(const DhlProduct& product) {
    return std::string(product.label) + " (" + std::string(product.code) + ")";
}

// 1 gives "1 Sendung"; 0 and 2 give "0 Sendungen" and "2 Sendungen".
std::string labels_text(std::size_t n) { return std::to_string(n) + (n == 1 ? " Sendung" : " Sendungen"); }

}  // namespace

// records_ is only held, which keeps that address list alive for as long as the dialog. The sender
// is read once, so settings saved later do not reach an open dialog.
FrankingDialog::FrankingDialog(DialogOwner& parent, tk::Interp& root, Config& config, AddressesOnScreen screen,
                               std::shared_ptr<const AddressList> records, std::string export_directory)
    : Window(parent, root),
      screen_(std::move(screen)),
      records_(std::move(records)),
      export_directory_(std::move(export_directory)),
      choice_(root, 0),
      format_(root, 0) {
    refreshes_table_on_close = false;
    try {
        root.call("wm", "title", top, dialog_title);
        sender_ = read_sender_lines(config);
        // The selection, when there is one, is what the user most likely means.
        if (!screen_.selected.empty()) choice_.set(static_cast<long long>(AddressChoice::selected));
        // The order counts: update_list() needs sender_ and the start choice, and it configures
        // widgets that build_layout() creates.
        build_layout();
        update_list();
        place_below_main_window(root, top);
    } catch (...) {
        // The destructor does not run for a half-built dialog, so the window is destroyed here,
        // before the Tcl variables that its radio buttons show.
        destroy_toplevel();
        throw;
    }
}

// choice_ and format_ are destroyed after this body and before ~Window() runs; leaving the window
// to ~Window() would let the radio buttons outlive their variables.
FrankingDialog::~FrankingDialog() { destroy_toplevel(); }

std::string FrankingDialog::choice_button(AddressChoice choice) const {
    return top + ".choice.c" + std::to_string(static_cast<int>(choice));
}

std::string FrankingDialog::format_button(FrankingFormat format) const {
    return top + ".format.f" + std::to_string(static_cast<int>(format));
}

// Any value other than that of dhl counts as internetmarke, so the result is a valid format
// whatever the variable holds.
FrankingFormat FrankingDialog::format() const {
    return format_.get() == static_cast<long long>(FrankingFormat::dhl) ? FrankingFormat::dhl
                                                                        : FrankingFormat::internetmarke;
}

void FrankingDialog::build_layout() {
    // One Tcl command serves both groups of radio buttons and the product choice, as update_list()
    // reads all three afresh.
    const std::string update = command("Frankierliste", [this](tk::Args) { update_list(); });

    const std::string choice = top + ".choice";
    root.call("labelframe", choice, "-text", "Adressen");
    root.call("pack", choice, "-side", "top", "-fill", "x", "-padx", 10, "-pady", tk::list({10, 4}));
    for (const AddressChoice c : address_choices) {
        // The button's value is the number of the enum; update_list() casts choice_ back to it.
        root.call("radiobutton", choice_button(c), "-text", address_choice_text(c), "-variable", choice_.name(),
                  "-value", static_cast<long long>(c), "-command", update);
        root.call("pack", choice_button(c), "-side", "left", "-padx", 6);
    }

    const std::string formats = top + ".format";
    root.call("labelframe", formats, "-text", "Liste für");
    root.call("pack", formats, "-side", "top", "-fill", "x", "-padx", 10, "-pady", 4);
    for (const FrankingFormat f : {FrankingFormat::internetmarke, FrankingFormat::dhl}) {
        root.call("radiobutton", format_button(f), "-text", format_text(f), "-variable", format_.name(), "-value",
                  static_cast<long long>(f), "-command", update);
        // The number of the format is also its grid row. Renumbering the enum would move the
        // buttons, while the product choice below stays in row 1.
        root.call("grid", format_button(f), "-row", static_cast<long long>(f), "-column", 0, "-sticky", "w", "-padx",
                  6);
    }
    std::vector<tk::Obj> products;
    products.reserve(dhl_products.size());
    for (const DhlProduct& product : dhl_products) products.emplace_back(product_text(product));
    root.call("ttk::combobox", product_choice(), "-state", "readonly", "-width", 28, "-values", tk::list(products));
    // Preselects the second product, as the index counts from 0; Tk reports an error if
    // dhl_products has fewer than two. Setting it this way sends no <<ComboboxSelected>>.
    root.call(product_choice(), "current", 1);
    root.call("bind", product_choice(), "<<ComboboxSelected>>", update);
    root.call("grid", product_choice(), "-row", 1, "-column", 1, "-sticky", "w", "-padx", 6);

    root.call("label", summary_label(), "-anchor", "w", "-justify", "left", "-wraplength", 740);
    root.call("pack", summary_label(), "-side", "top", "-fill", "x", "-padx", 10, "-pady", 4);

    const std::string buttons = top + ".buttons";
    root.call("frame", buttons);
    // Packed before the problem list, although it lies below it: when the window gets too small,
    // Tk takes the room from what was packed last, so the buttons stay visible.
    root.call("pack", buttons, "-side", "bottom", "-pady", 10);
    root.call("button", export_button(), "-text", "Exportieren", "-default", "active", "-command",
              command("Exportieren", [this](tk::Args) { export_list(); }));
    root.call("button", cancel_button(), "-text", "Abbrechen", "-command",
              command("Abbrechen", [this](tk::Args) { close_window(); }));
    root.call("pack", export_button(), "-side", "left", "-padx", 5);
    root.call("pack", cancel_button(), "-side", "left", "-padx", 5);
    // Invokes the button rather than the handler, so Return does nothing while the button is
    // disabled.
    root.call("bind", top, "<Return>", tk::list({export_button(), "invoke"}));

    const std::string problems = top + ".problems";
    root.call("frame", problems);
    root.call("pack", problems, "-side", "top", "-fill", "both", "-expand", 1, "-padx", 10);
    root.call("ttk::treeview", problem_list(), "-columns", tk::list({"address", "problem"}), "-show", "headings",
              "-height", 8, "-selectmode", "none", "-yscrollcommand", tk::list({problems + ".scroll", "set"}));
    root.call(problem_list(), "heading", "address", "-text", "Adresse");
    root.call(problem_list(), "heading", "problem", "-text", "Bitte prüfen");
    root.call(problem_list(), "column", "address", "-width", 200);
    root.call(problem_list(), "column", "problem", "-width", 560);
    root.call("ttk::scrollbar", problems + ".scroll", "-orient", "vertical", "-command",
              tk::list({problem_list(), "yview"}));
    // The scrollbar is packed before the list so that it keeps its width when the window gets
    // narrow.
    root.call("pack", problems + ".scroll", "-side", "right", "-fill", "y");
    root.call("pack", problem_list(), "-side", "left", "-fill", "both", "-expand", 1);
}

// The list for the choice made, made afresh at each change, but not written.
void FrankingDialog::update_list() {
    const FrankingFormat chosen = format();
    root.call(product_choice(), "configure", "-state", chosen == FrankingFormat::dhl ? "readonly" : "disabled");
    // The children of "" are the top-level rows, and this list has no others.
    root.call(problem_list(), "delete", root.call(problem_list(), "children", ""));
    // Dropped before the new list is made: if that fails, export_list() finds no list instead of
    // one for an earlier choice.
    list_.reset();
    std::string summary;
    try {
        const auto choice = static_cast<AddressChoice>(choice_.get());
        const LabelList labels = labels_of_choice(screen_, choice);
        const long long product = root.call(product_choice(), "current").to_int(root.get());
        // "current" is -1 when nothing is chosen; that, or an index past the end, falls back to
        // the first product. The index is read for the other format too, where the box is
        // disabled.
        const DhlProduct& chosen_product =
            dhl_products[product >= 0 && static_cast<std::size_t>(product) < dhl_products.size()
                             ? static_cast<std::size_t>(product)
                             : 0];
        list_ = make_franking_list(labels, sender_, chosen, chosen_product);
    } catch (const InvalidCountError& error) {
        // An invalid count is told in the summary and not in a message box, as this runs at each
        // change of a choice. list_ stays empty, which disables the export below.
        summary = std::string(error.what()) + "\nBitte korrigiere die Anzahl.";
    }
    if (list_) {
        const FrankingList& list = *list_;
        if (list.labels == 0) {
            summary = "Diese Auswahl ergibt keine Sendung.";
        } else {
            // front() and back() rely on at least one file whenever there are labels. One file
            // shows just its name; three show the first "bis" the last.
            summary = labels_text(list.labels) + " in " + std::to_string(list.files.size()) +
                      (list.files.size() == 1 ? " Datei: " : " Dateien: ") + list.files.front().name;
            if (list.files.size() > 1) summary += " bis " + list.files.back().name;
            // An empty directory is shown as "."; export_list() passes on the empty string itself.
            summary += "\nim Ordner " + (export_directory_.empty() ? std::string(".") : export_directory_);
        }
        if (!list.problems.empty()) {
            summary += "\n\nBitte prüfe " + std::to_string(list.problems.size()) +
                       (list.problems.size() == 1 ? " Hinweis" : " Hinweise") +
                       ": berichtige die Adressen in der Tabelle, oder exportiere trotzdem.";
        }
        for (std::size_t i = 0; i < list.problems.size() && i < listed_problems; ++i) {
            root.call(problem_list(), "insert", "", "end", "-values",
                      tk::list({list.problems[i].address, list.problems[i].problem}));
        }
    }
    // Problems do not block the export, they only change the button's text to "Trotzdem
    // exportieren".
    const bool writable = list_ && list_->labels > 0;
    root.call(summary_label(), "configure", "-text", summary);
    root.call(export_button(), "configure", "-state", writable ? "normal" : "disabled", "-text",
              writable && !list_->problems.empty() ? "Trotzdem exportieren" : "Exportieren");
}

void FrankingDialog::export_list() {
    // The window still handles events while it closes, so a second click can get here. The other
    // two conditions match those that disable the button.
    if (closing() || !list_ || list_->labels == 0) return;
    FrankingWritten written;
    try {
        written = write_franking_list(*list_, format(), export_directory_);
    } catch (const FileError& error) {
        // The dialog stays open with its choices and list_ as they were, so the user can try
        // again.
        prompts().show_error("Frankierliste nicht geschrieben", user_message(error), top);
        return;
    }
    std::string message = labels_text(list_->labels) + " geschrieben:";
    for (const std::string& path : written.written) message += "\n" + path;
    if (!written.removed.empty()) {
        message += "\n\nÄltere Listen dieser Art entfernt:";
        for (const std::string& path : written.removed) message += "\n" + path;
    }
    close_window();
    // Shown over the main window, as the dialog's own is gone by now. The object itself still
    // exists: its owner frees it only after this handler has returned.
    prompts().show_info("Frankierliste geschrieben", message, ".");
}

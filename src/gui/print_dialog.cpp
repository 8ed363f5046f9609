/*
 * Lets the user choose addresses, a label sheet and the cells still free on it, previews the
 * result, and saves it as a PDF or sends it to a printer. Handlers change the inputs (sheet_,
 * used_, labels_, the sender) and then call update_state, which derives the fit, the counts, the
 * messages and the picture from them. Saving and printing take the fit from there, ask through
 * job_may_start and work inside run_job. A longer job handles window events between pages, so
 * job_running_ keeps the handlers from changing the inputs under it.
 */
#include "print_dialog.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iostream>

#include "own_sheet_dialog.h"
#include "print/pdf_command.h"
#include "print/print_settings.h"
#include "print_preview.h"
#include "printer_setup_dialog.h"
#include "screen_fit.h"
#include "settings/config.h"
#include "settings/user_messages.h"
#include "system/disk.h"
#include "system/utf8.h"

namespace {

// The preview's room: an A4 page at about a third of its size.
constexpr int preview_width = 270;
constexpr int preview_height = 382;
// A job of more pages shows its progress and can be stopped.
constexpr CountSum pages_without_progress = 3;
// A job of more pages is asked for first.
constexpr CountSum pages_without_asking = 50;
// A line of the list of addresses that do not fit.
constexpr std::size_t unfit_line_length = 80;

// Shown in the printer's box in place of a name. It is no printer, so code that needs one asks
// whether `printers` is empty and not what the box says.
constexpr const char* no_printer = "Kein Drucker eingerichtet";
constexpr const char* dialog_title = "Etiketten drucken";

// The whole text has to be one number: "12" gives 12, while "", " 12", "12a" and a number too
// large for int give nullopt. "0" and "-3" do come back as numbers, so callers check the range
// themselves.
std::optional<int> start_number(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

// The word is the value of the radio button's variable and also the last part of the button's
// path, so each choice needs a word of its own.
const char* choice_word(AddressChoice choice) {
    switch (choice) {
        case AddressChoice::all_active:
            return "alle";
        case AddressChoice::shown:
            return "angezeigt";
        case AddressChoice::selected:
            return "ausgewaehlt";
    }
    return "alle";
}

// The way back from choice_word, found by trying each choice. A word that belongs to none counts
// as all_active.
AddressChoice choice_of(const std::string& word) {
    for (const AddressChoice choice : address_choices) {
        if (word == choice_word(choice)) return choice;
    }
    return AddressChoice::all_active;
}

// Subject and verb together, because both change with the number: 1 gives "1 Adresse passt", 0 or
// 3 give "Adressen passen". The callers continue the sentence with "nicht auf diesen Bogen".
std::string addresses_text(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " Adresse passt" : " Adressen passen");
}

}  // namespace

// Built at the first call and then shared until the program ends. Dialogs keep pointers to its
// sheets, and a sheet added in one dialog is there for the next one too, which is why the
// reference is not const.
SheetCatalog& print_sheet_catalog() {
    static SheetCatalog catalog = program_sheet_catalog(std::cerr, "quendal-adress-etiketten-verwaltung");
    return catalog;
}

// The parameter `addresses` has been moved into the member of the same name and hides it, so the
// body has to write this->addresses. Order matters below: widgets first, then the sheet and its
// positions, then the labels, and update_state once all of these are there.
PrintDialog::PrintDialog(DialogOwner& parent, tk::Interp& root, Config& config, AddressesToPrint addresses,
                         std::string export_directory)
    : Window(parent, root),
      config(config),
      addresses(std::move(addresses)),
      export_directory(std::move(export_directory)),
      choice(root, choice_word(AddressChoice::all_active)),
      search(root),
      start(root, "1"),
      count_text(root),
      note(root),
      status(root),
      printer_name(root),
      progress_text(root),
      print_sender(root, true),
      progress_value(root, 0) {
    refreshes_table_on_close = false;
    try {
        root.call("wm", "title", top, dialog_title);
        sender = read_sender_lines(config);
        const PrintSettings saved = read_print_settings(config);
        const SheetChoice chosen = ::choose_sheet(print_sheet_catalog(), saved.sheet_name);
        print_sender.set(saved.print_sender);
        // Nothing selected: the selection is no choice now, whatever was kept.
        const bool can_select = !this->addresses.screen.selected.empty();
        // Only the button falls back to "alle" here. The kept setting stays as it is until
        // remember_choices next writes it.
        choice.set(choice_word(saved.choice == AddressChoice::selected && !can_select ? AddressChoice::all_active
                                                                                      : saved.choice));
        image_ = root.unique_name("preview");
        root.call("image", "create", "photo", image_);
        build_layout();
        if (!can_select) root.call(choice_button(AddressChoice::selected), "configure", "-state", "disabled");
        find_printers();
        // Until this is set, start_typed, toggle_position and update_state return at once, so a
        // trace fired while the widgets were built does nothing.
        sheet_ = chosen.sheet;
        // One flag per cell, true for a used one. Index 0 stands for position 1.
        used_.assign(sheet_->cells.size(), false);
        showing_start_ = true;
        root.call(start_entry(), "configure", "-to", static_cast<long long>(sheet_->cells.size()));
        showing_start_ = false;
        offer_remembered_positions();
        show_start();
        // Comes after offer_remembered_positions, which writes to the same line: that the kept
        // sheet is gone matters more than its substitute's free positions.
        if (chosen.fell_back) {
            note.set("Den gespeicherten Bogen \"" + shortened_utf8(saved.sheet_name, 200) +
                     "\" gibt es nicht mehr; gewählt ist \"" + chosen.sheet->name + "\".");
        }
        root.call(chosen_label(), "configure", "-text",
                  "Gewählt: " + shortened_utf8(sheet_->name, 200) + "\n" + shortened_utf8(sheet_->description, 200));
        // Needs sheet_, so that the chosen sheet can be highlighted in the list.
        fill_sheet_list();
        take_choice();
        update_state();
        place();
    } catch (...) {
        // The destructor does not run when the constructor throws, so the half-built window is
        // removed here.
        destroy_toplevel();
        throw;
    }
}

PrintDialog::~PrintDialog() {
    // The child was given this dialog as its owner, so it has to go while the dialog is still
    // whole.
    child_.reset();
    destroy_toplevel();
    try {
        if (!image_.empty()) root.call("image", "delete", image_);
    } catch (const std::exception&) {
    }
}

std::string PrintDialog::choice_button(AddressChoice which) const { return top + ".left.choice." + choice_word(which); }

// The grid rows are shared out among the build methods. In the window, row 0 holds the left and
// right halves, row 2 the output buttons, row 3 the progress and row 4 the status. In the left
// half, row 0 is the choice, rows 1 to 7 come from build_sheet_side and row 8 from
// build_unfit_list.
void PrintDialog::build_layout() {
    const std::string left = top + ".left";
    root.call("frame", left);
    root.call("grid", left, "-row", 0, "-column", 0, "-sticky", "nsew", "-padx", 10, "-pady", 10);

    const std::string choices = left + ".choice";
    root.call("labelframe", choices, "-text", "Was wird gedruckt");
    root.call("grid", choices, "-row", 0, "-column", 0, "-columnspan", 3, "-sticky", "ew", "-pady", tk::list({0, 8}));
    for (const AddressChoice which : address_choices) {
        // Tk sets the variable before it runs the command, so the new choice can be read at once.
        // take_choice has to come before update_state, which works on the labels it leaves behind.
        root.call("radiobutton", choice_button(which), "-text", address_choice_text(which), "-variable", choice.name(),
                  "-value", choice_word(which), "-anchor", "w", "-command",
                  command("Was wird gedruckt", [this](tk::Args) {
                      remember_choices();
                      take_choice();
                      update_state();
                  }));
        root.call("pack", choice_button(which), "-fill", "x", "-padx", 4);
    }
    build_sheet_side(left);

    const std::string right = top + ".right";
    root.call("frame", right);
    root.call("grid", right, "-row", 0, "-column", 1, "-sticky", "n", "-padx", 10, "-pady", 10);
    root.call("label", preview_label(), "-image", image_, "-borderwidth", 1, "-relief", "sunken", "-cursor", "hand2");
    root.call("pack", preview_label());
    root.call("label", right + ".hint", "-text",
              "Ein Klick auf ein Etikett markiert es\nals schon benutzt oder wieder als frei.", "-foreground",
              "gray30");
    root.call("pack", right + ".hint", "-pady", tk::list({4, 0}));
    root.call("label", count_label(), "-textvariable", count_text.name());
    root.call("pack", count_label(), "-pady", 4);
    // Tk replaces %x and %y with the pointer's place inside the label. With the command's own name
    // in front that makes three arguments, the coordinates being the second and third.
    root.call("bind", preview_label(), "<ButtonPress-1>",
              tk::list({command("Position markieren",
                                [this](tk::Args args) {
                                    if (args.size() != 3) return;
                                    toggle_position(static_cast<int>(tk::Obj(args[1]).to_int(root.get())),
                                                    static_cast<int>(tk::Obj(args[2]).to_int(root.get())));
                                }),
                        "%x", "%y"}));
    build_output();
}

void PrintDialog::build_sheet_side(const std::string& left) {
    root.call("label", left + ".search_label", "-text", "Etikettenbogen (Marke, Nummer oder Größe eingeben)");
    root.call("grid", left + ".search_label", "-row", 1, "-column", 0, "-columnspan", 3, "-sticky", "w");
    root.call("entry", search_entry(), "-width", 44, "-textvariable", search.name());
    root.call("grid", search_entry(), "-row", 2, "-column", 0, "-columnspan", 3, "-sticky", "ew");
    // Without -exportselection 0, selecting text in another widget would take the highlight away
    // from the chosen sheet.
    root.call("listbox", sheet_list(), "-height", 8, "-width", 52, "-exportselection", 0, "-yscrollcommand",
              tk::list({left + ".scroll", "set"}));
    root.call("scrollbar", left + ".scroll", "-command", tk::list({sheet_list(), "yview"}));
    root.call("grid", sheet_list(), "-row", 3, "-column", 0, "-columnspan", 2, "-sticky", "nsew");
    root.call("grid", left + ".scroll", "-row", 3, "-column", 2, "-sticky", "ns");
    root.call("label", found_label(), "-foreground", "firebrick", "-anchor", "w");
    root.call("grid", found_label(), "-row", 4, "-column", 0, "-sticky", "w");
    root.call("button", own_sheet_button(), "-text", "Eigener Bogen…", "-command",
              command("Eigener Bogen", [this](tk::Args) { open_own_sheet(); }));
    root.call("grid", own_sheet_button(), "-row", 4, "-column", 1, "-columnspan", 2, "-sticky", "e", "-pady", 2);
    root.call("label", chosen_label(), "-justify", "left", "-anchor", "w", "-wraplength", 380);
    root.call("grid", chosen_label(), "-row", 5, "-column", 0, "-columnspan", 3, "-sticky", "ew", "-pady", 4);
    root.call("label", note_label(), "-textvariable", note.name(), "-foreground", "firebrick", "-justify", "left",
              "-anchor", "w", "-wraplength", 380);
    root.call("grid", note_label(), "-row", 6, "-column", 0, "-columnspan", 3, "-sticky", "ew");

    const std::string options = left + ".options";
    root.call("frame", options);
    root.call("grid", options, "-row", 7, "-column", 0, "-columnspan", 3, "-sticky", "w", "-pady", 6);
    root.call("label", options + ".start_label", "-text", "Startposition");
    root.call("spinbox", start_entry(), "-from", 1, "-to", 1, "-width", 5, "-textvariable", start.name());
    root.call("button", free_all_button(), "-text", "Alle Positionen frei", "-command",
              command("Alle Positionen frei", [this](tk::Args) { free_all_positions(); }));
    root.call("checkbutton", sender_check(), "-text", "Absender drucken", "-variable", print_sender.name(), "-command",
              command("Absender drucken", [this](tk::Args) {
                  remember_choices();
                  update_state();
              }));
    // Without a -row, grid sets the four widgets side by side in the next empty row of their
    // frame.
    root.call("grid", options + ".start_label", start_entry(), free_all_button(), sender_check(), "-sticky", "w",
              "-padx", 4);

    build_unfit_list();

    // Typing narrows the list; Return takes its first sheet, Down goes into it.
    root.call("trace", "add", "variable", search.name(), "write",
              command("Etikettenbogen suchen", [this](tk::Args) { fill_sheet_list(); }));
    root.call("bind", search_entry(), "<Return>", command("Etikettenbogen wählen", [this](tk::Args) {
                  if (!listed.empty()) choose_sheet(*listed.front());
              }));
    root.call("bind", search_entry(), "<Down>", tk::list({"focus", sheet_list()}));
    // Tk sends this event for the user's own selecting, not for "selection set" from code, so the
    // highlight set by fill_sheet_list does not choose the sheet again.
    root.call("bind", sheet_list(), "<<ListboxSelect>>",
              command("Etikettenbogen wählen", [this](tk::Args) { pick_listed_sheet(); }));
    // The trace also fires when the program writes the start position; showing_start_ tells
    // start_typed to ignore those writes.
    root.call("trace", "add", "variable", start.name(), "write",
              command("Startposition", [this](tk::Args) { start_typed(); }));
}

// The addresses that do not fit, under the options; shown only when there are any.
void PrintDialog::build_unfit_list() {
    const std::string unfit = unfit_frame();
    root.call("frame", unfit);
    root.call("label", unfit + ".heading", "-foreground", "firebrick", "-justify", "left", "-anchor", "w",
              "-wraplength", 380);
    root.call("listbox", unfit_list(), "-height", 4, "-width", 52, "-yscrollcommand",
              tk::list({unfit + ".scroll", "set"}));
    root.call("scrollbar", unfit + ".scroll", "-command", tk::list({unfit_list(), "yview"}));
    root.call("grid", unfit + ".heading", "-row", 0, "-column", 0, "-columnspan", 2, "-sticky", "ew");
    root.call("grid", unfit_list(), "-row", 1, "-column", 0, "-sticky", "ew");
    root.call("grid", unfit + ".scroll", "-row", 1, "-column", 1, "-sticky", "ns");
    root.call("grid", unfit, "-row", 8, "-column", 0, "-columnspan", 3, "-sticky", "ew");
    // "grid remove" hides the frame but keeps its grid options, so show_unfit can bring it back
    // with a bare "grid" call.
    root.call("grid", "remove", unfit);
}

void PrintDialog::build_output() {
    const std::string output = top + ".output";
    root.call("frame", output);
    root.call("grid", output, "-row", 2, "-column", 0, "-columnspan", 2, "-sticky", "ew", "-padx", 10, "-pady", 6);
    root.call("button", save_button(), "-text", "Als PDF speichern…", "-command",
              command("Als PDF speichern", [this](tk::Args) { save_pdf(); }));
    root.call("label", output + ".printer_label", "-text", "Drucker");
    root.call("ttk::combobox", printer_choice(), "-state", "readonly", "-width", 24, "-textvariable",
              printer_name.name());
    root.call("button", printer_setup_button(), "-text", "Drucker einrichten…", "-command",
              command("Drucker einrichten", [this](tk::Args) { open_printer_setup(); }));
    root.call("button", print_button(), "-text", "Drucken", "-command",
              command("Drucken", [this](tk::Args) { print(); }));
    root.call("button", close_button(), "-text", "Schließen", "-command",
              command("Schließen", [this](tk::Args) { close_window(); }));
    root.call("pack", save_button(), "-side", "left");
    root.call("pack", close_button(), "-side", "right");
    root.call("pack", print_button(), "-side", "right", "-padx", tk::list({4, 12}));
    root.call("pack", printer_setup_button(), "-side", "right", "-padx", 4);
    root.call("pack", printer_choice(), "-side", "right");
    root.call("pack", output + ".printer_label", "-side", "right", "-padx", 4);

    const std::string progress = progress_frame();
    root.call("frame", progress);
    root.call("ttk::progressbar", progress + ".bar", "-length", 300, "-mode", "determinate", "-variable",
              progress_value.name());
    root.call("label", progress_label(), "-textvariable", progress_text.name(), "-width", 24, "-anchor", "w");
    // Only raises a flag. The job sees it when job_goes_on has handled the waiting events after a
    // page.
    stop_command_ = command("Abbrechen", [this](tk::Args) { cancel_asked_ = true; });
    // Kept in a member because run_job puts stop_command_ on Escape and the window's close button
    // and has to give them this one back afterwards.
    close_command_ = command("Dialog schliessen", [this](tk::Args) { close_window(); });
    root.call("button", cancel_button(), "-text", "Abbrechen", "-command", stop_command_);
    root.call("pack", progress + ".bar", "-side", "left");
    root.call("pack", progress_label(), "-side", "left", "-padx", 8);
    root.call("pack", cancel_button(), "-side", "right");
    root.call("grid", progress, "-row", 3, "-column", 0, "-columnspan", 2, "-sticky", "ew", "-padx", 10);
    root.call("grid", "remove", progress);

    root.call("label", status_label(), "-textvariable", status.name(), "-anchor", "w", "-justify", "left",
              "-wraplength", 660);
    root.call("grid", status_label(), "-row", 4, "-column", 0, "-columnspan", 2, "-sticky", "ew", "-padx", 10, "-pady",
              tk::list({0, 8}));
}

// Fills `listed` and the list box together and in the same order; pick_listed_sheet relies on a
// line's index being the index in `listed`.
void PrintDialog::fill_sheet_list() {
    if (job_running_) return;
    listed = print_sheet_catalog().search(search.get());
    // All lines go in with a single Tcl command: the box, "insert", "end", then one word for each
    // sheet.
    std::vector<tk::Obj> words{tk::Obj(sheet_list()), tk::Obj("insert"), tk::Obj("end")};
    for (const LabelSheet* listed_sheet : listed)
        words.emplace_back(shortened_utf8(sheet_list_line(*listed_sheet), 200));
    root.call(sheet_list(), "delete", 0, "end");
    if (!listed.empty()) root.eval(words);
    root.call(found_label(), "configure", "-text", listed.empty() ? "Kein Bogen gefunden" : "");
    // The search may hide the chosen sheet. It then has no highlight but stays chosen, as the text
    // below the list still says.
    const auto at = std::find(listed.begin(), listed.end(), sheet_);
    if (at != listed.end()) {
        const long index = at - listed.begin();
        root.call(sheet_list(), "selection", "set", index);
        root.call(sheet_list(), "see", index);
    }
}

void PrintDialog::pick_listed_sheet() {
    const std::vector<tk::Obj> chosen = root.call(sheet_list(), "curselection").elements(root.get());
    // The event also comes when the selection has been cleared, and then there is nothing to
    // choose.
    if (chosen.empty()) return;
    const long long index = chosen.front().to_int(root.get());
    if (index >= 0 && static_cast<std::size_t>(index) < listed.size()) choose_sheet(*listed[index]);
}

// Only the address of `chosen` is kept, so it has to be a sheet of the catalogue and no temporary.
// `listed` may be refilled during the call, because the reference goes to the sheet itself and not
// to an element of that vector.
void PrintDialog::choose_sheet(const LabelSheet& chosen) {
    if (job_running_) return;
    // Read before the spin box's new end, which would pull a larger start
    // down to the last cell instead of back to the first.
    const std::optional<int> position = start_number(start.get());
    sheet_ = &chosen;
    fits_.clear();  // a sheet saved anew under its name has other measures
    // Cleared before offer_remembered_positions, which may write a new note for this sheet.
    note.set("");
    root.call(chosen_label(), "configure", "-text",
              "Gewählt: " + shortened_utf8(chosen.name, 200) + "\n" + shortened_utf8(chosen.description, 200));
    used_.assign(chosen.cells.size(), false);
    showing_start_ = true;  // the spin box may change the start: it is set below
    root.call(start_entry(), "configure", "-to", static_cast<long long>(chosen.cells.size()));
    showing_start_ = false;
    // The positions left free on this sheet by the last job; else the start
    // position typed, where the sheet has that cell.
    if (!offer_remembered_positions() && position && *position >= 1 &&
        static_cast<std::size_t>(*position) <= used_.size()) {
        // A typed start of 5 marks positions 1 to 4 as used. On a sheet of only 4 cells the 5 is
        // dropped, all cells stay free and show_start goes back to 1.
        std::fill(used_.begin(), used_.begin() + (*position - 1), true);
    }
    // Before update_state, which reads the start position from the entry and would otherwise judge
    // the old number against the new sheet.
    show_start();
    fill_sheet_list();
    remember_choices();
    update_state();
}

// Expects used_ to have the sheet's size with every cell free. With 24 cells and 7, 8 and 30
// remembered, 7 and 8 stay free, the others become used, 30 is dropped and the result is true.
// Nothing remembered, or an empty list, leaves all cells free and gives false.
bool PrintDialog::offer_remembered_positions() {
    const std::optional<std::vector<int>> remembered = read_free_positions(config, sheet_->name);
    bool offered_any = false;
    if (remembered && !remembered->empty()) {
        std::fill(used_.begin(), used_.end(), true);
        std::vector<int> offered;
        for (const int position : *remembered) {
            if (position >= 1 && static_cast<std::size_t>(position) <= used_.size()) {
                used_[static_cast<std::size_t>(position - 1)] = false;
                offered.push_back(position);
            }
        }
        // None of the remembered positions exists on this sheet, so the marking is undone;
        // otherwise every cell would count as used.
        if (offered.empty()) {
            std::fill(used_.begin(), used_.end(), false);
        } else {
            note.set("Vom letzten Druck auf diesem Bogen sind noch die Positionen " + positions_text(offered) +
                     " frei. \"Alle Positionen frei\" nimmt einen neuen Bogen.");
            offered_any = true;
        }
    }
    return offered_any;
}

// Turns the flags into position numbers counted from 1, in rising order: cells 0 and 2 used gives
// 1 and 3.
std::vector<int> PrintDialog::used_positions() const {
    std::vector<int> positions;
    for (std::size_t i = 0; i < used_.size(); ++i) {
        if (used_[i]) positions.push_back(static_cast<int>(i + 1));
    }
    return positions;
}

// The start position shows the first free position; typing one marks the
// positions before it as used and frees the others.
void PrintDialog::show_start() {
    const auto first_free = std::find(used_.begin(), used_.end(), false);
    // The flag keeps the trace quiet. start_typed would otherwise turn the marks into one run from
    // the beginning: with 1, 2 and 5 used the start shows 3, and position 5 would be freed again.
    showing_start_ = true;
    // With no free cell left the number of the last one is shown, so that the entry still holds a
    // valid position.
    start.set(std::to_string(first_free == used_.end() ? used_.size() : first_free - used_.begin() + 1));
    showing_start_ = false;
}

// A text that is no position of the sheet leaves the marks untouched, and update_state then
// reports the range allowed.
void PrintDialog::start_typed() {
    if (showing_start_ || !sheet_ || job_running_) return;
    const std::optional<int> position = start_number(start.get());
    if (position && *position >= 1 && static_cast<std::size_t>(*position) <= used_.size()) {
        // i counts from 0 and positions from 1. For a typed 4, i = 2 gives 3 < 4, used, and i = 3
        // gives 4 < 4, free.
        for (std::size_t i = 0; i < used_.size(); ++i) used_[i] = static_cast<int>(i) + 1 < *position;
    }
    update_state();
}

// Takes pixels inside the label, subtracts the border around the centred picture and divides by
// the scale to get a place on the page.
void PrintDialog::toggle_position(int x, int y) {
    if (!sheet_ || job_running_) return;
    // The picture sits in the middle of the label.
    const auto number = [this](const char* what, const std::string& path) {
        return static_cast<double>(root.call("winfo", what, path).to_int(root.get()));
    };
    const double image_width = static_cast<double>(root.call("image", "width", image_).to_int(root.get()));
    const double image_height = static_cast<double>(root.call("image", "height", image_).to_int(root.get()));
    // A picture without width would make the scale 0, and the divisions below would fail.
    if (image_width <= 0) return;
    const double left = (number("width", preview_label()) - image_width) / 2;
    const double top_edge = (number("height", preview_label()) - image_height) / 2;
    // Pixels per unit of the page, used for both directions. With a picture 270 wide, a label 274
    // wide and a page_width of 210, left is 2 and the scale about 1.29, so a click at x = 131 lies
    // at about 100.
    const double scale = image_width / sheet_->page_width;
    const int cell = cell_at(*sheet_, (x - left) / scale, (y - top_edge) / scale);
    // 0 means that the click hit no cell, such as the margin or a gap. Cells count from 1, hence
    // the - 1 below.
    if (cell == 0) return;
    used_[static_cast<std::size_t>(cell - 1)] = !used_[static_cast<std::size_t>(cell - 1)];
    show_start();
    update_state();
}

// Frees the cells in this dialog only. The positions kept in the settings stay, and are offered
// again when the sheet is chosen anew before a job has replaced them.
void PrintDialog::free_all_positions() {
    if (job_running_) return;
    std::fill(used_.begin(), used_.end(), false);
    note.set("");
    show_start();
    update_state();
}

// The one source of options for the fit, the counts, the preview and the jobs, so that they all
// speak of the same sheet. The printer's calibration is not in it: print() adds that to its own
// copy.
LabelPrintOptions PrintDialog::options() const {
    LabelPrintOptions chosen;
    chosen.sheet = sheet_;
    chosen.used_positions = used_positions();
    chosen.print_sender = print_sender.get();
    chosen.sender = sender;
    return chosen;
}

// The labels of the addresses chosen; their counts are checked here.
void PrintDialog::take_choice() {
    // Emptied first, so that a wrong count leaves no labels from the previous choice behind. The
    // message has a member of its own because update_state starts problem_ afresh each time and
    // copies this one into it.
    labels_ = {};
    choice_problem_.clear();
    try {
        labels_ = labels_of_choice(addresses.screen, choice_of(choice.get()));
    } catch (const InvalidCountError& error) {
        choice_problem_ = std::string(error.what()) + ". Bitte die Anzahl korrigieren.";
    }
}

// Everything the dialog shows follows from the sheet, the choice, the used
// positions and the sender: made anew from them after each change.
void PrintDialog::update_state() {
    // A running job reads fit_ by reference, so it must not be remade before the job has ended.
    if (!sheet_ || job_running_) return;
    status.set("");
    // The first problem found is the one shown: the choice, then the start position, then the fit.
    // Each later check runs only while problem_ is empty.
    problem_ = choice_problem_;
    fit_ = {};
    const std::optional<int> typed = start_number(start.get());
    if (problem_.empty() && (!typed || *typed < 1 || static_cast<std::size_t>(*typed) > sheet_->cells.size())) {
        problem_ = "Die Startposition muss zwischen 1 und " + std::to_string(sheet_->cells.size()) + " liegen.";
    }
    if (problem_.empty()) {
        try {
            fit_ = fits_.check(labels_, options());
        } catch (const PrintError& error) {
            problem_ = error.what();
        }
    }
    if (!problem_.empty()) {
        // With an empty fit the preview shows the sheet without addresses, and no labels of an
        // earlier state remain for a job to take.
        fit_ = {};
        count_text.set("");
    } else if (labels_.total == 0) {
        count_text.set("Keine Etiketten");
    } else {
        // Counts only the labels that fit, so the number can be smaller than the choice would
        // suggest; the others are listed by show_unfit.
        const PageCount count = count_pages(fit_.fitting, options());
        count_text.set(labels_text(count.labels) + " auf " + pages_text(count.pages));
    }
    status.set(problem_);
    show_unfit();
    show_in_photo(root, image_, render_preview(fit_.fitting, options(), preview_width, preview_height));
}

void PrintDialog::show_unfit() {
    root.call(unfit_list(), "delete", 0, "end");
    if (fit_.unfit.empty()) {
        root.call("grid", "remove", unfit_frame());
        return;
    }
    root.call(unfit_frame() + ".heading", "configure", "-text",
              addresses_text(fit_.unfit.size()) + " nicht auf diesen Bogen (auch nicht in 8 pt) und " +
                  (fit_.unfit.size() == 1 ? "fehlt" : "fehlen") + " in der Vorschau:");
    std::vector<tk::Obj> words{tk::Obj(unfit_list()), tk::Obj("insert"), tk::Obj("end")};
    for (const AddressRecord& record : fit_.unfit) {
        words.emplace_back(shortened_utf8(address_in_message(record), unfit_line_length));
    }
    root.eval(words);
    // Brings the frame back to the place that "grid remove" has kept for it.
    root.call("grid", unfit_frame());
}

void PrintDialog::find_printers() {
    printers = list_printers();
    std::vector<tk::Obj> names;
    std::string chosen;  // the default printer, else the first
    for (const PrinterInfo& printer : printers) {
        names.emplace_back(printer.name);
        if (chosen.empty()) chosen = printer.name;
    }
    for (const PrinterInfo& printer : printers) {
        if (printer.is_default) chosen = printer.name;
    }
    root.call(printer_choice(), "configure", "-values", tk::list(names));
    // These three widgets stay disabled for the dialog's whole life: the list of printers is read
    // only once, and show_job leaves them alone while it is empty.
    if (printers.empty()) {
        printer_name.set(no_printer);
        for (const std::string& widget : {printer_choice(), print_button(), printer_setup_button()}) {
            root.call(widget, "configure", "-state", "disabled");
        }
    } else {
        printer_name.set(chosen);
    }
}

// Called after the user changes the sheet, the choice or the sender, and after a finished job.
// Opening the dialog writes nothing, so a sheet that had to be replaced keeps its name in the
// settings until then.
void PrintDialog::remember_choices() {
    if (sheet_) write_print_settings(config, {sheet_->name, print_sender.get(), choice_of(choice.get())});
}

// Works from the same fit_ and used_ as the job just done, so it has to run before either changes.
// A job that was stopped or failed never gets here.
void PrintDialog::remember_free_positions() {
    write_free_positions(config, sheet_->name, free_positions_after(fit_.fitting, options()));
}

// Refuses with a message, or asks, in the order of the checks; true means the job may run. `done`
// is the participle that ends the message: "gespeichert" or "gedruckt".
bool PrintDialog::job_may_start(const std::string& done) {
    const std::string nothing = "Es wurde nichts " + done + ".";
    if (!problem_.empty()) {
        prompts().show_error(dialog_title, problem_ + "\n\n" + nothing, top);
        return false;
    }
    if (labels_.total == 0) {
        prompts().show_error(dialog_title, "Es gibt keine Etiketten zu drucken.\n\n" + nothing, top);
        return false;
    }
    // Has to follow the test of labels_.total: without any labels this count is 0 as well, and the
    // message about addresses that do not fit would be wrong.
    if (fit_.fitting.total == 0) {
        prompts().show_error(dialog_title,
                             "Keine der Adressen passt auf ein Etikett \"" + shortened_utf8(sheet_->name, 200) +
                                 "\", auch nicht in 8 pt.\n\n" + nothing,
                             top);
        return false;
    }
    if (!fit_.unfit.empty() &&
        !prompts().ask_yes_no(dialog_title,
                              addresses_text(fit_.unfit.size()) +
                                  " nicht auf diesen Bogen, auch nicht in 8 pt (siehe Liste). " + "Ohne " +
                                  (fit_.unfit.size() == 1 ? "sie" : "diese") + " fortfahren?",
                              top)) {
        return false;
    }
    // 50 pages go through without a question, 51 are asked for.
    const CountSum pages = count_pages(fit_.fitting, options()).pages;
    return pages <= pages_without_asking ||
           prompts().ask_yes_no(dialog_title, "Es werden " + decimal_text(pages) + " Seiten gedruckt. Fortfahren?",
                                top);
}

void PrintDialog::show_job(bool running) {
    // Set before the window is looked for, so that the flag is right even when the window is
    // already gone.
    job_running_ = running;
    if (!root.window_exists(top)) return;
    const char* state = running ? "disabled" : "normal";
    std::vector<std::string> widgets = {search_entry(), sheet_list(),      own_sheet_button(), start_entry(),
                                        sender_check(), free_all_button(), save_button(),      close_button()};
    for (const AddressChoice which : address_choices) widgets.push_back(choice_button(which));
    if (!printers.empty()) widgets.insert(widgets.end(), {print_button(), printer_setup_button()});
    for (const std::string& widget : widgets) root.call(widget, "configure", "-state", state);
    // Back to "readonly" and not "normal", which would let the user type a printer's name that is
    // not in the list.
    if (!printers.empty()) root.call(printer_choice(), "configure", "-state", running ? "disabled" : "readonly");
    // The loop above has just enabled every choice; without a selection this one has to be
    // disabled again.
    if (!running && addresses.screen.selected.empty()) {
        root.call(choice_button(AddressChoice::selected), "configure", "-state", "disabled");
    }
}

// Called for each page of a longer job: shows how far it is, lets the window react and answers
// whether to go on.
bool PrintDialog::job_goes_on(CountSum page, CountSum pages) {
    if (!root.window_exists(top)) return false;
    // Capped because the page count's type may hold more than the bar's variable. run_job caps the
    // bar's maximum at the same figure, so the two still match.
    progress_value.set(static_cast<long long>(std::min<CountSum>(page, 1'000'000'000)));
    progress_text.set("Seite " + decimal_text(page) + " von " + decimal_text(pages));
    root.update();
    // Everything is asked after root.update(), since that call runs the user's clicks: the stop
    // button may have been pressed or the window closed in it.
    return !cancel_asked_ && !closing() && root.window_exists(top);
}

// Runs `work` with the dialog locked and gives it a progress callback that returns false when the
// job should stop. The result is true when the work is finished and false when it ended in
// PrintCancelled; any other exception is passed on once the dialog is usable again.
template <class Work>
bool PrintDialog::run_job(CountSum pages, Work work) {
    // An earlier job may have left the flag set, and this one would then stop at its first page.
    cancel_asked_ = false;
    const bool with_progress = pages > pages_without_progress;
    show_job(true);
    // Escape and the window's close button stop the job instead of closing
    // the dialog under it.
    root.call("bind", top, "<Escape>", stop_command_);
    root.call("wm", "protocol", top, "WM_DELETE_WINDOW", stop_command_);
    if (with_progress) {
        root.call(progress_frame() + ".bar", "configure", "-maximum",
                  static_cast<long long>(std::min<CountSum>(pages, 1'000'000'000)));
        progress_value.set(0);
        progress_text.set("Seite 0 von " + decimal_text(pages));
        root.call("grid", progress_frame());
        root.update();
    }
    // Undoes the locking on each of the three ways out. If the window was closed during the job,
    // only the flag is reset and no widget is touched.
    const auto restore = [&] {
        show_job(false);
        if (!root.window_exists(top)) return;
        root.call("bind", top, "<Escape>", close_command_);
        root.call("wm", "protocol", top, "WM_DELETE_WINDOW", close_command_);
        root.call("grid", "remove", progress_frame());
    };
    try {
        // Up to 3 pages the answer is always to go on, and no events are handled between pages.
        // From 4 pages on, job_goes_on decides.
        const PageProgress progress = [&](CountSum page, CountSum all) {
            return !with_progress || job_goes_on(page, all);
        };
        work(progress);
    } catch (const PrintCancelled&) {
        restore();
        if (root.window_exists(top)) status.set("Abgebrochen: es wurde nichts gespeichert und nichts gedruckt.");
        return false;
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return true;
}

void PrintDialog::save_pdf() {
    if (closing() || job_running_) return;
    if (!job_may_start("gespeichert")) return;
    const std::string path = prompts().choose_save_file({top,
                                                         "Als PDF speichern",
                                                         export_directory.empty() ? "." : export_directory,
                                                         pdf_default_name,
                                                         ".pdf",
                                                         {{"PDF", {".pdf"}}}});
    // An empty path means that no file was chosen. The window is looked for again because it may
    // have been closed while the file dialog was open.
    if (path.empty() || !root.window_exists(top)) return;
    const LabelPrintOptions chosen = options();
    try {
        if (!run_job(count_pages(fit_.fitting, chosen).pages,
                     [&](const PageProgress& progress) { write_labels_pdf(fit_.fitting, chosen, path, progress); })) {
            return;
        }
    } catch (const PrintError& error) {
        prompts().show_error(dialog_title, std::string(error.what()) + "\n\nEs wurde nichts gespeichert.", top);
        return;
    } catch (const FileError& error) {
        prompts().show_error(dialog_title, user_message(error), top);
        return;
    }
    // Reached only when the file has been written, so a failed or stopped job does not change the
    // free positions kept for the sheet.
    remember_choices();
    remember_free_positions();
    // Stays until the next update_state, which clears the status line.
    status.set("Gespeichert: " + path);
}

void PrintDialog::print() {
    if (closing() || job_running_ || printers.empty()) return;
    if (!job_may_start("gedruckt")) return;
    const std::string printer = printer_name.get();
    LabelPrintOptions chosen = options();
    // Read for the printer chosen now. Only printing uses it; the preview and the saved PDF go
    // without.
    chosen.calibration = read_calibration(config, printer);
    int job = 0;
    try {
        // The whole PDF is made in memory before the printer gets anything, so stopping or failing
        // on the way leaves no half-printed job.
        std::string pdf;
        if (!run_job(count_pages(fit_.fitting, chosen).pages,
                     [&](const PageProgress& progress) { pdf = labels_pdf(fit_.fitting, chosen, progress); })) {
            return;
        }
        job = print_pdf(printer, pdf, "Quendal Adress-Etiketten");
    } catch (const PrintError& error) {
        prompts().show_error(dialog_title, std::string(error.what()) + "\n\nEs wurde nichts gedruckt.", top);
        return;
    }
    // Only after print_pdf has taken the job: an error there returns above and leaves the
    // remembered positions as they were.
    remember_choices();
    remember_free_positions();
    status.set("Auftrag " + std::to_string(job) + " ist an den Drucker \"" + printer + "\" gegangen.");
}

void PrintDialog::open_child(std::unique_ptr<Window> child) {
    child_ = std::move(child);
    const std::string path = child_->path();
    root.call("wm", "transient", path, top);
    // Tk refuses a grab on a window that is not yet visible, hence the wait. It handles events, so
    // the child may be closed meanwhile; that is why its existence is tested before the grab and
    // its path was copied beforehand.
    root.call("tkwait", "visibility", path);
    if (root.window_exists(path)) root.call("grab", "set", path);
}

void PrintDialog::dialog_gone() {
    // Back to this dialog, which holds the grab again.
    if (root.window_exists(top)) root.call("grab", "set", top);
}

void PrintDialog::open_printer_setup() {
    if (job_running_ || printers.empty()) return;
    // A closed child's object stays in child_ until here. It is destroyed before the new one is
    // built; assigning alone would do that only afterwards.
    child_.reset();
    open_child(std::make_unique<PrinterSetupDialog>(static_cast<DialogOwner&>(*this), root, config, printer_name.get(),
                                                    *sheet_));
}

void PrintDialog::open_own_sheet() {
    if (job_running_) return;
    child_.reset();
    // The callback runs inside the child's save(), while the child is still open. Capturing `this`
    // works because the dialog owns the child and destroys it first.
    open_child(std::make_unique<OwnSheetDialog>(static_cast<DialogOwner&>(*this), root, [this](LabelSheet saved) {
        // choose_sheet keeps the address, so the sheet moves into the catalogue first and the
        // reference returned from there is used.
        const LabelSheet& added = print_sheet_catalog().add(std::move(saved));
        // Runs fill_sheet_list through the trace. An old search text could hide the new sheet from
        // the list, and it would then be chosen without being highlighted.
        search.set("");
        choose_sheet(added);
    }));
}

// Right of and below the main window's corner, as large as its contents.
void PrintDialog::place() { place_below_main_window(root, top); }

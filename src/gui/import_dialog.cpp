/*
 * Shows what an import would make of a file's addresses and carries it out on request. The
 * constructor builds the widgets and fills the preview; after that a newly chosen column changes
 * the mapping in source_, the checkbutton changes its variable, and both run show_preview again.
 * import reads the same source_ and options(), so it works with the settings the preview last
 * showed. choices_ links each chooser's list positions to column sets. An ImportError ends up in
 * the summary label while previewing, and in a message box while importing.
 */
#include "import_dialog.h"

#include <algorithm>
#include <new>

#include "import/field_text.h"
#include "import/import_error.h"
#include "record/address_record.h"
#include "screen_fit.h"

namespace {

constexpr const char* no_column = "(keine)";
constexpr const char* automatic_column = "automatisch";

// The table's heading of the field ("Firma", ..., "Anzahl").
std::string_view label_of(ImportField field) {
    // The index goes straight into field_labels, so the key of each ImportField has to be one that
    // text_key_index finds.
    return field_labels[static_cast<std::size_t>(text_key_index(key_of(field)))];
}

// The preview's columns beyond the six fields: which address a row took,
// and what becomes of it.
constexpr const char* address_from_column = "anschrift";
constexpr const char* note_column = "hinweis";

// How a row of the preview looks: greyed when it is there already, marked
// when it is skipped for want of a name or an address.
std::string_view tag_of(ImportTreatment treatment) {
    // Without a default, a compiler that warns about unhandled enumerators points here when a
    // treatment is added. The names returned are the tags build_preview configures; "imported" has
    // no settings there and keeps the normal look.
    switch (treatment) {
        case ImportTreatment::imported:
            return "imported";
        case ImportTreatment::imported_inactive:
            return "inactive";
        case ImportTreatment::already_present:
            return "present";
        case ImportTreatment::without_name:
        case ImportTreatment::without_address:
            break;
    }
    return "skipped";
}

}  // namespace

// The widgets have to exist before show_preview, which writes into the tree and the summary label.
// Placing comes last, when the contents are in. The dialog shares ownership of the existing
// addresses, so they last as long as it does.
ImportDialog::ImportDialog(DialogOwner& parent, tk::Interp& root, ImportSource source,
                           std::shared_ptr<const AddressList> existing, ImportAddresses import_addresses)
    : Window(parent, root),
      source_(std::move(source)),
      existing_(std::move(existing)),
      import_addresses_(std::move(import_addresses)),
      include_without_address_(root) {
    try {
        root.call("wm", "title", top, "Adressen importieren");
        build_layout();
        show_preview();
        place_below_main_window(root, top);
    } catch (...) {
        // A constructor that throws gets no destructor call, so the window has to be taken down
        // here.
        destroy_toplevel();
        throw;
    }
}

// The body runs before the members are destroyed, so the widgets go while the checkbutton's
// variable and all that the callbacks use still exist.
ImportDialog::~ImportDialog() { destroy_toplevel(); }

std::string ImportDialog::chooser_path(ImportField field) const {
    return top + ".mapping." + std::string(key_of(field));
}

void ImportDialog::build_layout() {
    root.call("label", summary_path(), "-anchor", "w", "-justify", "left");
    root.call("pack", summary_path(), "-side", "top", "-fill", "x", "-padx", 10, "-pady", tk::list({10, 2}));
    root.call("label", note_path(), "-anchor", "w", "-justify", "left", "-wraplength", 900, "-text", source_.note());
    // The label is created in any case, so note_path() names a real widget, but it takes up room
    // only when there is a note.
    if (!source_.note().empty()) root.call("pack", note_path(), "-side", "top", "-fill", "x", "-padx", 10);
    if (source_.format == ImportFormat::csv) build_column_choosers();
    // Tk sets the variable before it runs the command, so options() already gives the new state
    // when show_preview asks.
    root.call("checkbutton", without_address_path(), "-text", "Auch Einträge ohne Anschrift importieren", "-variable",
              include_without_address_.name(), "-command",
              command("Einträge ohne Anschrift", [this](tk::Args) { show_preview(); }));
    root.call("pack", without_address_path(), "-side", "top", "-anchor", "w", "-padx", 10, "-pady", 4);

    const std::string buttons = top + ".buttons";
    root.call("frame", buttons);
    // Packed before the preview, which expands into what is left; in a small window the buttons
    // therefore keep their place and the list shrinks.
    root.call("pack", buttons, "-side", "bottom", "-pady", 10);
    root.call("button", import_button_path(), "-text", "Importieren", "-default", "active", "-command",
              command("Importieren", [this](tk::Args) { import(); }));
    root.call("button", cancel_button_path(), "-text", "Abbrechen", "-command",
              command("Abbrechen", [this](tk::Args) { close_window(); }));
    root.call("pack", import_button_path(), "-side", "left", "-padx", 5);
    root.call("pack", cancel_button_path(), "-side", "left", "-padx", 5);
    // Bound on the toplevel, so Return works whichever widget of the dialog has the focus, and
    // goes through the button like a click.
    root.call("bind", top, "<Return>", tk::list({import_button_path(), "invoke"}));
    build_preview();
}

// Sets the order of the columns: the fields as in import_fields, then the address taken, then the
// note. show_preview has to fill its cells in the same order, as the tree matches values to
// columns by position.
void ImportDialog::build_preview() {
    std::vector<tk::Obj> columns;
    columns.reserve(import_fields.size() + 2);
    for (ImportField field : import_fields) columns.emplace_back(key_of(field));
    columns.emplace_back(address_from_column);
    columns.emplace_back(note_column);
    const std::string scroll = top + ".scroll";
    root.call("ttk::treeview", preview_path(), "-columns", tk::list(columns), "-show", "headings", "-height", 10,
              "-selectmode", "none", "-yscrollcommand", tk::list({scroll, "set"}));
    root.call("ttk::scrollbar", scroll, "-orient", "vertical", "-command", tk::list({preview_path(), "yview"}));
    for (ImportField field : import_fields) {
        root.call(preview_path(), "heading", key_of(field), "-text", label_of(field));
        root.call(preview_path(), "column", key_of(field), "-width", field == ImportField::anzahl ? 60 : 150);
    }
    root.call(preview_path(), "heading", address_from_column, "-text", "Anschrift");
    root.call(preview_path(), "column", address_from_column, "-width", 90);
    root.call(preview_path(), "heading", note_column, "-text", "Hinweis");
    root.call(preview_path(), "column", note_column, "-width", 170);
    // Which address a row took is worth a column only where there are several.
    if (source_.format != ImportFormat::csv || source_.table.address_groups.size() < 2) {
        // Hides only the address column, the last but one. With six fields there are eight
        // columns: the loop takes 0 to 5, then the last, 7, is added, and 6 stays out. The column
        // still exists, so the rows carry a value for it either way.
        std::vector<tk::Obj> shown;
        for (std::size_t i = 0; i + 2 < columns.size(); ++i) shown.push_back(columns[i]);
        shown.push_back(columns.back());
        root.call(preview_path(), "configure", "-displaycolumns", tk::list(shown));
    }
    root.call(preview_path(), "tag", "configure", "present", "-foreground", "gray50");
    root.call(preview_path(), "tag", "configure", "skipped", "-foreground", "firebrick");
    root.call(preview_path(), "tag", "configure", "inactive", "-foreground", "gray35");
    root.call("pack", scroll, "-side", "right", "-fill", "y", "-padx", tk::list({0, 10}));
    root.call("pack", preview_path(), "-side", "top", "-fill", "both", "-expand", 1, "-padx", tk::list({10, 0}));
}

// Under each field's name a list of the file's columns (at most
// max_import_columns). Strasse and Plz/Ort offer "automatisch" where the
// header names addresses; a field read from two columns by the suggestion
// (first and last name) offers that pair as well.
void ImportDialog::build_column_choosers() {
    const std::string frame = top + ".mapping";
    root.call("frame", frame);
    root.call("pack", frame, "-side", "top", "-fill", "x", "-padx", 10, "-pady", 5);
    const std::size_t column_count = source_.table.table.column_count();
    int grid_column = 0;
    for (ImportField field : import_fields) {
        // choices and labels grow in step, so that a position in the combobox is also the position
        // of its column set. The first entry, an empty FieldColumns, stands for no column.
        std::vector<FieldColumns> choices{FieldColumns{}};
        std::vector<tk::Obj> labels{tk::Obj(no_column)};
        const bool may_be_automatic = field == ImportField::strasse || field == ImportField::plzort;
        if (may_be_automatic && !source_.table.address_groups.empty()) {
            choices.push_back({std::nullopt, std::nullopt, true});
            labels.emplace_back(automatic_column);
        }
        for (std::size_t column = 0; column < column_count; ++column) {
            choices.push_back({column, std::nullopt});
            labels.emplace_back(column_label(column));
        }
        const FieldColumns suggested = source_.table.mapping[field];
        // The single columns above cannot express a pair, so without this entry the suggestion
        // would not be found among the choices.
        if (suggested.first && suggested.second) {
            choices.push_back(suggested);
            labels.emplace_back(pair_label(*suggested.first, *suggested.second));
        }
        // Finds the position to preselect. For a Strasse suggested from column index 2, with
        // "automatisch" on offer, the list runs none, automatic, 0, 1, 2, so the position is 4.
        const auto current = std::find(choices.begin(), choices.end(), suggested);
        const std::string chooser = chooser_path(field);
        const std::string label = frame + ".label_" + std::string(key_of(field));
        root.call("label", label, "-text", label_of(field), "-anchor", "w");
        root.call("grid", label, "-row", 0, "-column", grid_column, "-sticky", "w");
        root.call("ttk::combobox", chooser, "-state", "readonly", "-width", 20, "-values", tk::list(labels));
        root.call(chooser, "current", static_cast<long long>(current == choices.end() ? 0 : current - choices.begin()));
        // The field is captured by value, as the callback runs long after the loop variable is
        // gone.
        root.call("bind", chooser, "<<ComboboxSelected>>",
                  command("Spalte wählen", [this, field](tk::Args) { column_chosen(field); }));
        root.call("grid", chooser, "-row", 1, "-column", grid_column, "-sticky", "we", "-padx", tk::list({0, 5}));
        root.call("grid", "columnconfigure", frame, grid_column, "-weight", 1);
        // column_chosen looks up these lists by the field's enum value, so import_fields has to
        // run through the fields in the order of their values, starting at 0.
        choices_.push_back(std::move(choices));
        ++grid_column;
    }
}

// "Spalte 3: Nachname": the column's number and its heading, or without a
// header its text in the first row.
std::string ImportDialog::column_label(std::size_t column) const {
    // Columns count from 0 in the code and from 1 for the user: index 2 reads "Spalte 3".
    std::string label = "Spalte " + std::to_string(column + 1);
    const std::string_view first = source_.table.table.cell(0, column);
    if (!first.empty()) label += ": " + std::string(first.substr(0, 60));
    return label;
}

// "Vorname + Nachname": the two headings, or "Spalte 2 + Spalte 3".
std::string ImportDialog::pair_label(std::size_t first, std::size_t second) const {
    const auto heading = [&](std::size_t column) {
        const std::string_view text = source_.table.table.cell(0, column);
        // Without a header the first row is already data, and two values of one address would not
        // name the columns, so the numbers are used instead.
        return source_.table.has_header && !text.empty() ? std::string(text.substr(0, 60))
                                                         : "Spalte " + std::to_string(column + 1);
    };
    return heading(first) + " + " + heading(second);
}

// Turns the position picked in the combobox into its column set and stores that in source_, where
// both the preview and the import read it.
void ImportDialog::column_chosen(ImportField field) {
    const std::vector<FieldColumns>& choices = choices_[static_cast<std::size_t>(field)];
    const long long index = root.call(chooser_path(field), "current").to_int(root.get());
    // Tk reports -1 when the combobox's text matches no entry; the mapping then stays as it was.
    if (index < 0 || static_cast<std::size_t>(index) >= choices.size()) return;
    source_.table.mapping[field] = choices[static_cast<std::size_t>(index)];
    show_preview();
}

// The file's first addresses as the import will treat them: cleaned, the
// count made a whole number, the ones left out marked, and the heading
// counting each kind over the whole file.
void ImportDialog::show_preview() {
    // Cleared before anything is read: if reading the addresses fails, the error does not stand
    // above rows of an earlier mapping. The empty string names the tree's root, whose children are
    // the rows.
    root.call(preview_path(), "delete", root.call(preview_path(), "children", ""));
    std::string summary;
    try {
        const std::vector<ImportedAddress> addresses = source_.addresses();
        // Built from all addresses, not only those listed below, because the heading counts the
        // whole file.
        const ImportResult built = build_import(addresses, *existing_, options());
        // built.treatments has an entry for each address, built.records only for the imported
        // ones, so the records need an index of their own. For imported, already present,
        // imported, rows 0 and 2 show records 0 and 1, and row 1 shows the file's own text.
        std::size_t record = 0;
        const std::size_t shown = std::min(preview_rows, addresses.size());
        for (std::size_t i = 0; i < shown; ++i) {
            const ImportTreatment treatment = built.treatments[i];
            const bool imported =
                treatment == ImportTreatment::imported || treatment == ImportTreatment::imported_inactive;
            std::vector<tk::Obj> cells;
            for (ImportField field : import_fields) {
                if (imported) {
                    cells.emplace_back(text_of(built.records[record], key_of(field)));
                } else {
                    // An address left out has no record, so its text comes from the file and is
                    // cleaned here.
                    cells.emplace_back(clean_field_text(addresses[i][field]));
                }
            }
            if (imported) ++record;
            cells.emplace_back(addresses[i].address_from);
            std::string note(treatment_note(treatment));
            if (addresses[i].postcode_mended) note += note.empty() ? "PLZ ergänzt" : ", PLZ ergänzt";
            cells.emplace_back(note);
            root.call(preview_path(), "insert", "", "end", "-values", tk::list(cells), "-tags", tag_of(treatment));
        }
        summary = preview_heading(built);
        // Added only when the list is cut short: with 250 addresses it says that the first 100 are
        // below, with 80 it says nothing.
        if (shown < addresses.size()) summary += " (die ersten " + std::to_string(shown) + " stehen unten)";
    } catch (const ImportError& error) {
        // The error takes the place of the counts and the dialog stays usable, so another column
        // can be tried.
        summary = error.what();
    } catch (const std::bad_alloc&) {
        summary = out_of_memory_error().what();
    }
    root.call(summary_path(), "configure", "-text", summary);
}

// Hands all addresses of the file to import_addresses_, not just the previewed ones. Its outcome
// decides about the dialog: an error or an empty message keeps it open with its settings, any
// other message closes it.
void ImportDialog::import() {
    if (closing()) return;
    std::string message;
    try {
        // The inner try turns a lack of memory into an ImportError. One try with two handlers
        // would not do, since an exception thrown in a handler is not caught by its neighbours.
        try {
            message = import_addresses_(source_.addresses(), options());
        } catch (const std::bad_alloc&) {
            throw out_of_memory_error();
        }
    } catch (const ImportError& error) {
        prompts().show_error(std::string(import_error_title), error.what(), top);
        return;
    }
    if (message.empty()) return;  // nothing written, as the user chose: the dialog stays
    close_window();
    // Shown over the main window, as the dialog's own window has just been closed.
    prompts().show_info("Import abgeschlossen", message, ".");
}

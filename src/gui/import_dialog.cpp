#include "import_dialog.h"

#include <algorithm>

#include "import/import_builder.h"
#include "import/import_error.h"
#include "message_boxes.h"
#include "record/address_record.h"
#include "screen_fit.h"

namespace {

constexpr const char* no_column = "(keine)";

// The table's heading of the field ("Firma", ..., "Anzahl").
std::string_view label_of(ImportField field) {
    return field_labels[static_cast<std::size_t>(text_key_index(key_of(field)))];
}

}  // namespace

ImportDialog::ImportDialog(DialogOwner& parent, tk::Interp& root, ImportSource source, ImportAddresses import_addresses)
    : Window(parent, root), source_(std::move(source)), import_addresses_(std::move(import_addresses)) {
    try {
        root.call("wm", "title", top, "Adressen importieren");
        build_layout();
        show_preview();
        root.call("update", "idletasks");
        const auto number = [&root](const char* what, const std::string& path) {
            return static_cast<int>(root.call("winfo", what, path).to_int(root.get()));
        };
        place_on_screen(
            root, top,
            {number("reqwidth", top), number("reqheight", top), number("x", ".") + 20, number("y", ".") + 20});
    } catch (...) {
        destroy_toplevel();
        throw;
    }
}

ImportDialog::~ImportDialog() { destroy_toplevel(); }

std::string ImportDialog::chooser_path(ImportField field) const {
    return top + ".mapping." + std::string(key_of(field));
}

void ImportDialog::build_layout() {
    root.call("label", summary_path(), "-anchor", "w", "-justify", "left");
    root.call("pack", summary_path(), "-side", "top", "-fill", "x", "-padx", 10, "-pady", tk::list({10, 5}));
    if (source_.format == ImportFormat::csv) build_column_choosers();

    std::vector<tk::Obj> columns;
    columns.reserve(import_fields.size());
    for (ImportField field : import_fields) columns.emplace_back(key_of(field));
    root.call("ttk::treeview", preview_path(), "-columns", tk::list(columns), "-show", "headings", "-height",
              static_cast<long long>(preview_rows), "-selectmode", "none");
    for (ImportField field : import_fields) {
        root.call(preview_path(), "heading", key_of(field), "-text", label_of(field));
        root.call(preview_path(), "column", key_of(field), "-width", field == ImportField::anzahl ? 60 : 150);
    }
    root.call("pack", preview_path(), "-side", "top", "-fill", "both", "-expand", 1, "-padx", 10);

    const std::string buttons = top + ".buttons";
    root.call("frame", buttons);
    root.call("pack", buttons, "-side", "top", "-pady", 10);
    root.call("button", import_button_path(), "-text", "Importieren", "-default", "active", "-command",
              command("Importieren", [this](tk::Args) { import(); }));
    root.call("button", cancel_button_path(), "-text", "Abbrechen", "-command",
              command("Abbrechen", [this](tk::Args) { close_window(); }));
    root.call("pack", import_button_path(), "-side", "left", "-padx", 5);
    root.call("pack", cancel_button_path(), "-side", "left", "-padx", 5);
    root.call("bind", top, "<Return>", tk::list({import_button_path(), "invoke"}));
}

// Under each field's name a list of the file's columns. A field read from two
// columns by the suggestion (first and last name) offers that pair as well.
void ImportDialog::build_column_choosers() {
    const std::string frame = top + ".mapping";
    root.call("frame", frame);
    root.call("pack", frame, "-side", "top", "-fill", "x", "-padx", 10, "-pady", 5);
    const std::size_t column_count = source_.table.column_count();
    int grid_column = 0;
    for (ImportField field : import_fields) {
        std::vector<FieldColumns> choices{FieldColumns{}};
        std::vector<tk::Obj> labels{tk::Obj(no_column)};
        for (std::size_t column = 0; column < column_count; ++column) {
            choices.push_back({column, std::nullopt});
            labels.emplace_back(column_label(column));
        }
        const FieldColumns suggested = source_.table.mapping[field];
        if (suggested.first && suggested.second) {
            choices.push_back(suggested);
            labels.emplace_back(pair_label(*suggested.first, *suggested.second));
        }
        const auto current = std::find(choices.begin(), choices.end(), suggested);
        const std::string chooser = chooser_path(field);
        root.call("label", frame + ".label_" + std::string(key_of(field)), "-text", label_of(field), "-anchor", "w");
        root.call("grid", frame + ".label_" + std::string(key_of(field)), "-row", 0, "-column", grid_column, "-sticky",
                  "w");
        root.call("ttk::combobox", chooser, "-state", "readonly", "-width", 20, "-values", tk::list(labels));
        root.call(chooser, "current", static_cast<long long>(current == choices.end() ? 0 : current - choices.begin()));
        root.call("bind", chooser, "<<ComboboxSelected>>",
                  command("Spalte wählen", [this, field](tk::Args) { column_chosen(field); }));
        root.call("grid", chooser, "-row", 1, "-column", grid_column, "-sticky", "we", "-padx", tk::list({0, 5}));
        root.call("grid", "columnconfigure", frame, grid_column, "-weight", 1);
        choices_.push_back(std::move(choices));
        ++grid_column;
    }
}

// "Spalte 3: Nachname": the column's number and its heading, or without a
// header its text in the first row.
std::string ImportDialog::column_label(std::size_t column) const {
    std::string label = "Spalte " + std::to_string(column + 1);
    const CsvRows& rows = source_.table.rows;
    if (!rows.empty() && column < rows.front().size() && !rows.front()[column].empty()) {
        label += ": " + rows.front()[column];
    }
    return label;
}

// "Vorname + Nachname": the two headings, or "Spalte 2 + Spalte 3".
std::string ImportDialog::pair_label(std::size_t first, std::size_t second) const {
    const CsvRows& rows = source_.table.rows;
    const auto heading = [&](std::size_t column) {
        const bool named =
            source_.table.has_header && !rows.empty() && column < rows.front().size() && !rows.front()[column].empty();
        return named ? rows.front()[column] : "Spalte " + std::to_string(column + 1);
    };
    return heading(first) + " + " + heading(second);
}

void ImportDialog::column_chosen(ImportField field) {
    const std::vector<FieldColumns>& choices = choices_[static_cast<std::size_t>(field)];
    const long long index = root.call(chooser_path(field), "current").to_int(root.get());
    if (index < 0 || static_cast<std::size_t>(index) >= choices.size()) return;
    source_.table.mapping[field] = choices[static_cast<std::size_t>(index)];
    show_preview();
}

// The first addresses as the import builds them: cleaned, those without a
// name and repeated ones left out, the count made a whole number.
void ImportDialog::show_preview() {
    root.call(preview_path(), "delete", root.call(preview_path(), "children", ""));
    std::string summary;
    try {
        const ImportResult built = build_import(source_.addresses(), {});
        const std::size_t shown = std::min(preview_rows, built.records.size());
        for (std::size_t i = 0; i < shown; ++i) {
            std::vector<tk::Obj> cells;
            cells.reserve(import_fields.size());
            for (ImportField field : import_fields) cells.emplace_back(text_of(built.records[i], key_of(field)));
            root.call(preview_path(), "insert", "", "end", "-values", tk::list(cells));
        }
        summary = "Die ersten " + std::to_string(shown) + " von " + std::to_string(built.imported()) +
                  " Adressen, wie sie importiert werden:";
    } catch (const ImportError& error) {
        summary = error.what();
    }
    root.call(summary_path(), "configure", "-text", summary);
}

void ImportDialog::import() {
    if (closing()) return;
    std::string message;
    try {
        message = import_addresses_(source_.addresses());
    } catch (const ImportError& error) {
        show_error(root, std::string(import_error_title), error.what(), top);
        return;
    }
    close_window();
    show_info(root, "Import abgeschlossen", message, ".");
}

#include "edit_record.h"

#include <optional>
#include <string>

#include "entry_keys.h"
#include "record/count.h"
#include "screen_fit.h"
#include "settings/config.h"

EditRecord::EditRecord(DialogOwner& parent, tk::Interp& root, RecordId id, Config& config)
    : Window(parent, root),
      model(config),
      record_id(root),
      aktiv(root),
      firma(root),
      name(root),
      strasse(root),
      plz_ort(root),
      email(root),
      anzahl(root) {
    try {
        root.call("bind", top, "<Return>", command("Adresse speichern", [this](tk::Args) { _update(); }));
        const std::optional<AddressRecord> record = model.get_by_id(id);
        if (!record) {
            throw RecordNotFound("Die Adresse mit der record_id " + std::to_string(id) +
                                 " gibt es in der Adressdatei " + model.json_file() + " nicht.");
        }
        root.call("wm", "title", top, "Adresse bearbeiten");
        record_id.set(id_of(*record));
        const std::array<tk::TextVar*, 7> inputs = texts();
        for (size_t i = 0; i < inputs.size(); ++i) inputs[i]->set(text_of(*record, text_keys[i]));
        build_layout();
    } catch (...) {
        destroy_toplevel();
        throw;
    }
}

EditRecord::~EditRecord() { destroy_toplevel(); }

std::array<tk::TextVar*, 7> EditRecord::texts() { return {&aktiv, &firma, &name, &strasse, &plz_ort, &email, &anzahl}; }

void EditRecord::build_layout() {
    const std::string fields = top + ".fields";
    root.call("frame", fields);
    root.call("pack", fields, "-side", "top", "-fill", "x", "-padx", 20, "-pady", 20);
    for (size_t column = 0; column < field_labels.size(); ++column) {
        const std::string label = fields + ".label" + std::to_string(column);
        root.call("label", label, "-text", field_labels[column]);
        root.call("grid", label, "-row", 0, "-column", static_cast<int>(column));
    }
    root.call(fields + ".label0", "configure", "-anchor", "w");

    const std::string check = fields + ".aktiv";
    root.call("checkbutton", check, "-variable", aktiv.name(), "-onvalue", "x", "-offvalue", "");
    root.call("grid", check, "-row", 1, "-column", 0);
    // An entry for each text after the mark.
    const std::array<tk::TextVar*, 7> inputs = texts();
    const char* entry_names[] = {"firma", "name", "strasse", "plz_ort", "email", "anzahl"};
    for (size_t i = 1; i < inputs.size(); ++i) {
        const std::string entry = fields + "." + entry_names[i - 1];
        root.call("entry", entry, "-textvariable", inputs[i]->name());
        root.call("grid", entry, "-row", 1, "-column", static_cast<int>(i), "-sticky", "ew");
        // A new address holds the field labels as placeholders: a click into
        // one selects it, so that typing replaces it.
        root.call("bind", entry, "<ButtonRelease-1>",
                  command("Platzhalter auswählen", [this, entry, i, inputs](tk::Args) {
                      if (inputs[i]->get() == field_labels[i]) select_all_text(root, entry);
                  }));
        // Narrower than asked, all alike, where the screen is too narrow.
        root.call("grid", "columnconfigure", fields, static_cast<int>(i), "-weight", 1);
    }

    const std::string buttons = top + ".buttons";
    root.call("frame", buttons);
    root.call("pack", buttons, "-side", "top", "-pady", 10);
    root.call("button", buttons + ".save", "-text", "Save", "-width", 8, "-command",
              command("Adresse speichern", [this](tk::Args) { _update(); }));
    root.call("button", buttons + ".cancel", "-text", "Abbrechen", "-width", 8, "-command",
              command("Abbrechen", [this](tk::Args) { close_window(); }));
    root.call("pack", buttons + ".save", "-side", "left");
    root.call("pack", buttons + ".cancel", "-side", "left");
    place();
}

// The dialog sets no position of its own: the window manager places it,
// over the main window, as the dialog is transient for it from the start. Where no
// window manager does, or where the dialog would lie off the screen or be
// wider than it, it lies centred over the main window, and its entries
// narrow. Measured while withdrawn, it shows only where it belongs.
void EditRecord::place() {
    root.call("wm", "withdraw", top);
    root.call("update", "idletasks");
    place_over_main_window(root, top);
    root.call("wm", "deiconify", top);
}

void EditRecord::_update() {
    if (closing()) return;
    // A count that the labels and the totals could not use is not written.
    if (!labels_of_count(anzahl.get())) {
        prompts().show_error("Fehlerhafte Anzahl", "Die Anzahl muss leer oder eine ganze Zahl sein.", top);
        return;
    }
    AddressRecord record = AddressRecord::object();
    record[std::string(record_key::record_id)] = record_id.get();
    const std::array<tk::TextVar*, 7> inputs = texts();
    for (size_t i = 0; i < inputs.size(); ++i) record[std::string(text_keys[i])] = inputs[i]->get();
    switch (parent.save_shown_record(model.json_file(), record)) {
        case DialogOwner::Saved::not_shown:
            model.update_record(record);
            break;
        case DialogOwner::Saved::saved:
            break;
        case DialogOwner::Saved::declined:
            return;  // nothing written: the inputs stay
    }
    close_window();
}

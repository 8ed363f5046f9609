/*
 * Shows the program's message boxes and runs two dialogs, one that edits an address and one that
 * edits the settings. A click or key runs a Tcl command made by Window::command, which counts the
 * running handler and lets its errors go on to the toolkit's error boundary. Saving reads the Tcl
 * variables behind the inputs, checks them, writes to the address store or the Config, and then
 * closes the dialog. Closing refreshes the main table, processes pending events and destroys the
 * toplevel. Widgets and variables are tied by name, so the toplevel has to go before the variables
 * do.
 */
#include "windows.h"

#include <exception>

#include "config.h"
#include "count.h"
#include "application.h"

// `parent` must name an existing window: Tk reports an error for a bad path, and the call then
// throws tk::Error.
void show_error(tk::Interp& interp, const std::string& message_title, const std::string& message,
                const std::string& parent) {
    interp.call("tk_messageBox", "-icon", "warning", "-type", "ok", "-title", message_title, "-message", message,
                "-parent", parent);
}

bool ask_yes_no(tk::Interp& interp, const std::string& title, const std::string& message,
                const std::string& parent) {
    // Tk returns the symbolic name of the pressed button, "yes" or "no", whatever label the
    // platform shows, so the comparison does not depend on the language.
    return interp.call("tk_messageBox", "-icon", "question", "-type", "yesno", "-default", "yes", "-title", title,
                       "-message", message, "-parent", parent)
               .str() == "yes";
}

namespace {

// Counts up for the whole run, so the path of a closed dialog is not given to a later one. A check
// whether ".dialog3" still exists therefore can't find another dialog's window.
unsigned long next_dialog_number = 0;

// What the settings file drops around a value: such a directory would read
// back as "".
bool is_blank_text(const std::string& text) { return text.find_first_not_of(" \t\n\r\f\v") == std::string::npos; }

}  // namespace

// ---------------------------------------------------------------- Window

// Counts a running handler. When the last one returns and the window is gone
// (closed by the handler, or with the main window), the object may be freed.
struct Window::BusyScope {
    Window& window;
    explicit BusyScope(Window& window) : window(window) { ++window.busy_; }
    // Handlers can nest: a second Escape may be processed by root.update() inside the first close.
    // busy_ then goes 1, 2, 1, 0, and the inner scope returns at 1, because the outer handler
    // still uses the object. No exception may leave here, since a destructor that throws ends the
    // program.
    ~BusyScope() {
        if (--window.busy_ > 0) return;
        try {
            if (!window.root.window_exists(window.top)) {
                // This may free `window`, so nothing after the call may touch it.
                window.root.call(window.parent.dialog_gone_command());
            }
        } catch (const std::exception&) {
            // The interpreter is going away; the Application frees its dialogs itself.
        }
    }
};

Window::Window(Application& parent, tk::Interp& root)
    : parent(parent), root(root), top(".dialog" + std::to_string(++next_dialog_number)) {
    root.call("toplevel", top);
    try {
        // A new toplevel would be titled with its path; it starts with the main window's title.
        root.call("wm", "title", top, root.call("wm", "title", "."));
        root.call("wm", "iconname", top, root.call("wm", "iconname", "."));
        // Tk passes events of the inner widgets to their toplevel's bindings too, so the command
        // runs several times while one dialog is torn down. It may also run while a handler is
        // still active; BusyScope calls it again once the last handler has returned.
        root.call("bind", top, "<Destroy>", parent.dialog_gone_command());
        const std::string close = command("Dialog schliessen", [this](tk::Args) { close_window(); });
        root.call("wm", "protocol", top, "WM_DELETE_WINDOW", close);
        // On the toplevel, so it fires in every widget of the dialog.
        root.call("bind", top, "<Escape>", close);
    } catch (...) {
        // ~Window does not run when this constructor throws, so the window and the commands
        // registered so far are removed here.
        destroy_toplevel();
        for (const std::string& name : commands_) root.delete_command(name);
        throw;
    }
}

// The commands hold `this` and must not outlive the object. The toplevel goes first, so no button
// or binding is left that names a deleted command.
Window::~Window() {
    destroy_toplevel();
    for (const std::string& name : commands_) root.delete_command(name);
}

void Window::destroy_toplevel() noexcept {
    try {
        // The check lets this run repeatedly: closing, the derived destructor and ~Window may each
        // call it for the same window.
        if (root.window_exists(top)) root.call("destroy", top);
    } catch (const std::exception&) {
    }
}

// The name comes from the interpreter's counter, so the same `what` can be registered twice, as
// "Adresse speichern" is for the Return key and for the button. The name is kept in commands_ for
// ~Window to delete.
std::string Window::command(const std::string& what, std::function<void(tk::Args)> handler) {
    std::string name = root.unique_name("dialog_command");
    root.command(name, what, [this, handler = std::move(handler)](tk::Args args) {
        // Declared outside the try block, so it is released last, after the catch has used `root`.
        // From then on the object may be gone, and nothing in this lambda may use `this`.
        BusyScope busy(*this);
        try {
            handler(args);
        } catch (...) {
            // With the main window gone the program is ending; nobody is left to tell.
            if (!root.window_exists(".")) return;
            throw;
        }
    });
    commands_.push_back(name);
    return name;
}

void Window::close_window() { _destroy_window(); }

void Window::_destroy_window() {
    if (closing_) return;  // a second Escape or click while this one still runs
    // Set before root.update() below, which can run this dialog's handlers again. It is not reset,
    // so the dialog counts as closing until it is freed.
    closing_ = true;
    // The dialog closes whatever the refresh does; a refresh error is
    // reported once the window and its grab are gone.
    std::exception_ptr refresh_error;
    if (parent.table_built()) {
        try {
            parent.populate_table();
        } catch (...) {
            refresh_error = std::current_exception();
        }
    }
    try {
        // Runs while the toplevel still exists, so keys and clicks already waiting for the dialog
        // are handled now and meet closing_.
        root.update();
    } catch (...) {
        // The first error is kept: if both the table refresh and the update fail, the refresh
        // error is the one reported.
        if (!refresh_error) refresh_error = std::current_exception();
    }
    destroy_toplevel();
    // Called from a handler, the object is still alive here, because the handler's BusyScope holds
    // busy_ above 0. The error passes through the wrapper made by command().
    if (refresh_error) std::rethrow_exception(refresh_error);
}

// ---------------------------------------------------------------- EditRecord

EditRecord::EditRecord(Application& parent, tk::Interp& root, RecordId id, Config& config)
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
        // The variables are filled before build_layout(), so the inputs show the address as soon
        // as they are created.
        record_id.set(id_of(*record));
        aktiv.set(text_of(*record, record_key::aktiv));
        firma.set(text_of(*record, record_key::firma));
        name.set(text_of(*record, record_key::name));
        strasse.set(text_of(*record, record_key::strasse));
        plz_ort.set(text_of(*record, record_key::plzort));
        email.set(text_of(*record, record_key::email));
        anzahl.set(text_of(*record, record_key::anzahl));
        build_layout();
    } catch (...) {
        // The variables still exist in this block. Once the exception leaves the constructor, they
        // are destroyed before ~Window runs, which would be too late to remove the widgets.
        destroy_toplevel();
        throw;
    }
}

// The members are destroyed after this body but before ~Window, so the toplevel has to go here.
EditRecord::~EditRecord() { destroy_toplevel(); }

void EditRecord::build_layout() {
    const std::string fields = top + ".fields";
    root.call("frame", fields);
    root.call("pack", fields, "-side", "top", "-fill", "x", "-padx", 20, "-pady", 20);
    const char* headings[] = {"Aktiv", "Firma", "Name", "Strasse", "Plz/Ort", "E-Mail", "Anzahl"};
    for (int column = 0; column < 7; ++column) {
        const std::string label = fields + ".label" + std::to_string(column);
        root.call("label", label, "-text", headings[column]);
        root.call("grid", label, "-row", 0, "-column", column);
    }
    root.call(fields + ".label0", "configure", "-anchor", "w");

    const std::string check = fields + ".aktiv";
    // The variable holds "x" when ticked and "" when cleared. Tk writes it when the box is
    // toggled, so another text loaded from the store stays as it is until then, and _update()
    // saves it unchanged.
    root.call("checkbutton", check, "-variable", aktiv.name(), "-onvalue", "x", "-offvalue", "");
    root.call("grid", check, "-row", 1, "-column", 0);
    // Both arrays must keep the order of `headings` without its first entry. Input i goes to
    // column i + 1: firma, i = 0, sits in column 1 under "Firma", and anzahl, i = 5, in column 6
    // under "Anzahl".
    const tk::TextVar* inputs[] = {&firma, &name, &strasse, &plz_ort, &email, &anzahl};
    const char* input_names[] = {"firma", "name", "strasse", "plz_ort", "email", "anzahl"};
    for (int i = 0; i < 6; ++i) {
        const std::string entry = fields + "." + input_names[i];
        root.call("entry", entry, "-textvariable", inputs[i]->name());
        root.call("grid", entry, "-row", 1, "-column", i + 1);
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
}

void EditRecord::_update() {
    // A Return still pending when the dialog is cancelled is processed by the update during
    // closing; without this check it would save the discarded inputs.
    if (closing()) return;
    // A count that the labels and the totals could not use is not written.
    if (!labels_of_count(anzahl.get())) {
        show_error(root, "Fehlerhafte Anzahl", "Die Anzahl muss leer oder eine ganze Zahl sein.", top);
        return;
    }
    AddressRecord record = AddressRecord::object();
    // No input shows record_id, so it is still the id read when the dialog opened, and
    // update_record() gets the same address.
    record[std::string(record_key::record_id)] = record_id.get();
    record[std::string(record_key::aktiv)] = aktiv.get();
    record[std::string(record_key::firma)] = firma.get();
    record[std::string(record_key::name)] = name.get();
    record[std::string(record_key::strasse)] = strasse.get();
    record[std::string(record_key::plzort)] = plz_ort.get();
    record[std::string(record_key::email)] = email.get();
    record[std::string(record_key::anzahl)] = anzahl.get();
    // If this throws, close_window() is not reached, and the dialog stays open with the inputs as
    // typed.
    model.update_record(record);
    close_window();
}

// ---------------------------------------------------------------- SettingsWindow

SettingsWindow::SettingsWindow(Application& parent, tk::Interp& root, Config& config)
    : Window(parent, root), config(config), json_file(root), csv_file(root) {
    try {
        const long long x = root.call("winfo", "x", ".").to_int(root.get());
        const long long y = root.call("winfo", "y", ".").to_int(root.get());
        // Places the dialog 20 pixels right of and below the main window: at x = 100, y = 50 the
        // text is "500x630+120+70". A negative sum is valid too: x = -30 gives "+-10", which Tk
        // reads as 10 pixels beyond the left screen edge.
        root.call("wm", "geometry", top,
                  "500x630+" + std::to_string(x + 20) + "+" + std::to_string(y + 20));
        // Held by pointer because a Variable can be neither copied nor moved, which a growing
        // vector would need. All four must exist before build_layout() and load_config(), which
        // index 0 to 3.
        for (int i = 0; i < 4; ++i) absender_line.push_back(std::make_unique<tk::TextVar>(root));
        build_layout();
        load_config();
    } catch (...) {
        // As in EditRecord, the widgets must go while the variables still exist.
        destroy_toplevel();
        throw;
    }
}

SettingsWindow::~SettingsWindow() {
    // Removes the widgets before the variables, which are destroyed after this body, and before
    // the heading's font is deleted.
    destroy_toplevel();
    try {
        if (!heading_font.empty()) root.call("font", "delete", heading_font);
    } catch (const std::exception&) {
    }
}

void SettingsWindow::build_layout() {
    // A fresh name is needed because Tk refuses to create a named font that already exists.
    heading_font = root.unique_name("heading_font");
    root.call("font", "create", heading_font, "-family", "Ubuntu Mono", "-size", 20, "-weight", "bold");
    root.call("label", top + ".heading", "-text", "Einstellungen", "-font", heading_font);
    root.call("pack", top + ".heading", "-pady", 20);
    root.call("label", top + ".json_label", "-text", "Datenpfad JSON Datei");
    root.call("pack", top + ".json_label");

    const std::string paths = top + ".paths";
    root.call("frame", paths);
    root.call("pack", paths, "-pady", 10);
    root.call("entry", paths + ".json", "-width", 50, "-textvariable", json_file.name());
    root.call("grid", paths + ".json", "-row", 1, "-column", 0);
    root.call("button", paths + ".json_choose", "-text", "Pfad", "-command",
              command("Datenpfad JSON Datei", [this](tk::Args) { set_json_path(json_file.get()); }));
    root.call("grid", paths + ".json_choose", "-row", 1, "-column", 1);
    root.call("label", paths + ".csv_label", "-text", "Datenpfad CSV Export Datei");
    root.call("grid", paths + ".csv_label", "-row", 2, "-column", 0);
    root.call("entry", paths + ".csv", "-width", 50, "-textvariable", csv_file.name());
    root.call("grid", paths + ".csv", "-row", 3, "-column", 0);
    root.call("button", paths + ".csv_choose", "-text", "Pfad", "-command",
              command("Datenpfad CSV Datei", [this](tk::Args) { set_csv_path(csv_file.get()); }));
    root.call("grid", paths + ".csv_choose", "-row", 3, "-column", 1);

    const std::string sender = top + ".sender";
    root.call("frame", sender);
    // The pair is one Tcl list in one word: 10 pixels above the frame and 40 below.
    root.call("pack", sender, "-pady", tk::list({10, 40}));
    root.call("label", sender + ".label", "-text", "Absender");
    root.call("pack", sender + ".label", "-side", "top");
    for (int i = 0; i < 4; ++i) {
        const std::string entry = sender + ".line" + std::to_string(i);
        root.call("entry", entry, "-width", 50, "-textvariable", absender_line[static_cast<size_t>(i)]->name());
        root.call("pack", entry, "-side", "top");
    }

    const std::string buttons = top + ".buttons";
    root.call("frame", buttons);
    root.call("pack", buttons);
    root.call("button", buttons + ".ok", "-text", "Ok", "-command",
              command("Einstellungen speichern", [this](tk::Args) { ok(); }));
    root.call("button", buttons + ".cancel", "-text", "Abbrechen", "-command",
              command("Abbrechen", [this](tk::Args) { cancel(); }));
    root.call("pack", buttons + ".ok", "-side", "left");
    root.call("pack", buttons + ".cancel", "-side", "left");
}

void SettingsWindow::load_config() {
    json_file.set(config.get("json", "path"));
    csv_file.set(config.get("csv", "path"));
    for (int i = 0; i < 4; ++i) absender_line[static_cast<size_t>(i)]->set(config.get("absender", std::to_string(i)));
}

std::string SettingsWindow::choose_directory(const std::string& initial_dir, const std::string& title) {
    const std::string start = initial_dir.empty() ? "~/" : initial_dir;
    // No -parent: the chooser belongs to the main window and is placed over it.
    const std::string chosen = root.call("tk_chooseDirectory", "-initialdir", start, "-title", title).str();
    // Tk returns "" when the chooser is cancelled. The entry then keeps its directory, or gets
    // "~/" if it was empty.
    return chosen.empty() ? start : chosen;
}

void SettingsWindow::set_json_path(const std::string& initial_dir) {
    json_file.set(choose_directory(initial_dir, "Datenpfad JSON Datei"));
}

void SettingsWindow::set_csv_path(const std::string& initial_dir) {
    csv_file.set(choose_directory(initial_dir, "Datenpfad CSV Datei"));
}

void SettingsWindow::ok() {
    if (closing()) return;
    const std::string json = json_file.get();
    const std::string csv = csv_file.get();
    // Both paths are checked before the first config.set(), so refused input changes no setting.
    // The sender lines are not checked and may be empty.
    if (is_blank_text(json) || is_blank_text(csv)) {
        show_error(root, "Fehlerhafte Konfiguration", "Pfad für JSON oder CSV Datei fehlt", top);
        return;
    }
    config.set("json", "path", json);
    config.set("csv", "path", csv);
    for (int i = 0; i < 4; ++i) {
        config.set("absender", std::to_string(i), absender_line[static_cast<size_t>(i)]->get());
    }
    // Comes after the settings are stored, so the table refresh during closing runs with the new
    // values in `config`.
    close_window();
}

// Needs no closing() check of its own, because _destroy_window() returns at once on a second call.
// The inputs are dropped without touching `config`.
void SettingsWindow::cancel() { close_window(); }

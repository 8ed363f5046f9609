/*
 * Shows the settings in a dialog whose entries are bound to Tcl variables. The constructor creates
 * the variables, builds the widgets on them, places the window and then fills the variables from
 * the config. Edits and chosen directories stay in the variables until ok() has checked the two
 * paths and copies everything back, so cancel() has nothing to undo and just closes.
 */
#include "settings_window.h"

#include "screen_fit.h"
#include "settings/config.h"
#include "system/text.h"

namespace {

// What the settings file drops around a value: such a directory would read
// back as "".
bool is_blank_text(const std::string& text) { return trim(text, c_locale_blanks).empty(); }

}  // namespace

SettingsWindow::SettingsWindow(DialogOwner& parent, tk::Interp& root, Config& config)
    : Window(parent, root), config(config), json_file(root), csv_file(root) {
    try {
        // build_layout() hands the names of these variables to the entries, so all four must exist
        // before it runs.
        for (int i = 0; i < 4; ++i) absender_line.push_back(std::make_unique<tk::TextVar>(root));
        build_layout();
        place();
        load_config();
    } catch (...) {
        // When a constructor throws, its own destructor does not run, so the toplevel is taken
        // down here, while the variables its entries use still exist.
        destroy_toplevel();
        throw;
    }
}

SettingsWindow::~SettingsWindow() {
    // The widgets go first, while the font and the variables they use still exist.
    destroy_toplevel();
    try {
        if (!heading_font_.empty()) root.call("font", "delete", heading_font_);
    } catch (const std::exception&) {
    }
}

void SettingsWindow::build_layout() {
    // A unique name lets `font create` succeed even if another settings window already has its own
    // heading font.
    heading_font_ = root.unique_name("heading_font");
    root.call("font", "create", heading_font_, "-family", "Ubuntu Mono", "-size", 20, "-weight", "bold");
    root.call("label", top + ".heading", "-text", "Einstellungen", "-font", heading_font_);
    root.call("pack", top + ".heading", "-pady", 20);
    root.call("label", top + ".json_label", "-text", "Datenpfad JSON Datei");
    root.call("pack", top + ".json_label");

    const std::string paths = top + ".paths";
    root.call("frame", paths);
    root.call("pack", paths, "-pady", 10);
    root.call("entry", paths + ".json", "-width", 50, "-textvariable", json_file.name());
    root.call("grid", paths + ".json", "-row", 1, "-column", 0);
    // The handler reads the entry when the button is clicked, so a path typed by hand is where the
    // chooser starts.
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
    // A pair pads the two sides differently: 10 pixels above the frame, 40 below it.
    root.call("pack", sender, "-pady", tk::list({10, 40}));
    root.call("label", sender + ".label", "-text", "Absender");
    root.call("pack", sender + ".label", "-side", "top");
    for (int i = 0; i < 4; ++i) {
        const std::string entry = sender + ".line" + std::to_string(i);
        // The index ties entry, variable and config key together: `.line0` edits
        // `absender_line[0]`, which is stored under "absender", "0".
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

// 500x630, 20 pixels right of and below the main window; wider when larger
// fonts make the contents wider, so that both "Pfad" buttons show whole.
// Measured while withdrawn, it shows only where it belongs.
void SettingsWindow::place() {
    root.call("wm", "withdraw", top);
    place_below_main_window(root, top, 500, 630);
    root.call("wm", "deiconify", top);
}

// Overwrites whatever the entries hold; they show the new values at once because they are bound to
// the variables.
void SettingsWindow::load_config() {
    json_file.set(config.get("json", "path"));
    csv_file.set(config.get("csv", "path"));
    for (int i = 0; i < 4; ++i) absender_line[static_cast<size_t>(i)]->set(config.get("absender", std::to_string(i)));
}

// The result is never empty: a cancelled chooser gives "", and then the starting directory is
// returned. With an empty entry and a cancelled chooser, the entry therefore becomes "~/".
std::string SettingsWindow::choose_directory(const std::string& initial_dir, const std::string& title) {
    const std::string start = initial_dir.empty() ? "~/" : initial_dir;
    const std::string chosen = prompts().choose_directory(top, start, title);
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
    // Read once, so that the text checked is the text saved.
    const std::string json = json_file.get();
    const std::string csv = csv_file.get();
    // Checked before the first set(), so refused input leaves the config untouched and the window
    // open for correction. A path of blanks alone is refused too, while the sender lines may be
    // empty.
    if (is_blank_text(json) || is_blank_text(csv)) {
        prompts().show_error("Fehlerhafte Konfiguration", "Pfad für JSON oder CSV Datei fehlt", top);
        return;
    }
    config.set("json", "path", json);
    config.set("csv", "path", csv);
    for (int i = 0; i < 4; ++i) {
        config.set("absender", std::to_string(i), absender_line[static_cast<size_t>(i)]->get());
    }
    // Reached only when every set() has returned; if one throws, the window stays open with the
    // user's input.
    close_window();
}

void SettingsWindow::cancel() { close_window(); }

/*
 * Creates the main window's menus and their shortcuts through Tcl calls. add_command serves the
 * entries with a single Control key or none, while undo, redo and the guide are added directly
 * because their keys differ from that pattern. show_undo_and_redo later changes the first two
 * entries of the edit menu by position, so build_menu_bar has to run first. The state of the menus
 * lives in the interpreter alone.
 */
#include "menu_bar.h"

#include "system/ascii.h"

namespace {

void add_command(tk::Interp& tcl, const std::string& menu, const MenuCommand& entry) {
    if (entry.key.empty()) {
        tcl.call(menu, "add", "command", "-label", entry.label, "-command", entry.command);
        return;
    }
    const std::string shown = ascii_upper(entry.key);
    // The accelerator is only text in the menu; the key does nothing until it is bound below.
    tcl.call(menu, "add", "command", "-label", entry.label, "-command", entry.command, "-accelerator", "Ctrl+" + shown);
    // On the main window, so the shortcut works in every widget of it; with
    // Caps Lock on too.
    for (const std::string& key : {entry.key, shown}) tcl.call("bind", ".", "<Control-" + key + ">", entry.command);
}

}  // namespace

void build_menu_bar(tk::Interp& tcl, const MenuBarCommands& commands) {
    tcl.call("menu", menu_bar_path, "-tearoff", 0);
    tcl.call("menu", file_menu_path, "-tearoff", 0);
    tcl.call("menu", help_menu_path, "-tearoff", 0);
    tcl.call("menu", edit_menu_path, "-tearoff", 0);
    tcl.call(menu_bar_path, "add", "cascade", "-label", "Datei", "-menu", file_menu_path);
    tcl.call(menu_bar_path, "add", "cascade", "-label", "Bearbeiten", "-menu", edit_menu_path);
    tcl.call(menu_bar_path, "add", "cascade", "-label", "Hilfe", "-menu", help_menu_path);

    for (const MenuCommand& entry : commands.file_commands) add_command(tcl, file_menu_path, entry);
    tcl.call(file_menu_path, "add", "separator");
    add_command(tcl, file_menu_path, {"Beenden", commands.quit, "q"});
    // Undo and redo have to stay the first two entries, as show_undo_and_redo addresses them as 0
    // and 1. That also relies on the menu having no tear-off entry, which would take position 0.
    tcl.call(edit_menu_path, "add", "command", "-label", "Rückgängig", "-command", commands.undo, "-accelerator",
             "Ctrl+Z");
    tcl.call(edit_menu_path, "add", "command", "-label", "Wiederholen", "-command", commands.redo, "-accelerator",
             "Ctrl+Y");
    // Shift turns Ctrl+Z into the redo; Caps Lock alone does not.
    for (const char* key : {"<Control-z>", "<Control-Z>"}) tcl.call("bind", ".", key, commands.undo);
    // Tk runs the most specific binding that matches, so with Shift held these win over the plain
    // Control ones for undo.
    for (const char* key : {"<Control-y>", "<Control-Y>", "<Control-Shift-Z>", "<Control-Shift-z>"})
        tcl.call("bind", ".", key, commands.redo);
    // Both start out disabled. That affects only the menu entries: the keys stay bound, so the
    // commands can be called with nothing to undo or redo.
    show_undo_and_redo(tcl, "", "");
    tcl.call(help_menu_path, "add", "command", "-label", "Erste Schritte", "-command", commands.guide, "-accelerator",
             "F1");
    tcl.call("bind", ".", "<F1>", commands.guide);
    add_command(tcl, help_menu_path, {"Über Quendal Adress-Etiketten Verwaltung", commands.about, ""});

    tcl.call(".", "configure", "-menu", menu_bar_path);
}

void show_undo_and_redo(tk::Interp& tcl, const std::string& undo_what, const std::string& redo_what) {
    // The text decides label and state together: "Löschen" gives "Rückgängig: Löschen", enabled;
    // an empty one gives the bare label, disabled.
    const auto show = [&](int index, const char* label, const std::string& what) {
        tcl.call(edit_menu_path, "entryconfigure", index, "-label",
                 what.empty() ? std::string(label) : std::string(label) + ": " + what, "-state",
                 what.empty() ? "disabled" : "normal");
    };
    show(0, "Rückgängig", undo_what);
    show(1, "Wiederholen", redo_what);
}

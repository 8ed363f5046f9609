#include "menu_bar.h"

#include "system/ascii.h"

namespace {

void add_command(tk::Interp& tcl, const std::string& menu, const MenuCommand& entry) {
    if (entry.key.empty()) {
        tcl.call(menu, "add", "command", "-label", entry.label, "-command", entry.command);
        return;
    }
    const std::string shown = ascii_upper(entry.key);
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
    tcl.call(menu_bar_path, "add", "cascade", "-label", "Datei", "-menu", file_menu_path);
    tcl.call(menu_bar_path, "add", "cascade", "-label", "Hilfe", "-menu", help_menu_path);

    for (const MenuCommand& entry : commands.file_commands) add_command(tcl, file_menu_path, entry);
    tcl.call(file_menu_path, "add", "separator");
    add_command(tcl, file_menu_path, {"Beenden", commands.quit, "q"});
    tcl.call(help_menu_path, "add", "command", "-label", "Erste Schritte", "-command", commands.guide, "-accelerator",
             "F1");
    tcl.call("bind", ".", "<F1>", commands.guide);
    add_command(tcl, help_menu_path, {"Über Quendal Adress-Etiketten Verwaltung", commands.about, ""});

    tcl.call(".", "configure", "-menu", menu_bar_path);
}

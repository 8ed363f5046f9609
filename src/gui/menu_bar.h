#pragma once
// The main window's menu bar: "Datei" with the program's commands and
// "Beenden", "Bearbeiten" with undo and redo, "Hilfe" with the guide and the
// about box.

#include <string>
#include <vector>

#include "toolkit.h"

// One command of the "Datei" menu, with its shortcut: Control and `key`,
// shown as "Ctrl+" and the key in capitals ("" for none).
struct MenuCommand {
    std::string label;
    std::string command;  // a Tcl command name
    std::string key;
};

struct MenuBarCommands {
    // Above the separator, in this order.
    std::vector<MenuCommand> file_commands;
    std::string quit;   // "Beenden", Ctrl+Q
    std::string undo;   // "Rückgängig", Ctrl+Z
    std::string redo;   // "Wiederholen", Ctrl+Y and Ctrl+Shift+Z
    std::string guide;  // "Erste Schritte", F1
    std::string about;  // "Über …"
};

inline constexpr const char* menu_bar_path = ".menubar";
inline constexpr const char* file_menu_path = ".menubar.datei";
inline constexpr const char* edit_menu_path = ".menubar.bearbeiten";
inline constexpr const char* help_menu_path = ".menubar.hilfe";

// Puts the menu bar on the main window and binds the shortcuts there.
void build_menu_bar(tk::Interp& tcl, const MenuBarCommands& commands);

// "Rückgängig: <was>" and "Wiederholen: <was>", each disabled where there
// is nothing (an empty `what`).
void show_undo_and_redo(tk::Interp& tcl, const std::string& undo_what, const std::string& redo_what);

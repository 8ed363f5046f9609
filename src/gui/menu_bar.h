#pragma once
// The main window's menu bar: "Datei" with the program's commands and
// "Beenden", "Hilfe" with the guide and the about box.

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
    std::string guide;  // "Erste Schritte", F1
    std::string about;  // "Über …"
};

inline constexpr const char* menu_bar_path = ".menubar";
inline constexpr const char* file_menu_path = ".menubar.datei";
inline constexpr const char* help_menu_path = ".menubar.hilfe";

// Puts the menu bar on the main window and binds the shortcuts there.
void build_menu_bar(tk::Interp& tcl, const MenuBarCommands& commands);

#pragma once
// The program's two message boxes: every warning and every yes/no question
// goes through here.

#include <string>

#include "toolkit.h"

// A modal warning (warning icon, one OK button) over the window `parent`;
// returns when the user has dismissed it.
void show_error(tk::Interp& interp, const std::string& message_title, const std::string& message,
                const std::string& parent = ".");

// A modal note (information icon, one OK button) over `parent`.
void show_info(tk::Interp& interp, const std::string& message_title, const std::string& message,
               const std::string& parent = ".");

// A modal yes/no question over `parent`, "yes" the default. Escape or closing
// the box counts as "no".
bool ask_yes_no(tk::Interp& interp, const std::string& title, const std::string& message,
                const std::string& parent = ".");

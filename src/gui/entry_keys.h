#pragma once
// Keys that every entry of the program shares.

#include <string>

#include "toolkit.h"

// Ctrl+A in any entry selects its whole text (in place of Tk's jump to the
// start of the line).
void bind_select_all(tk::Interp& interp);

// Selects the whole text of `entry`, the insert cursor at its end, so that
// typing replaces it.
void select_all_text(tk::Interp& interp, const std::string& entry);

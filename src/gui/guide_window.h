#pragma once
// "Erste Schritte": a short guide to the program in a window of its own,
// which the user can keep open beside the main window while working.

#include <string>

#include "settings/user_guide.h"
#include "toolkit.h"

inline constexpr const char* guide_window_path = ".guide";

// Shows the guide built into the program, with the paths of this user; a
// guide window already open comes to the front instead. Scrollable,
// resizable, closed with Escape.
void show_guide(tk::Interp& interp, const GuidePaths& paths);

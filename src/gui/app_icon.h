#pragma once
// The program's icon on its windows.

#include "toolkit.h"

// Makes the icon, built into the program, the icon of the main window and of
// every window created after it.
void set_window_icon(tk::Interp& interp);

#pragma once
// Keys that users try in a table, beyond the tree view's own Up and Down:
// Ctrl+A selects every row shown, and Home, End, Ctrl+Home, Ctrl+End, Page Up
// and Page Down move the focus row.

#include <string>

#include "toolkit.h"

// Binds the keys on the tree view `table`, whose rows are all top-level
// items: Ctrl+A selects every row shown, the focus row staying; Home and
// Ctrl+Home make the first row the focus row and the only selected row and
// scroll it into view, End and Ctrl+End the last; Page Up and Page Down move
// the focus row by the rows that fit in the view (without a focus row, from
// the first row in view). The tree view's other keys stay as they are.
void bind_table_keys(tk::Interp& interp, const std::string& table);

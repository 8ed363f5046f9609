#pragma once
// The one cleaning every imported text gets before it becomes part of an
// address, and that duplicates are compared after.

#include <string>
#include <string_view>

// Blanks (space, tab, no-break space) trimmed at both ends; a text of several
// lines becomes one, its non-empty lines joined with ", " (the table and the
// edit dialog show one line per field); tabs inside become blanks and other
// control characters are dropped.
std::string clean_field_text(std::string_view text);

// Whether clean_field_text(text) is empty, without building it.
bool is_blank_text(std::string_view text);

// The non-empty texts among `first` and `second`, each cleaned, joined with
// one blank.
std::string join_field_texts(std::string_view first, std::string_view second);

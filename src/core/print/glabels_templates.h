#pragma once
// The label designer's template collection (Debian package glabels-data):
// XML files that describe label sheets by maker and article number. Only
// rectangular labels are read; round, elliptic and disc labels are skipped.

#include <iosfwd>
#include <string>
#include <vector>

#include "print/label_sheet.h"

inline constexpr const char* glabels_template_directory = "/usr/share/libglabels-3.0/templates";

// Every rectangular template of the "*-templates.xml" files in `directory`,
// named "Maker Article" ("Zweckform 3475"), with references to an equivalent
// article resolved, each described in German from its measures. Page sizes
// come from "paper-sizes.xml" there. A file or a template that cannot be read
// is skipped; a missing directory gives none. A single label on a page of its
// own is a roll printer's, set landscape.
// The result is in the order of the files (sorted by name) and of the
// templates in them; a name seen before is skipped.
std::vector<LabelSheet> load_glabels_templates(const std::string& directory = glabels_template_directory);

// The templates a user made or got: every "*.template" file in
// `directories` (in that order, each sorted by name), in the same format. A
// file that cannot be read or holds no usable sheet is skipped with a line on
// `notes`. Paper sizes come from `paper_directory`.
std::vector<LabelSheet> load_user_templates(const std::vector<std::string>& directories, std::ostream& notes,
                                            const std::string& paper_directory = glabels_template_directory);

// Where the label designer of that data looks for templates of the user's:
// ~/.glabels (for hand-made ones) and $XDG_CONFIG_HOME/libglabels-3.0/templates
// (its own editor's; ~/.config when the variable is not set).
std::vector<std::string> user_template_directories();
// ~/.glabels, where this program saves a sheet of the user's.
std::string own_template_directory();

// A length as the templates write it: a number with an optional unit "pt"
// (the default), "in", "mm", "cm" or "pc"; blank is 0. In points; false when
// it is no such length.
bool parse_template_length(const char* text, double& points);

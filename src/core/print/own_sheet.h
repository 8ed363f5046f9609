#pragma once
// A sheet of the user's own measures ("Eigener Bogen"), kept as a template
// file in the template collection's own format, so that the label designer
// of that collection offers the same sheet.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "print/glabels_templates.h"
#include "print/label_sheet.h"

struct OwnSheetDesign {
    std::string name;          // "Zweckform 3422": the maker, then the article
    std::string paper = "A4";  // one of own_sheet_papers
    int columns = 3;
    int rows = 8;
    // In millimetres.
    double label_width = 70;
    double label_height = 36;
    double top = 4.5;
    double left = 0;
    double pitch_x = 70;  // from one label's left edge to the next one's
    double pitch_y = 36;
    double corner_radius = 0;
};

// The papers an own sheet can have.
inline const std::vector<std::string> own_sheet_papers = {"A4", "A5", "Letter"};

// The sheet of these measures, as the template reader would read it from the
// file. Throws PrintError saying what is wrong when they make no sheet.
LabelSheet own_sheet(const OwnSheetDesign& design);

// The template file's text.
std::string own_template_xml(const OwnSheetDesign& design);

// The file name for a sheet's name: "Zweckform 3422.template", with no "/".
std::string own_template_file_name(const std::string& name);

// Writes the template into `directory` (made when missing) in one replace,
// and returns the file's path. Throws PrintError for measures that make no
// sheet, FileError when it cannot be written.
std::string save_own_template(const OwnSheetDesign& design, const std::string& directory = own_template_directory());

// A number as the user types it into a measure's field: "1,5", "-0.5", "70".
// nullopt for anything else.
std::optional<double> typed_number(std::string_view text);
// A number for such a field: "1,5", "70", "-0,25".
std::string number_for_entry(double value);

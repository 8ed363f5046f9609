/*
 * Turns the measures of a label sheet into a LabelSheet and into the XML text of a template file,
 * and writes that file. Both results go through check(): own_sheet() calls it first,
 * own_template_xml() gets it by calling own_sheet(), and save_own_template() builds the text
 * before it touches the disk, so bad measures leave nothing behind. Problems with the measures
 * leave as PrintError with a German text. The last two functions convert between the decimal comma
 * of an entry field and a double, using the number helpers of the print settings.
 */
#include "print/own_sheet.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <pugixml.hpp>
#include <sstream>

#include "print/print_error.h"
#include "print/print_settings.h"
#include "system/atomic_file.h"

namespace {

// Bounds the grid at 50 x 50, so own_sheet() builds at most 2500 cells.
constexpr int max_cells_per_side = 50;
// The text's distance from the label's edge that the file gives.
constexpr double own_sheet_margin_mm = 2;

// One paper under two names: `name` is what a design holds and messages show, `template_id` is
// what the file's size attribute gets. They differ for Letter, which is written as "US-Letter".
struct Paper {
    std::string_view name;
    const char* template_id;
    double width_mm, height_mm;
};
constexpr Paper papers[] = {{"A4", "A4", 210, 297}, {"A5", "A5", 148, 210}, {"Letter", "US-Letter", 215.9, 279.4}};

// The match is exact, so "a4" is refused. The reference points into the constant table and stays
// valid for the whole run.
const Paper& paper_of(const std::string& name) {
    for (const Paper& paper : papers) {
        if (paper.name == name) return paper;
    }
    throw PrintError("Das Papier \"" + name + "\" gibt es nicht; möglich sind A4, A5 und Letter.");
}

// Removes blanks and tabs only; a line break at either end stays, and check() refuses it. Text of
// nothing but blanks gives "".
std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// "Zweckform 3422": maker "Zweckform", article "3422"; one word is the maker.
std::pair<std::string, std::string> brand_and_part(const std::string& name) {
    // Trimming first ensures that the blank found next stands between two words. Only the first
    // one divides: "Avery Zweckform 3422" gives "Avery" and "Zweckform 3422".
    const std::string whole = trimmed(name);
    const std::size_t space = whole.find(' ');
    if (space == std::string::npos) return {whole, ""};
    return {whole.substr(0, space), trimmed(whole.substr(space + 1))};
}

// The number text has a decimal point whatever the user's locale, so 4.5 becomes "4.5mm".
std::string length(double millimetres) { return stored_number_text(millimetres) + "mm"; }

// Throws at the first rule broken, so the order matters: later tests rely on the numbers being
// finite and the counts being in range.
void check(const OwnSheetDesign& design) {
    if (trimmed(design.name).empty()) throw PrintError("Bitte dem Bogen einen Namen geben (Marke und Artikel).");
    if (design.name.find_first_of("\n\r\t") != std::string::npos) {
        throw PrintError("Der Name des Bogens muss eine Zeile sein.");
    }
    const Paper& paper = paper_of(design.paper);
    const auto finite = [](double v) { return std::isfinite(v); };
    // NaN has to be caught here: each comparison further down is false for NaN and would let it
    // pass.
    if (!finite(design.label_width) || !finite(design.label_height) || !finite(design.top) || !finite(design.left) ||
        !finite(design.pitch_x) || !finite(design.pitch_y) || !finite(design.corner_radius)) {
        throw PrintError("Jedes Maß muss eine Zahl sein.");
    }
    if (design.columns < 1 || design.rows < 1 || design.columns > max_cells_per_side ||
        design.rows > max_cells_per_side) {
        throw PrintError("Spalten und Zeilen: je 1 bis " + std::to_string(max_cells_per_side) + ".");
    }
    if (design.label_width <= 0 || design.label_height <= 0) {
        throw PrintError("Breite und Höhe der Etiketten müssen größer als 0 sein.");
    }
    if (design.top < 0 || design.left < 0) throw PrintError("Die Ränder dürfen nicht negativ sein.");
    // With a single column the pitch is not used, so any finite value will do. The tiny tolerance
    // accepts a pitch equal to the width that came out a rounding error smaller.
    if (design.columns > 1 && design.pitch_x < design.label_width - 1e-9) {
        throw PrintError("Der waagrechte Abstand ist kleiner als die Breite: die Etiketten überlappen.");
    }
    if (design.rows > 1 && design.pitch_y < design.label_height - 1e-9) {
        throw PrintError("Der senkrechte Abstand ist kleiner als die Höhe: die Etiketten überlappen.");
    }
    // Two corners share each side, so twice the radius must fit the shorter one: a 70 x 36 label
    // allows up to 18.
    if (design.corner_radius < 0 || 2 * design.corner_radius > std::min(design.label_width, design.label_height)) {
        throw PrintError("Der Eckenradius muss zwischen 0 und der halben Breite oder Höhe liegen.");
    }
    // Far edges of the last column and row. The default design gives 0 + 2 * 70 + 70 = 210 and 4.5
    // + 7 * 36 + 36 = 292.5, which fits A4.
    const double right = design.left + (design.columns - 1) * design.pitch_x + design.label_width;
    const double bottom = design.top + (design.rows - 1) * design.pitch_y + design.label_height;
    // Half a millimetre of overhang is let through, so on A4 a right edge at 210.5 passes and one
    // at 210.6 does not.
    if (right > paper.width_mm + 0.5 || bottom > paper.height_mm + 0.5) {
        throw PrintError("Die Etiketten reichen über das Blatt hinaus (" + std::string(paper.name) + ": " +
                         millimetre_text(mm(paper.width_mm)) + " x " + millimetre_text(mm(paper.height_mm)) + " mm).");
    }
}

}  // namespace

LabelSheet own_sheet(const OwnSheetDesign& design) {
    check(design);
    const Paper& paper = paper_of(design.paper);
    const auto [brand, part] = brand_and_part(design.name);
    LabelSheet sheet;
    // Joined again from its two parts, so several blanks after the maker shrink to one: "Zweckform
    // 3422" is shown as "Zweckform 3422".
    sheet.name = part.empty() ? brand : brand + " " + part;
    sheet.category = "Adress-Etiketten";
    sheet.page_width = mm(paper.width_mm);
    sheet.page_height = mm(paper.height_mm);
    sheet.label_width = mm(design.label_width);
    sheet.label_height = mm(design.label_height);
    sheet.corner_radius = mm(design.corner_radius);
    sheet.margin = mm(own_sheet_margin_mm);
    sheet.cells = grid_cells(design.columns, design.rows, mm(design.left), mm(design.top), mm(design.pitch_x),
                             mm(design.pitch_y));
    // Comes last because the description is made from the sheet, whose measures and cells must be
    // set by then.
    sheet.description = sheet_description(sheet);
    return sheet;
}

std::string own_template_xml(const OwnSheetDesign& design) {
    // Runs the checks and supplies the description. The measures below are written from the
    // design's own millimetres, not from the sheet's converted values.
    const LabelSheet sheet = own_sheet(design);
    const auto [brand, part] = brand_and_part(design.name);
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node templates = document.append_child("Glabels-templates");
    templates.append_attribute("xmlns") = "http://glabels.org/xmlns/3.0/";
    pugi::xml_node node = templates.append_child("Template");
    node.append_attribute("brand") = brand.c_str();
    // Empty when the name is a single word. pugixml copies the values it is given, so the
    // temporary strings used for the measures below may end with their statement, and it escapes
    // characters such as "&" on saving.
    node.append_attribute("part") = part.c_str();
    node.append_attribute("size") = paper_of(design.paper).template_id;
    node.append_attribute("description") = sheet.description.c_str();
    node.append_child("Meta").append_attribute("category") = "label";
    node.append_child("Meta").append_attribute("category") = "mail";
    pugi::xml_node label = node.append_child("Label-rectangle");
    label.append_attribute("id") = "0";
    label.append_attribute("width") = length(design.label_width).c_str();
    label.append_attribute("height") = length(design.label_height).c_str();
    label.append_attribute("round") = length(design.corner_radius).c_str();
    label.append_attribute("x_waste") = "0mm";
    label.append_attribute("y_waste") = "0mm";
    // The same constant that own_sheet() puts into the sheet's margin; both must stay equal for
    // the file and the sheet to agree.
    label.append_child("Markup-margin").append_attribute("size") = length(own_sheet_margin_mm).c_str();
    pugi::xml_node layout = label.append_child("Layout");
    layout.append_attribute("nx") = design.columns;
    layout.append_attribute("ny") = design.rows;
    layout.append_attribute("x0") = length(design.left).c_str();
    layout.append_attribute("y0") = length(design.top).c_str();
    layout.append_attribute("dx") = length(design.pitch_x).c_str();
    layout.append_attribute("dy") = length(design.pitch_y).c_str();
    std::ostringstream out;
    // pugixml adds a declaration of its own only when the document has none, so the one appended
    // above appears once.
    document.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

std::string own_template_file_name(const std::string& name) {
    std::string file = trimmed(name);
    for (char& c : file) {
        // A "/" would be taken as a directory and a null character would cut the path short in
        // system calls: "A/B 12" becomes "A-B 12.template".
        if (c == '/' || c == '\0') c = '-';
    }
    // A leading dot would make the file hidden: ".x" becomes "_.x.template".
    if (file.starts_with('.')) file.insert(0, "_");
    return file + ".template";
}

std::string save_own_template(const OwnSheetDesign& design, const std::string& directory) {
    const std::string text = own_template_xml(design);
    std::error_code error;
    // A directory that already exists is no error, and with the error_code this call does not
    // throw a filesystem_error of its own.
    std::filesystem::create_directories(directory, error);
    std::string path = (std::filesystem::path(directory) / own_template_file_name(design.name)).string();
    AtomicFileWriter file(path);
    file.write(text);
    file.commit();
    return path;
}

std::optional<double> typed_number(std::string_view text) {
    std::string number(trimmed(std::string(text)));
    // Comma and point both count as the decimal sign, so there are no thousands separators:
    // "1.000,5" turns into "1.000.5" and is refused.
    std::replace(number.begin(), number.end(), ',', '.');
    // std::from_chars, which stored_number() uses, does not accept a leading plus.
    if (!number.empty() && number.front() == '+') number.erase(0, 1);
    return stored_number(number);
}

std::string number_for_entry(double value) {
    // Two decimals are kept: 1.234 is shown as "1,23".
    std::string text = stored_number_text(std::round(value * 100) / 100);
    std::replace(text.begin(), text.end(), '.', ',');
    // A small negative value rounds to minus zero, as -0.001 does, and would otherwise appear as
    // "-0".
    return text == "-0" ? "0" : text;
}

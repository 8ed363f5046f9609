#pragma once
// A label sheet: the page and where its labels sit on it. All lengths are in
// points (1/72 inch), the unit of the PDF page.

#include <string>
#include <vector>

inline constexpr double points_per_mm = 72.0 / 25.4;
constexpr double mm(double millimetres) { return millimetres * points_per_mm; }
constexpr double in_mm(double points) { return points / points_per_mm; }

struct LabelCell {
    double x = 0;  // top left corner on the page
    double y = 0;
};

struct LabelSheet {
    std::string name;                    // as its maker names it: "Zweckform 3475"
    std::string description;             // from its measures: "Adress-Etiketten 70 x 36 mm, 3 x 8 auf A4"
    std::string category = "Etiketten";  // what the labels are for, in German
    double page_width = 0;
    double page_height = 0;
    double label_width = 0;
    double label_height = 0;
    double corner_radius = 0;
    // The maker's own margin inside each label; text keeps at least
    // min_label_padding from the edge whatever this says.
    double margin = 0;
    // In filling order: row by row from the top, left to right.
    std::vector<LabelCell> cells;
    bool built_in = false;
    // A label printer's roll: each label is a page of its own size.
    bool roll = false;
};

inline constexpr double min_label_padding = mm(2);
// Most office printers cannot print nearer to the paper's left and right edges.
inline constexpr double page_side_margin = mm(5);

// The distance between a label's edge and its text.
double label_padding(const LabelSheet& sheet);

// A regular grid of nx by ny labels, the first at (x0, y0), pitch dx and dy.
std::vector<LabelCell> grid_cells(int nx, int ny, double x0, double y0, double dx, double dy);

// Puts cells into filling order: by rows from the top, each left to right.
// Cells whose tops differ by less than half a millimetre share a row.
void sort_cells_for_filling(std::vector<LabelCell>& cells);

// The German description of a sheet from its measures and category:
// "Adress-Etiketten 70 x 36 mm, 3 x 8 auf A4", "Etiketten 62 x 29 mm, Rolle".
std::string sheet_description(const LabelSheet& sheet);

// A length in millimetres as the descriptions show it: "70", "42,3".
std::string millimetre_text(double points);

// The name of the paper ("A4", "A5", "Letter") or its size in millimetres.
std::string paper_name(double width, double height);

// The 1-based position of the cell of `sheet` that holds the point (x, y) of
// the page, or 0 when none does.
int cell_at(const LabelSheet& sheet, double x, double y);

// The sheets this program knows without any template collection: the usual
// German A4 address-label sheets and two roll printers' single labels. The
// first is the default.
const std::vector<LabelSheet>& built_in_sheets();

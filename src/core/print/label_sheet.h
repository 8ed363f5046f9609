#pragma once
// A label sheet: the page and where its labels sit on it. All lengths are in
// points (1/72 inch), the unit of the PDF page.

#include <string>
#include <vector>

inline constexpr double points_per_mm = 72.0 / 25.4;
constexpr double mm(double millimetres) { return millimetres * points_per_mm; }

struct LabelCell {
    double x = 0;  // top left corner on the page
    double y = 0;
};

struct LabelSheet {
    std::string name;  // as its maker names it: "Zweckform 3475"
    std::string description;
    double page_width = 0;
    double page_height = 0;
    double label_width = 0;
    double label_height = 0;
    // The maker's own margin inside each label; text keeps at least
    // min_label_padding from the edge whatever this says.
    double margin = 0;
    // In filling order: row by row from the top, left to right.
    std::vector<LabelCell> cells;
    bool built_in = false;
};

inline constexpr double min_label_padding = mm(3);

// The distance between a label's edge and its text.
double label_padding(const LabelSheet& sheet);

// A regular grid of nx by ny labels, the first at (x0, y0), pitch dx and dy.
std::vector<LabelCell> grid_cells(int nx, int ny, double x0, double y0, double dx, double dy);

// Puts cells into filling order: by rows from the top, each left to right.
// Cells whose tops differ by less than half a millimetre share a row.
void sort_cells_for_filling(std::vector<LabelCell>& cells);

// The sheets this program knows without any template collection: the usual
// German A4 address-label sheets and two roll printers' single labels. The
// first is the default.
const std::vector<LabelSheet>& built_in_sheets();

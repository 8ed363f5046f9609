#include "print/label_sheet.h"

#include <algorithm>
#include <cmath>

double label_padding(const LabelSheet& sheet) { return std::max(sheet.margin, min_label_padding); }

std::vector<LabelCell> grid_cells(int nx, int ny, double x0, double y0, double dx, double dy) {
    std::vector<LabelCell> cells;
    cells.reserve(static_cast<std::size_t>(std::max(0, nx)) * static_cast<std::size_t>(std::max(0, ny)));
    for (int row = 0; row < ny; ++row) {
        for (int column = 0; column < nx; ++column) {
            cells.push_back({x0 + column * dx, y0 + row * dy});
        }
    }
    return cells;
}

void sort_cells_for_filling(std::vector<LabelCell>& cells) {
    std::stable_sort(cells.begin(), cells.end(), [](const LabelCell& a, const LabelCell& b) {
        if (std::abs(a.y - b.y) >= mm(0.5)) return a.y < b.y;
        return a.x < b.x;
    });
}

namespace {

constexpr double a4_width = mm(210);
constexpr double a4_height = mm(297);

LabelSheet a4_sheet(std::string name, std::string description, int nx, int ny, double width_mm, double height_mm,
                    double left_mm, double top_mm, double pitch_x_mm, double pitch_y_mm) {
    LabelSheet sheet;
    sheet.name = std::move(name);
    sheet.description = std::move(description);
    sheet.page_width = a4_width;
    sheet.page_height = a4_height;
    sheet.label_width = mm(width_mm);
    sheet.label_height = mm(height_mm);
    sheet.cells = grid_cells(nx, ny, mm(left_mm), mm(top_mm), mm(pitch_x_mm), mm(pitch_y_mm));
    sheet.built_in = true;
    return sheet;
}

// A roll printer's label: each label is a page of its own size, set
// landscape, so that address lines run along the long side.
LabelSheet roll_label(std::string name, std::string description, double width_mm, double height_mm) {
    LabelSheet sheet;
    sheet.name = std::move(name);
    sheet.description = std::move(description);
    sheet.page_width = sheet.label_width = mm(width_mm);
    sheet.page_height = sheet.label_height = mm(height_mm);
    sheet.cells = {{0, 0}};
    sheet.built_in = true;
    return sheet;
}

std::vector<LabelSheet> make_built_in_sheets() {
    return {
        a4_sheet("Zweckform 3475", "Adress-Etiketten 70 x 36 mm, 3 x 8 auf A4", 3, 8, 70, 36, 0, 4.5, 70, 36),
        a4_sheet("Igepa EA-700x423", "Adress-Etiketten 70 x 42,3 mm, 3 x 7 auf A4", 3, 7, 70, 42.3, 0, 0.45, 70, 42.3),
        a4_sheet("Igepa EA-1050x370", "Adress-Etiketten 105 x 37 mm, 2 x 8 auf A4", 2, 8, 105, 37, 0, 0.5, 105, 37),
        a4_sheet("Rayfilm 0810", "Adress-Etiketten 99,1 x 38,1 mm, 2 x 7 auf A4", 2, 7, 99.1, 38.1, 4.65, 15.15, 101.6,
                 38.1),
        roll_label("Brother DK-11209", "Rolle, Adress-Etiketten 62 x 29 mm", 62, 29),
        roll_label("Dymo 99012", "Rolle, Adress-Etiketten 89 x 36 mm", 89, 36),
    };
}

}  // namespace

const std::vector<LabelSheet>& built_in_sheets() {
    static const std::vector<LabelSheet> sheets = make_built_in_sheets();
    return sheets;
}

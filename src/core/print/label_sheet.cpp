/*
 * Turns label sheets given in millimetres into page geometry in points, and derives their German
 * descriptions from that geometry. A cell's place in the sheet's list is its label position less
 * one, so the order in which cells are stored decides the numbering. Descriptions count columns
 * and rows from the cells, which must therefore be filled in first. The built-in sheets go through
 * the same steps and are kept in one shared list.
 */
#include "print/label_sheet.h"

#include <algorithm>
#include <cmath>

double label_padding(const LabelSheet& sheet) { return std::max(sheet.margin, min_label_padding); }

std::vector<LabelCell> grid_cells(int nx, int ny, double x0, double y0, double dx, double dy) {
    std::vector<LabelCell> cells;
    // A negative count is raised to 0 before the cast, which would otherwise turn it into an
    // enormous size to reserve.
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

std::string millimetre_text(double points) {
    const double value = in_mm(points);
    const double whole = std::round(value);
    // Templates give lengths in points: 70 mm comes as 70.05 mm.
    if (std::abs(value - whole) < 0.06) return std::to_string(static_cast<long long>(whole));
    // Values within 0.06 of a whole number have already returned, so the decimal is never 0: 42.3
    // gives 423 tenths and "42,3".
    const long long tenths = std::llround(value * 10);
    return std::to_string(tenths / 10) + "," + std::to_string(std::abs(tenths % 10));
}

std::string paper_name(double width, double height) {
    struct Paper {
        const char* name;
        double width_mm, height_mm;
    };
    static const Paper papers[] = {{"A4", 210, 297}, {"A5", 148, 210}, {"Letter", 215.9, 279.4}};
    for (const Paper& paper : papers) {
        // Width and height are compared in this order only, so A4 on its side is described as "297
        // x 210 mm".
        if (std::abs(in_mm(width) - paper.width_mm) < 0.5 && std::abs(in_mm(height) - paper.height_mm) < 0.5) {
            return paper.name;
        }
    }
    return millimetre_text(width) + " x " + millimetre_text(height) + " mm";
}

namespace {

// How many different values, half a millimetre apart at least.
std::size_t distinct(std::vector<double> values) {
    // Sorted, each value needs comparing only with the one before it; the copy leaves the caller's
    // order alone.
    std::sort(values.begin(), values.end());
    std::size_t count = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i == 0 || values[i] - values[i - 1] >= mm(0.5)) ++count;
    }
    return count;
}

}  // namespace

std::string sheet_description(const LabelSheet& sheet) {
    std::string text = sheet.category + " " + millimetre_text(sheet.label_width) + " x " +
                       millimetre_text(sheet.label_height) + " mm, ";
    if (sheet.roll) return text + "Rolle";
    std::vector<double> xs, ys;
    for (const LabelCell& cell : sheet.cells) {
        xs.push_back(cell.x);
        ys.push_back(cell.y);
    }
    const std::size_t columns = distinct(xs);
    const std::size_t rows = distinct(ys);
    // A full grid has columns times rows cells, as 3 x 8 = 24. Five staggered cells with 3 left
    // edges and 2 tops miss 6 and become "5 Stück".
    if (columns * rows == sheet.cells.size()) {
        text += std::to_string(columns) + " x " + std::to_string(rows);
    } else {
        text += std::to_string(sheet.cells.size()) + " Stück";
    }
    return text + " auf " + paper_name(sheet.page_width, sheet.page_height);
}

int cell_at(const LabelSheet& sheet, double x, double y) {
    for (std::size_t i = 0; i < sheet.cells.size(); ++i) {
        const LabelCell& cell = sheet.cells[i];
        // The right and bottom edges are excluded, so a point where two labels touch belongs to
        // the later one; a point in a gap belongs to none.
        if (x >= cell.x && x < cell.x + sheet.label_width && y >= cell.y && y < cell.y + sheet.label_height) {
            return static_cast<int>(i + 1);
        }
    }
    return 0;
}

namespace {

constexpr double a4_width = mm(210);
constexpr double a4_height = mm(297);

LabelSheet described(LabelSheet sheet) {
    sheet.built_in = true;
    sheet.category = "Adress-Etiketten";
    // Needs the category and all measures set, since the text is composed from them.
    sheet.description = sheet_description(sheet);
    return sheet;
}

LabelSheet a4_sheet(std::string name, int nx, int ny, double width_mm, double height_mm, double left_mm, double top_mm,
                    double pitch_x_mm, double pitch_y_mm) {
    LabelSheet sheet;
    sheet.name = std::move(name);
    sheet.page_width = a4_width;
    sheet.page_height = a4_height;
    sheet.label_width = mm(width_mm);
    sheet.label_height = mm(height_mm);
    // The pitch runs from one label's edge to the same edge of the next, gap included: 101.6 mm
    // with labels 99.1 mm wide leaves 2.5 mm between them.
    sheet.cells = grid_cells(nx, ny, mm(left_mm), mm(top_mm), mm(pitch_x_mm), mm(pitch_y_mm));
    return described(std::move(sheet));
}

// A roll printer's label: each label is a page of its own size, set
// landscape, so that address lines run along the long side.
LabelSheet roll_label(std::string name, double width_mm, double height_mm) {
    LabelSheet sheet;
    sheet.name = std::move(name);
    sheet.page_width = sheet.label_width = mm(width_mm);
    sheet.page_height = sheet.label_height = mm(height_mm);
    sheet.cells = {{0, 0}};
    sheet.roll = true;
    return described(std::move(sheet));
}

std::vector<LabelSheet> make_built_in_sheets() {
    return {
        a4_sheet("Zweckform 3475", 3, 8, 70, 36, 0, 4.5, 70, 36),
        a4_sheet("Zweckform 3422", 3, 8, 70, 35, 0, 8.5, 70, 35),
        a4_sheet("Igepa EA-700x423", 3, 7, 70, 42.3, 0, 0.45, 70, 42.3),
        a4_sheet("Igepa EA-1050x370", 2, 8, 105, 37, 0, 0.5, 105, 37),
        a4_sheet("Rayfilm 0810", 2, 7, 99.1, 38.1, 4.65, 15.15, 101.6, 38.1),
        roll_label("Brother DK-11209", 62, 29),
        roll_label("Dymo 99012", 89, 36),
    };
}

}  // namespace

const std::vector<LabelSheet>& built_in_sheets() {
    // Built on the first call and then kept, so pointers to these sheets stay valid while the
    // program runs.
    static const std::vector<LabelSheet> sheets = make_built_in_sheets();
    return sheets;
}

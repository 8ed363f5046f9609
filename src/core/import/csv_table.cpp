/*
 * Keeps a table as one string and two lists of end offsets, built row by row. add_cell appends to
 * the open row; end_row trims it and then either closes or discards it, and only closed rows can
 * be read. The views that cell returns point into the shared string, so they must not be used
 * after more cells are added.
 */
#include "import/csv_table.h"

#include <algorithm>

#include "import/field_text.h"
#include "import/import_error.h"

namespace {

[[noreturn]] void fail_too_large() {
    throw ImportError("Die Datei ist zu groß für einen Adressimport: Ihre Tabelle bräuchte mehr als " +
                      std::to_string(max_import_table_memory / (std::size_t{1024} * 1024)) + " MB Arbeitsspeicher.");
}

}  // namespace

std::string_view CsvTable::cell(std::size_t row, std::size_t column) const {
    if (row >= row_ends_.size()) return {};
    const std::size_t index = first_cell(row) + column;
    if (column >= cells_in_row(row)) return {};
    // Cells "ab", "" and "c" end at 2, 2 and 3, so the middle one runs from 2 to 2 and the last
    // from 2 to 3.
    const std::size_t start = text_start(index);
    return std::string_view(text_).substr(start, cell_ends_[index] - start);
}

std::size_t CsvTable::cells_in_row(std::size_t row) const { return row_ends_[row] - first_cell(row); }

std::vector<std::string> CsvTable::row_texts(std::size_t row) const {
    std::vector<std::string> texts;
    for (std::size_t column = 0; column < cells_in_row(row); ++column) texts.emplace_back(cell(row, column));
    return texts;
}

void CsvTable::add_cell(std::string_view text) {
    ++open_row_fields_;
    if (open_row_fields_ > max_import_columns) return;
    // Index entries take four bytes each, the new cell's included. The limit also keeps the
    // offsets well within 32 bits, so the casts lose nothing.
    const std::size_t memory = text_.size() + text.size() + (cell_ends_.size() + row_ends_.size() + 1) * 4;
    if (memory > max_import_table_memory) fail_too_large();
    text_.append(text);
    cell_ends_.push_back(static_cast<std::uint32_t>(text_.size()));
}

void CsvTable::end_row() {
    const std::size_t first = row_ends_.empty() ? 0 : row_ends_.back();
    file_columns_ = std::max(file_columns_, open_row_fields_);
    open_row_fields_ = 0;
    // Empty cells at the end say nothing; a row of separators keeps none.
    while (cell_ends_.size() > first && text_start(cell_ends_.size() - 1) == cell_ends_.back()) cell_ends_.pop_back();
    bool blank = true;
    for (std::size_t i = first; blank && i < cell_ends_.size(); ++i) {
        blank = is_blank_text(std::string_view(text_).substr(text_start(i), cell_ends_[i] - text_start(i)));
    }
    if (blank) {
        // Takes back the whole row: text_start(first) needs just the entries of earlier rows,
        // which are still there.
        cell_ends_.resize(first);
        text_.resize(text_start(first));
        return;
    }
    kept_columns_ = std::max(kept_columns_, cell_ends_.size() - first);
    row_ends_.push_back(static_cast<std::uint32_t>(cell_ends_.size()));
}

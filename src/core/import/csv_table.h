#pragma once
// The cells of a CSV file, kept compactly: the texts one after another in
// one string, and where each cell and each row ends. A file of ten million
// separators is some forty megabytes here, where a string per cell would
// take gigabytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Columns past this are counted but not kept: no address list has more,
// and the preview offers a chooser entry for each column kept.
inline constexpr std::size_t max_import_columns = 200;

// The most memory a table may take (its texts and its cell index), four
// times the largest file imported: beyond it, ImportError.
inline constexpr std::size_t max_import_table_memory = std::size_t{256} * 1024 * 1024;

class CsvTable {
public:
    std::size_t row_count() const { return row_ends_.size(); }
    // The number of columns of the widest row kept, at most max_import_columns.
    std::size_t column_count() const { return kept_columns_; }
    // The number of fields of the file's widest row, those not kept included.
    std::size_t columns_in_file() const { return file_columns_; }
    // The cell's text; "" for a cell the row does not have.
    std::string_view cell(std::size_t row, std::size_t column) const;
    // The cells a row has (its empty cells at the end are not kept).
    std::size_t cells_in_row(std::size_t row) const;
    std::vector<std::string> row_texts(std::size_t row) const;

    // Building: the cells of a row in order, then end_row(). A row whose
    // cells are all blank is not kept. Throws ImportError beyond
    // max_import_table_memory.
    void add_cell(std::string_view text);
    void end_row();

private:
    std::size_t first_cell(std::size_t row) const { return row == 0 ? 0 : row_ends_[row - 1]; }
    std::size_t text_start(std::size_t cell) const { return cell == 0 ? 0 : cell_ends_[cell - 1]; }

    std::string text_;
    std::vector<std::uint32_t> cell_ends_;  // where each cell's text ends in text_
    std::vector<std::uint32_t> row_ends_;   // where each row's cells end in cell_ends_
    std::size_t kept_columns_ = 0;
    std::size_t file_columns_ = 0;
    std::size_t open_row_fields_ = 0;  // fields of the row being built, those not kept too
};

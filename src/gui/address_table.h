#pragma once
// The main window's address table: a themed tree view with the data columns
// "0" to "6", one for each of the seven texts of an address in the order of
// text_keys, headed by field_labels. A row's id is its record's id in decimal.
// It shows a snapshot of the model (model/address_snapshot.h) as the plan
// of model/table_plan.h says, and keeps each row's Tcl values, so that a
// refresh touches only the rows whose texts changed.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/address_snapshot.h"
#include "model/table_plan.h"
#include "record/address_record.h"
#include "toolkit.h"

class AddressTable final : private TableRows {
public:
    // Creates the tree view `path` and its vertical scroll bar `scroll_path`,
    // both packed into their parent, and the horizontal scroll bar
    // `xscroll_path`, packed under the table while the columns are wider
    // than the table.
    AddressTable(tk::Interp& interp, std::string path, const std::string& scroll_path, std::string xscroll_path);
    ~AddressTable();
    AddressTable(const AddressTable&) = delete;
    AddressTable& operator=(const AddressTable&) = delete;

    const std::string& path() const { return path_; }

    // A refresh comes in two steps. prepare() plans it and makes every Tcl
    // value it needs, leaving what the table shows as it is; it fails only
    // for want of memory. show() then is only the toolkit's work: the table
    // shows `next`, the rows in its order and its sort's arrow. Afterwards
    // there is no focus row, and no row is selected, unless the snapshot's
    // rows stay (a toggle) or the caller vouches with `clear_selection`
    // false that the rows selected are all among those deleted.
    struct Prepared;
    Prepared prepare(const AddressSnapshot& next);
    void show(Prepared& prepared, bool clear_selection = true);

    void delete_all_items();

    // The record key of the column that the toolkit reports as "#1" to "#7";
    // name for any other.
    static std::string_view key_of_column(std::string_view column_id);
    // The region ("heading", "cell", ...) and the column id under a point.
    std::string region_at(int x, int y);
    std::string column_at(int x);

    // The ids of the rows shown, top to bottom, as the toolkit has them.
    std::vector<tk::Obj> rows();
    // Makes `row` the only selected row and the focus row, scrolls it into
    // view and forces the keyboard focus onto the table.
    void enter_at(const tk::Obj& row);

    std::vector<RecordId> selected_records();
    void clear_selection();
    // Selects the rows of those of `ids` that are shown.
    void select_shown(const std::vector<RecordId>& ids);
    // The record of the focus row; none when the table has no focus row.
    std::optional<RecordId> focus_record();

private:
    // A row: its id and its value list, kept for every row the table holds.
    struct Row {
        tk::Obj id;
        tk::Obj values;
    };
    using Rows = std::unordered_map<RecordId, Row>;

    bool holds_list(const std::weak_ptr<const AddressList>& list) const override;
    bool has_row(RecordId id) const override { return rows_.contains(id); }
    bool shows_texts(RecordId id, const AddressRecord& record) const override;
    std::size_t row_count() const override { return rows_.size(); }
    std::vector<RecordId> row_ids() const override;
    const std::vector<RecordId>& shown_rows() const override { return shown_; }

    // A small arrow in the heading of the column of `key`, pointing up for
    // ascending and down for descending; the other headings lose theirs.
    void show_sort_arrow(std::optional<std::string_view> key, bool descending) noexcept;

    // -xscrollcommand: shows the horizontal scroll bar only while part of the
    // columns is out of view.
    void show_xscroll(const tk::Obj& first, const tk::Obj& last);

    // One Tcl value for all the cells of the same short text: the empty
    // ones, the mark "x", a count of one digit: two or three cells of every
    // row, which share what would take a value of their own each. The
    // toolkit only reads a row's values.
    class SharedCells {
    public:
        SharedCells();
        tk::Obj value_of(std::string_view text) const;

    private:
        std::array<tk::Obj, 128> values_;  // "" at 0, each printable ASCII character at its code
    };
    // A row's value list: the record's seven texts, in the order of text_keys.
    tk::Obj values_of(const AddressRecord& record) const;

    tk::Interp& interp_;
    std::string path_;
    std::string xscroll_path_;
    std::string ascending_arrow_, descending_arrow_;
    std::string arrow_shown_;  // the key whose heading shows an arrow, and which way
    Rows rows_;
    SharedCells shared_cells_;
    // The list whose records the rows show; expired or empty when none is.
    std::weak_ptr<const AddressList> list_;
    // The ids of the rows shown, in order, as the toolkit has them.
    std::vector<RecordId> shown_;
};

struct AddressTable::Prepared {
    std::vector<RecordId> deleted_ids;
    tk::Obj deleted;                                    // their row ids, as a Tcl list
    Rows inserted;                                      // new rows, merged into the table's
    std::vector<RecordId> inserted_order;               // their ids, in the order they are added
    std::vector<std::pair<RecordId, tk::Obj>> changed;  // rows and their new values
    std::vector<RecordId> shown_ids;
    tk::Obj shown;  // the rows to show, as a Tcl list, when they must be put in order
    std::weak_ptr<const AddressList> list;
    std::optional<std::string_view> arrow;
    bool descending = false;
    bool rows_stay = false;
};

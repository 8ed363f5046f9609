#pragma once
// The main window's address table: a themed tree view with the data columns
// "0" to "6", one for each of the seven texts of an address in the order of
// text_keys, headed by field_labels. A row's id is its record's id in decimal.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/address_search.h"
#include "record/address_record.h"
#include "toolkit.h"

class AddressTable {
public:
    // A row of the table: its id and its value list, kept for every row the
    // table holds, shown or hidden by the filter. A refresh compares a
    // record's texts with its row's list and touches only the rows whose
    // texts changed: making and freeing seven strings per row, and the
    // toolkit's work for it, was most of the time a refresh of thousands of
    // rows took.
    struct Row {
        tk::Obj id;
        tk::Obj values;
        RecordId record = 0;
    };
    using Rows = std::unordered_map<RecordId, Row>;

    // Which rows are shown: with "Filter aktiv" only the active ones, and
    // only those that the search matches.
    struct View {
        bool only_active = false;
        AddressSearch search{""};
        bool operator==(const View&) const = default;
    };

    // What a change did to the list whose texts the rows hold: the ids of
    // the records it dropped, the places in its new list of the records it
    // added or changed (added ones stand after all others), and the ids of
    // the records whose rows show their new texts already (toggled marks),
    // but which the filter may hide now. The other records kept their texts
    // and their order.
    struct Change {
        std::vector<RecordId> dropped;
        std::vector<std::size_t> placed;
        std::vector<RecordId> shown_anew;
    };

    // The changes of a refresh, made ready but not shown yet.
    struct Fill {
        std::vector<Row> inserted;    // rows of records new to the table
        std::vector<Row> changed;     // rows whose texts changed
        tk::Obj deleted;              // the ids of the rows whose records are gone
        std::vector<RecordId> gone;   // their records, when the rows are kept
        tk::Obj shown;                // the ids of the rows to show, top to bottom
        Rows rows;                    // the table's rows once these changes show
        bool rows_kept = false;       // the rows are the table's own, with the changes above made to them
        bool reorder = true;          // the rows shown must be put in order: they do not follow it already
        bool in_list_order = false;   // the rows shown stand in the order of the list
        bool clear_selection = true;  // false when no row is selected once the deleted rows are gone (see show)
        View view;
        std::shared_ptr<const AddressList> list;
    };

    // Creates the tree view `path` and its vertical scroll bar `scroll_path`,
    // both packed into their parent, and the horizontal scroll bar
    // `xscroll_path`, packed under the table while the columns are wider
    // than the table.
    AddressTable(tk::Interp& interp, std::string path, const std::string& scroll_path, std::string xscroll_path);
    ~AddressTable();
    AddressTable(const AddressTable&) = delete;
    AddressTable& operator=(const AddressTable&) = delete;

    const std::string& path() const { return path_; }

    // A refresh comes in two steps. prepare() does all that can fail (memory)
    // and leaves the table as it is; show() then makes the table hold a row
    // for each of `records` and show them top to bottom (only the active ones
    // when `only_active`), which is only the toolkit's work and does not fail
    // for a table that exists. Afterwards no row is selected and there is no
    // focus row; with `fill.clear_selection` false, the caller vouches that
    // the rows selected are all among the rows deleted.
    // `records` are of `list`: when the table shows that very list already,
    // its rows stay as they are and only their order changes. Of the records,
    // only the ones that `view` shows are, and `searched` tells whether its
    // search matches a record.
    using Searched = std::function<bool(const AddressRecord&)>;
    Fill prepare(const std::shared_ptr<const AddressList>& list, std::span<const AddressRecord* const> records,
                 const View& view, const Searched& searched) const;
    void show(Fill& fill);

    void delete_all_items();

    // Whether the rows hold the texts of `list`'s records.
    bool holds(const std::shared_ptr<const AddressList>& list) const;
    // Tells the table that its rows hold the texts of `list`'s records, but
    // for those that `change` names (new, changed or gone), and that `list`
    // is the list they held before, changed by `change`: the next refresh
    // of `list` compares only these. Without room for that, the next
    // refresh compares every row, as for any other list.
    void rows_are_of(const std::shared_ptr<const AddressList>& list, const Change& change) noexcept;

    // The record key of the column that the toolkit reports as "#1" to "#7";
    // name for any other.
    static std::string_view key_of_column(std::string_view column_id);
    // The region ("heading", "cell", ...) and the column id under a point.
    std::string region_at(int x, int y);
    std::string column_at(int x);

    // The ids of the rows, top to bottom.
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
    // Shows `text` in the cell of the record's row under the column of `key`.
    void set_cell(RecordId id, std::string_view key, std::string_view text);

    // A small arrow in the heading of the column of `key`, pointing up for
    // ascending and down for descending; the other headings lose theirs.
    void show_sort_arrow(std::string_view key, bool descending) noexcept;
    void clear_sort_arrow() noexcept;

private:
    void set_heading_images(int arrow_column, const std::string& image) noexcept;

    // -xscrollcommand: shows the horizontal scroll bar only while part of the
    // columns is out of view.
    void show_xscroll(const tk::Obj& first, const tk::Obj& last);

    // One Tcl value for all the cells of the same short text: the empty
    // ones, the mark "x", a count of one digit. At 100000 rows that is two
    // or three cells of every row, which took some 16 MB as values of
    // their own. The toolkit only reads a row's values, so they may share.
    class SharedCells {
    public:
        SharedCells();
        tk::Obj value_of(std::string_view text) const;

    private:
        std::array<tk::Obj, 128> values_;  // "" at 0, each printable ASCII character at its code
    };
    // A row's value list: the seven texts, in the order of text_keys, as Tcl values.
    tk::Obj values_of(const std::array<std::string_view, text_keys.size()>& texts) const;

    tk::Interp& interp_;
    std::string path_;
    std::string xscroll_path_;
    std::string ascending_arrow_, descending_arrow_;
    Rows rows_;
    SharedCells shared_cells_;
    bool is_list(const std::shared_ptr<const AddressList>& list) const;
    std::optional<Fill> prepare_known_change(const std::shared_ptr<const AddressList>& list,
                                             std::span<const AddressRecord* const> records, const View& view,
                                             const Searched& searched) const;

    // The list whose texts the rows hold; expired or empty when unknown.
    std::weak_ptr<const AddressList> list_;
    // The records of list_ whose rows may hold other texts.
    std::unordered_set<RecordId> touched_;
    // The change that made list_ from the list last shown (see rows_are_of),
    // with the ids of every record shown anew since, and whether it is all
    // of what changed (false after two changes of records' places).
    Change change_;
    std::unordered_set<RecordId> shown_anew_;
    bool change_known_ = false;
    // The ids of the rows the table shows, in order (the toolkit's own list
    // of them): an order that follows from it needs no reordering, which the
    // toolkit takes a while to do for a long list.
    tk::Obj shown_;
    // Whether shown_ stands in the order of the list last shown, and which
    // rows of it that showed: a change that keeps both needs no look at the
    // rows it did not touch.
    bool shown_in_list_order_ = false;
    View shown_view_;
};

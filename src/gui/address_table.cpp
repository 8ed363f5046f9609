#include "address_table.h"

#include <algorithm>
#include <array>
#include <unordered_set>
#include <utility>

namespace {

constexpr size_t column_count = text_keys.size();

// The record's seven texts in column order, and its id, found in one pass
// over its members: with many thousands of records, each further lookup of a
// key costs as much as the toolkit's work for the row.
std::array<std::string_view, column_count> row_texts(const AddressRecord& record, RecordId& id) {
    std::array<std::string_view, column_count> texts{};  // "" where the record lacks a text
    for (const auto& [key, value] : record.get_ref<const AddressRecord::object_t&>()) {
        if (key == record_key::record_id) {
            id = value.get<RecordId>();
        } else if (value.is_string()) {
            const int column = text_key_index(key);
            if (column >= 0) texts[static_cast<size_t>(column)] = value.get_ref<const std::string&>();
        }
    }
    return texts;
}

// A photo image of a small filled triangle, 9 by 5 pixels, its point up or down.
void draw_arrow(tk::Interp& interp, const std::string& image, bool pointing_up) {
    constexpr int height = 5;
    interp.call("image", "create", "photo", image, "-width", 2 * height - 1, "-height", height);
    for (int row = 0; row < height; ++row) {
        const int half = pointing_up ? row : height - 1 - row;  // pixels either side of the middle
        interp.call(image, "put", "#404040", "-to", height - 1 - half, row, height + half, row + 1);
    }
}

// Whether the rows stand in the order `shown` once the rows `deleted` have
// gone from `before` and the rows `inserted` have gone in at its end: then
// the toolkit need not reorder them all (at 100000 rows that costs tens of
// milliseconds).
bool order_follows(const tk::Obj& before, const std::vector<tk::Obj>& deleted,
                   const std::vector<AddressTable::Row>& inserted, const std::vector<tk::Obj>& shown) {
    int before_count = 0;
    Tcl_Obj** before_items = nullptr;
    if (before.get() && Tcl_ListObjGetElements(nullptr, before.get(), &before_count, &before_items) != TCL_OK) {
        return false;
    }
    std::unordered_set<const Tcl_Obj*> gone;
    for (const tk::Obj& row : deleted) gone.insert(row.get());
    auto next = shown.begin();
    for (int i = 0; i < before_count; ++i) {
        if (gone.contains(before_items[i])) continue;
        if (next == shown.end() || next->get() != before_items[i]) return false;
        ++next;
    }
    for (const AddressTable::Row& row : inserted) {
        if (next == shown.end() || next->get() != row.id.get()) return false;
        ++next;
    }
    return next == shown.end();
}

// Whether `records` are all of `list`, in its order.
bool in_list_order(const AddressList& list, std::span<const AddressRecord* const> records) {
    if (records.size() != list.size()) return false;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i] != &list[i]) return false;
    }
    return true;
}

// A row id, the record id as decimal text, read back.
RecordId record_id_of_row(tk::Interp& interp, const tk::Obj& row) { return row.to_int(interp.get()); }

}  // namespace

AddressTable::SharedCells::SharedCells() {
    values_[0] = tk::Obj("");
    for (char byte = ' '; byte <= '~'; ++byte)
        values_[static_cast<unsigned char>(byte)] = tk::Obj(std::string(1, byte));
}

tk::Obj AddressTable::SharedCells::value_of(std::string_view text) const {
    if (text.empty()) return values_[0];
    if (text.size() == 1 && text[0] >= ' ' && text[0] <= '~') return values_[static_cast<unsigned char>(text[0])];
    return tk::Obj(text);
}

tk::Obj AddressTable::values_of(const std::array<std::string_view, column_count>& texts) const {
    std::array<tk::Obj, column_count> cells;
    for (size_t i = 0; i < texts.size(); ++i) cells[i] = shared_cells_.value_of(texts[i]);
    return tk::list(cells);
}

AddressTable::AddressTable(tk::Interp& interp, std::string path, const std::string& scroll_path,
                           std::string xscroll_path)
    : interp_(interp), path_(std::move(path)), xscroll_path_(std::move(xscroll_path)) {
    std::array<tk::Obj, column_count> columns;
    for (size_t column = 0; column < column_count; ++column) columns[column] = tk::Obj(std::to_string(column));
    const std::string xscroll_command = interp_.qualified("table_xscroll");
    interp_.command(xscroll_command, "Tabelle rollen", [this](tk::Args args) {
        if (args.size() == 3) show_xscroll(tk::Obj(args[1]), tk::Obj(args[2]));
    });
    interp_.call("ttk::treeview", path_, "-columns", tk::list(columns), "-show", "headings", "-yscrollcommand",
                 tk::list({scroll_path, "set"}), "-xscrollcommand", xscroll_command);
    for (size_t column = 0; column < column_count; ++column) {
        interp_.call(path_, "heading", columns[column], "-text", field_labels[column]);
    }
    interp_.call(path_, "column", "0", "-anchor", "center", "-width", 0);
    interp_.call("ttk::scrollbar", scroll_path, "-orient", "vertical", "-command", tk::list({path_, "yview"}));
    // The scroll bar is packed first: the table asks for more width than the
    // window has and would otherwise squeeze it out of sight.
    interp_.call("pack", scroll_path, "-side", "right", "-fill", "y");
    interp_.call("pack", path_, "-side", "left", "-fill", "both", "-expand", 1);
    interp_.call("ttk::scrollbar", xscroll_path_, "-orient", "horizontal", "-command", tk::list({path_, "xview"}));
    ascending_arrow_ = interp_.unique_name("sort_ascending");
    descending_arrow_ = interp_.unique_name("sort_descending");
    draw_arrow(interp_, ascending_arrow_, true);
    draw_arrow(interp_, descending_arrow_, false);
}

void AddressTable::show_sort_arrow(std::string_view key, bool descending) noexcept {
    set_heading_images(text_key_index(key), descending ? descending_arrow_ : ascending_arrow_);
}

void AddressTable::clear_sort_arrow() noexcept { set_heading_images(-1, ""); }

// Runs after the rows are shown: the refresh has succeeded by then, and an
// arrow that cannot be drawn (memory) must not turn it into a failed one.
void AddressTable::set_heading_images(int arrow_column, const std::string& image) noexcept {
    try {
        for (int column = 0; column < static_cast<int>(column_count); ++column) {
            interp_.call(path_, "heading", column, "-image", column == arrow_column ? image : "");
        }
    } catch (const std::exception&) {
    }
}

AddressTable::~AddressTable() {
    interp_.delete_command(interp_.qualified("table_xscroll"));
    try {
        interp_.call("image", "delete", ascending_arrow_, descending_arrow_);
    } catch (const std::exception&) {
    }
}

void AddressTable::show_xscroll(const tk::Obj& first, const tk::Obj& last) {
    interp_.call(xscroll_path_, "set", first, last);
    double from = 0;
    double to = 1;
    Tcl_GetDoubleFromObj(nullptr, first.get(), &from);
    Tcl_GetDoubleFromObj(nullptr, last.get(), &to);
    const bool needed = from > 0 || to < 1;
    const bool shown = interp_.call("winfo", "manager", xscroll_path_).str() == "pack";
    if (needed && !shown) {
        // Under the table only, left of the vertical bar, which keeps the full height.
        interp_.call("pack", xscroll_path_, "-side", "bottom", "-fill", "x", "-before", path_);
    } else if (!needed && shown) {
        interp_.call("pack", "forget", xscroll_path_);
    }
}

bool AddressTable::is_list(const std::shared_ptr<const AddressList>& list) const {
    return list && !list_.expired() && !list_.owner_before(list) && !list.owner_before(list_);
}

bool AddressTable::holds(const std::shared_ptr<const AddressList>& list) const {
    return is_list(list) && touched_.empty();
}

void AddressTable::rows_are_of(const std::shared_ptr<const AddressList>& list, const Change& change) noexcept {
    try {
        touched_.insert(change.dropped.begin(), change.dropped.end());
        for (const std::size_t place : change.placed) {
            if (place >= list->size()) throw std::bad_alloc();  // no such record: nothing is known
            touched_.insert(id_of((*list)[place]));
        }
        shown_anew_.insert(change.shown_anew.begin(), change.shown_anew.end());
        const bool moved = !change.dropped.empty() || !change.placed.empty();
        if (moved && (!change_.dropped.empty() || !change_.placed.empty()))
            change_known_ = false;  // places of two lists
        if (moved) {
            change_.dropped = change.dropped;
            change_.placed = change.placed;
        }
        list_ = list;
    } catch (const std::bad_alloc&) {
        list_.reset();
        touched_.clear();
        change_known_ = false;
    }
}

// The changes of a refresh after a change that rows_are_of() told, found
// without a look at the records that the change left alone: they keep
// their rows, their places and whether they show, as long as the list is
// shown in its own order with the view of the last refresh, as it was then.
// None when that does not hold, or when a changed row that was hidden
// would show again (in a place of its own).
std::optional<AddressTable::Fill> AddressTable::prepare_known_change(const std::shared_ptr<const AddressList>& list,
                                                                     std::span<const AddressRecord* const> records,
                                                                     const View& view, const Searched& searched) const {
    if (!change_known_ || !is_list(list) || !shown_in_list_order_ || !(view == shown_view_) ||
        !in_list_order(*list, records)) {
        return std::nullopt;
    }
    Fill fill;
    fill.list = list;
    fill.rows_kept = true;
    fill.reorder = false;
    fill.in_list_order = true;
    fill.view = view;
    std::vector<tk::Obj> deleted;
    std::unordered_set<const Tcl_Obj*> gone;    // rows of dropped records
    std::unordered_set<const Tcl_Obj*> hidden;  // changed rows that the view hides now
    std::unordered_set<const Tcl_Obj*> kept;    // changed rows that it still shows, in their places
    for (const RecordId id : change_.dropped) {
        const auto row = rows_.find(id);
        if (row == rows_.end()) continue;
        deleted.push_back(row->second.id);
        fill.gone.push_back(id);
        gone.insert(row->second.id.get());
    }
    // The records shown anew, where the list still holds them, come first:
    // they keep their rows and places.
    std::vector<std::size_t> places;
    places.reserve(shown_anew_.size() + change_.placed.size());
    for (const RecordId id : shown_anew_) {
        if (std::find(change_.dropped.begin(), change_.dropped.end(), id) != change_.dropped.end()) continue;
        if (!rows_.contains(id)) return std::nullopt;
        const AddressRecord* record = find_record_by_rising_ids(*list, id);
        if (!record) return std::nullopt;  // ids that do not rise: looking for each would take long
        places.push_back(static_cast<std::size_t>(record - list->data()));
    }
    places.insert(places.end(), change_.placed.begin(), change_.placed.end());
    std::vector<tk::Obj> appended;
    std::size_t next_new_place = list->size();  // where the first new record stands
    for (const std::size_t place : places) {
        const AddressRecord& record = (*list)[place];
        RecordId id = 0;
        const std::array<std::string_view, column_count> texts = row_texts(record, id);
        const bool show = (!view.only_active || is_active(record)) && searched(record);
        const auto old = rows_.find(id);
        Row row;
        if (old != rows_.end()) {
            row = old->second;
            (show ? kept : hidden).insert(row.id.get());
            if (!tk::holds_texts(row.values, texts)) {
                row.values = values_of(texts);
                fill.changed.push_back(row);
            }
            continue;
        }
        next_new_place = std::min(next_new_place, place);
        row.values = values_of(texts);
        row.id = tk::Obj(static_cast<long long>(id));
        row.record = id;
        fill.inserted.push_back(row);
        if (show) appended.push_back(row.id);
    }
    // New rows go in at the end: their records must stand there, in turn.
    if (next_new_place + fill.inserted.size() != list->size()) return std::nullopt;
    for (std::size_t i = 0; i < fill.inserted.size(); ++i) {
        if (id_of((*list)[next_new_place + i]) != fill.inserted[i].record) return std::nullopt;
    }

    int before_count = 0;
    Tcl_Obj** before_items = nullptr;
    if (shown_.get() && Tcl_ListObjGetElements(nullptr, shown_.get(), &before_count, &before_items) != TCL_OK) {
        return std::nullopt;
    }
    std::vector<tk::Obj> shown;
    shown.reserve(static_cast<std::size_t>(before_count) + appended.size());
    std::size_t kept_seen = 0;
    const bool look_up = !gone.empty() || !hidden.empty() || !kept.empty();
    for (int i = 0; i < before_count; ++i) {
        Tcl_Obj* const row = before_items[i];
        if (look_up) {
            if (gone.contains(row)) continue;
            if (hidden.contains(row)) {
                fill.reorder = true;  // only putting the rows in order hides it
                continue;
            }
            if (kept.contains(row)) ++kept_seen;
        }
        shown.emplace_back(row);
    }
    if (kept_seen != kept.size()) return std::nullopt;  // a hidden row would show again
    // A new row shows once inserted, unless the rows are put in order.
    if (appended.size() != fill.inserted.size()) fill.reorder = true;
    shown.insert(shown.end(), appended.begin(), appended.end());
    fill.deleted = tk::list(deleted);
    fill.shown = tk::list(shown);
    return fill;
}

AddressTable::Fill AddressTable::prepare(const std::shared_ptr<const AddressList>& list,
                                         std::span<const AddressRecord* const> records, const View& view,
                                         const Searched& searched) const {
    if (std::optional<Fill> known = prepare_known_change(list, records, view, searched)) return std::move(*known);
    const bool only_active = view.only_active;
    Fill fill;
    fill.list = list;
    fill.view = view;
    fill.in_list_order = list && in_list_order(*list, records);
    // The same list object: its records, held constant, are what the rows
    // were made from, but for the touched ones.
    fill.rows_kept = is_list(list);
    if (!fill.rows_kept) fill.rows.reserve(records.size());
    std::vector<tk::Obj> shown;
    shown.reserve(records.size());
    std::vector<RecordId> touched_seen;
    for (const AddressRecord* const pointer : records) {
        const AddressRecord& record = *pointer;
        const bool show = (!only_active || is_active(record)) && searched(record);
        if (fill.rows_kept && (touched_.empty() || !touched_.contains(id_of(record)))) {
            if (show) shown.push_back(rows_.at(id_of(record)).id);
            continue;
        }
        RecordId id = 0;  // every record from the store has one
        const std::array<std::string_view, column_count> texts = row_texts(record, id);
        if (fill.rows_kept) touched_seen.push_back(id);
        Row row;
        const auto old = rows_.find(id);
        if (old != rows_.end()) row = old->second;
        row.record = id;
        if (old == rows_.end() || !tk::holds_texts(row.values, texts)) {
            row.values = values_of(texts);
            if (old == rows_.end()) {
                row.id = tk::Obj(static_cast<long long>(id));
                fill.inserted.push_back(row);
            } else {
                fill.changed.push_back(row);
            }
        }
        if (show) shown.push_back(row.id);
        if (!fill.rows_kept) fill.rows.emplace(id, std::move(row));
    }
    std::vector<tk::Obj> deleted;
    if (fill.rows_kept) {
        // A touched record that the list no longer holds.
        for (const RecordId id : touched_) {
            const auto row = rows_.find(id);
            if (row != rows_.end() && std::find(touched_seen.begin(), touched_seen.end(), id) == touched_seen.end()) {
                deleted.push_back(row->second.id);
                fill.gone.push_back(id);
            }
        }
    } else {
        for (const auto& [id, row] : rows_) {
            if (!fill.rows.contains(id)) deleted.push_back(row.id);
        }
    }
    fill.reorder = !order_follows(shown_, deleted, fill.inserted, shown);
    fill.deleted = tk::list(deleted);
    fill.shown = tk::list(shown);
    return fill;
}

void AddressTable::show(Fill& fill) {
    // A row hidden while selected would come back selected, and the commands
    // rely on a refresh leaving no selection and no focus row. Clearing the
    // selection walks every row in the toolkit.
    if (fill.clear_selection) clear_selection();
    interp_.call(path_, "focus", "");
    interp_.call(path_, "delete", fill.deleted);
    // The words that every row shares are made once.
    const tk::Obj table_word(path_), item_word("item"), insert_word("insert"), parent_word(""), end_word("end"),
        id_word("-id"), values_word("-values");
    for (const Row& row : fill.changed) {
        const tk::Obj words[] = {table_word, item_word, row.id, values_word, row.values};
        interp_.eval(words);
    }
    for (const Row& row : fill.inserted) {
        const tk::Obj words[] = {table_word, insert_word, parent_word, end_word,
                                 id_word,    row.id,      values_word, row.values};
        interp_.eval(words);
    }
    // Rows left out are hidden, not deleted: the filter shows them again.
    if (fill.reorder) interp_.call(path_, "children", "", fill.shown);
    shown_ = fill.shown;
    shown_in_list_order_ = fill.in_list_order;
    shown_view_ = std::move(fill.view);
    if (fill.rows_kept) {
        for (const RecordId id : fill.gone) rows_.erase(id);
        for (Row& row : fill.changed) rows_.at(row.record).values = std::move(row.values);
        for (Row& row : fill.inserted) rows_.emplace(row.record, std::move(row));
    } else {
        rows_ = std::move(fill.rows);  // rows deleted let go of their lists
    }
    touched_.clear();
    change_ = {};
    shown_anew_.clear();
    change_known_ = true;
    list_ = fill.list;
}

void AddressTable::delete_all_items() {
    std::vector<tk::Obj> ids;  // hidden rows too
    ids.reserve(rows_.size());
    for (const auto& [id, row] : rows_) ids.push_back(row.id);
    interp_.call(path_, "delete", tk::list(ids));
    rows_.clear();
    list_.reset();
    touched_.clear();
    change_ = {};
    shown_anew_.clear();
    change_known_ = false;
    shown_ = tk::Obj();
}

std::string_view AddressTable::key_of_column(std::string_view column_id) {
    if (column_id.size() == 2 && column_id[0] == '#' && column_id[1] >= '1' && column_id[1] <= '7') {
        return text_keys[static_cast<size_t>(column_id[1] - '1')];
    }
    return record_key::name;
}

std::string AddressTable::region_at(int x, int y) { return interp_.call(path_, "identify", "region", x, y).str(); }

std::string AddressTable::column_at(int x) { return interp_.call(path_, "identify", "column", x, 0).str(); }

std::vector<tk::Obj> AddressTable::rows() { return interp_.call(path_, "children", "").elements(interp_.get()); }

void AddressTable::enter_at(const tk::Obj& row) {
    interp_.call(path_, "selection", "set", tk::list({row}));
    interp_.call(path_, "focus", row);
    interp_.call(path_, "see", row);
    interp_.call("focus", "-force", path_);
}

std::vector<RecordId> AddressTable::selected_records() {
    std::vector<RecordId> ids;
    for (const tk::Obj& row : interp_.call(path_, "selection").elements(interp_.get())) {
        ids.push_back(record_id_of_row(interp_, row));
    }
    return ids;
}

void AddressTable::clear_selection() { interp_.call(path_, "selection", "set", tk::list({})); }

void AddressTable::select_shown(const std::vector<RecordId>& ids) {
    if (ids.empty()) return;
    std::unordered_set<RecordId> shown;
    for (const tk::Obj& row : rows()) shown.insert(record_id_of_row(interp_, row));
    std::vector<tk::Obj> selected;
    for (const RecordId id : ids) {
        if (shown.contains(id)) selected.emplace_back(static_cast<long long>(id));
    }
    interp_.call(path_, "selection", "set", tk::list(selected));
}

std::optional<RecordId> AddressTable::focus_record() {
    const tk::Obj row = interp_.call(path_, "focus");
    if (row.str().empty()) return std::nullopt;
    return record_id_of_row(interp_, row);
}

void AddressTable::set_cell(RecordId id, std::string_view key, std::string_view text) {
    const auto row = rows_.find(id);
    if (row == rows_.end()) return;  // not in the table
    list_.reset();                   // the row no longer holds its record's texts
    interp_.call(path_, "set", row->second.id, std::to_string(text_key_index(key)), text);
    row->second.values = interp_.call(path_, "item", row->second.id, "-values");
}

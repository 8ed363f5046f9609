#include "address_table.h"

#include <algorithm>
#include <array>
#include <unordered_set>
#include <utility>

namespace {

constexpr size_t column_count = text_keys.size();

// The record's seven texts in column order, found in one pass over its
// members: with many thousands of records, each further lookup of a key
// costs as much as the toolkit's work for the row.
std::array<std::string_view, column_count> row_texts(const AddressRecord& record) {
    std::array<std::string_view, column_count> texts{};  // "" where the record lacks a text
    for (const auto& [key, value] : record.get_ref<const AddressRecord::object_t&>()) {
        if (!value.is_string()) continue;
        const int column = text_key_index(key);
        if (column >= 0) texts[static_cast<size_t>(column)] = value.get_ref<const std::string&>();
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

// Whether two lists are the same one; an empty pointer is no list.
bool same_list(const std::weak_ptr<const AddressList>& a, const std::weak_ptr<const AddressList>& b) {
    const std::weak_ptr<const AddressList> none;
    const auto is_none = [&](const std::weak_ptr<const AddressList>& list) {
        return !list.owner_before(none) && !none.owner_before(list);
    };
    return !is_none(a) && !a.owner_before(b) && !b.owner_before(a);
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

tk::Obj AddressTable::values_of(const AddressRecord& record) const {
    const std::array<std::string_view, column_count> texts = row_texts(record);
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

// Runs after the rows are shown: the refresh has succeeded by then, and an
// arrow that cannot be drawn (memory) must not turn it into a failed one.
void AddressTable::show_sort_arrow(std::optional<std::string_view> key, bool descending) noexcept {
    try {
        const std::string shown = key ? std::string(*key) + (descending ? " down" : " up") : "";
        if (shown == arrow_shown_) return;
        const int arrow_column = key ? text_key_index(*key) : -1;
        const std::string& image = descending ? descending_arrow_ : ascending_arrow_;
        for (int column = 0; column < static_cast<int>(column_count); ++column) {
            interp_.call(path_, "heading", column, "-image", column == arrow_column ? image : "");
        }
        arrow_shown_ = shown;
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
    const bool needed = first.to_double(interp_.get()) > 0 || last.to_double(interp_.get()) < 1;
    const bool shown = interp_.call("winfo", "manager", xscroll_path_).str() == "pack";
    if (needed && !shown) {
        // Under the table only, left of the vertical bar, which keeps the full height.
        interp_.call("pack", xscroll_path_, "-side", "bottom", "-fill", "x", "-before", path_);
    } else if (!needed && shown) {
        interp_.call("pack", "forget", xscroll_path_);
    }
}

bool AddressTable::holds_list(const std::weak_ptr<const AddressList>& list) const { return same_list(list_, list); }

bool AddressTable::shows_texts(RecordId id, const AddressRecord& record) const {
    const auto row = rows_.find(id);
    return row != rows_.end() && tk::holds_texts(row->second.values, row_texts(record));
}

std::vector<RecordId> AddressTable::row_ids() const {
    std::vector<RecordId> ids;
    ids.reserve(rows_.size());
    for (const auto& [id, row] : rows_) ids.push_back(id);
    return ids;
}

AddressTable::Prepared AddressTable::prepare(const AddressSnapshot& next) {
    TablePlan plan = plan_table_refresh(*this, next);
    Prepared prepared;
    std::vector<tk::Obj> deleted;
    deleted.reserve(plan.deleted.size());
    for (const RecordId id : plan.deleted) deleted.push_back(rows_.at(id).id);
    prepared.deleted = tk::list(deleted);
    prepared.deleted_ids = std::move(plan.deleted);
    prepared.inserted.reserve(plan.inserted.size());
    prepared.inserted_order.reserve(plan.inserted.size());
    for (const AddressRecord* record : plan.inserted) {
        const RecordId id = id_of(*record);
        const tk::Obj row_id(static_cast<long long>(id));
        prepared.inserted.emplace(id, Row{row_id, values_of(*record)});
        prepared.inserted_order.push_back(id);
    }
    prepared.changed.reserve(plan.changed.size());
    for (const AddressRecord* record : plan.changed) prepared.changed.emplace_back(id_of(*record), values_of(*record));
    if (plan.reorder) {
        std::vector<tk::Obj> shown;
        shown.reserve(plan.shown.size());
        for (const RecordId id : plan.shown) {
            const auto inserted = prepared.inserted.find(id);
            shown.push_back(inserted != prepared.inserted.end() ? inserted->second.id : rows_.at(id).id);
        }
        prepared.shown = tk::list(shown);
    }
    prepared.shown_ids = std::move(plan.shown);
    prepared.list = next.list;
    if (next.sort) {
        prepared.arrow = next.sort->column();
        prepared.descending = next.sort->descending;
    }
    prepared.rows_stay = next.change.rows_stay;
    // Room for the new rows now, so that taking them in cannot fail.
    rows_.reserve(rows_.size() + prepared.inserted.size());
    return prepared;
}

void AddressTable::show(Prepared& prepared, bool clear_selection) {
    if (!prepared.rows_stay) {
        // A row hidden while selected would come back selected, and the
        // commands rely on a refresh leaving no selection and no focus row.
        // Clearing the selection walks every row in the toolkit.
        if (clear_selection) this->clear_selection();
        interp_.call(path_, "focus", "");
    }
    if (!prepared.deleted_ids.empty()) interp_.call(path_, "delete", prepared.deleted);
    // The words that every row shares are made once.
    const tk::Obj table_word(path_), item_word("item"), insert_word("insert"), parent_word(""), end_word("end"),
        id_word("-id"), values_word("-values");
    for (const auto& [id, values] : prepared.changed) {
        const tk::Obj words[] = {table_word, item_word, rows_.at(id).id, values_word, values};
        interp_.eval(words);
    }
    for (const RecordId id : prepared.inserted_order) {
        const Row& row = prepared.inserted.at(id);
        const tk::Obj words[] = {table_word, insert_word, parent_word, end_word,
                                 id_word,    row.id,      values_word, row.values};
        interp_.eval(words);
    }
    // Rows left out are hidden, not deleted: the filter shows them again.
    if (prepared.shown) interp_.call(path_, "children", "", prepared.shown);
    for (const RecordId id : prepared.deleted_ids) rows_.erase(id);
    for (auto& [id, values] : prepared.changed) rows_.at(id).values = std::move(values);
    rows_.merge(prepared.inserted);
    shown_ = std::move(prepared.shown_ids);
    list_ = prepared.list;
    show_sort_arrow(prepared.arrow, prepared.descending);
}

void AddressTable::delete_all_items() {
    std::vector<tk::Obj> ids;  // hidden rows too
    ids.reserve(rows_.size());
    for (const auto& [id, row] : rows_) ids.push_back(row.id);
    interp_.call(path_, "delete", tk::list(ids));
    rows_.clear();
    list_.reset();
    shown_.clear();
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
    const std::unordered_set<RecordId> shown(shown_.begin(), shown_.end());
    std::vector<tk::Obj> selected;
    for (const RecordId id : ids) {
        if (shown.contains(id)) selected.push_back(rows_.at(id).id);
    }
    interp_.call(path_, "selection", "set", tk::list(selected));
}

std::optional<RecordId> AddressTable::focus_record() {
    const tk::Obj row = interp_.call(path_, "focus");
    if (row.str().empty()) return std::nullopt;
    return record_id_of_row(interp_, row);
}

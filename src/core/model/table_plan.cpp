#include "model/table_plan.h"

#include <unordered_set>

namespace {

// Whether the rows stand as `shown` once the rows `deleted` are gone from
// those shown before and the rows `inserted` came at the end.
bool order_follows(const std::vector<RecordId>& before, const std::vector<RecordId>& deleted,
                   const std::vector<const AddressRecord*>& inserted, const std::vector<RecordId>& shown) {
    const std::unordered_set<RecordId> gone(deleted.begin(), deleted.end());
    auto next = shown.begin();
    for (const RecordId id : before) {
        if (!gone.empty() && gone.contains(id)) continue;
        if (next == shown.end() || *next != id) return false;
        ++next;
    }
    for (const AddressRecord* record : inserted) {
        if (next == shown.end() || *next != id_of(*record)) return false;
        ++next;
    }
    return next == shown.end();
}

// A record whose row is new, or shows other texts. Whether it had a row.
bool compare(const TableRows& table, const AddressRecord& record, TablePlan& plan) {
    const RecordId id = id_of(record);
    if (!table.has_row(id)) {
        plan.inserted.push_back(&record);
        return false;
    }
    if (!table.shows_texts(id, record)) plan.changed.push_back(&record);
    return true;
}

// Only what the last command changed, in a table that holds the list it
// changed: its other records kept their texts.
void compare_change(const TableRows& table, const AddressSnapshot& next, TablePlan& plan) {
    for (const RecordId id : next.change.dropped) {
        if (table.has_row(id)) plan.deleted.push_back(id);
    }
    for (const std::uint32_t place : next.change.placed) compare(table, next.at(place), plan);
}

void compare_all(const TableRows& table, const AddressSnapshot& next, TablePlan& plan) {
    std::size_t with_rows = 0;
    for (const std::uint32_t place : next.order) {
        if (compare(table, next.at(place), plan)) ++with_rows;
    }
    // Every row is one of the list's records unless there are more rows.
    if (with_rows == table.row_count()) return;
    std::unordered_set<RecordId> ids;
    ids.reserve(next.order.size());
    for (const std::uint32_t place : next.order) ids.insert(id_of(next.at(place)));
    for (const RecordId id : table.row_ids()) {
        if (!ids.contains(id)) plan.deleted.push_back(id);
    }
}

}  // namespace

TablePlan plan_table_refresh(const TableRows& table, const AddressSnapshot& next) {
    TablePlan plan;
    if (next.change.rows_stay && table.holds_list(next.change.from) && table.shown_rows().size() == next.shown.size()) {
        // The rows keep their places: only the changed ones show new texts.
        compare_change(table, next, plan);
        if (plan.deleted.empty() && plan.inserted.empty()) {
            plan.shown = table.shown_rows();
            plan.reorder = false;
            return plan;
        }
        plan = TablePlan{};
    }
    plan.shown.reserve(next.shown.size());
    for (const std::uint32_t place : next.shown) plan.shown.push_back(id_of(next.at(place)));
    if (table.holds_list(next.list)) {
        // The same records, the same texts: only the order may differ.
    } else if (table.holds_list(next.change.from)) {
        compare_change(table, next, plan);
    } else {
        compare_all(table, next, plan);
    }
    plan.reorder = !order_follows(table.shown_rows(), plan.deleted, plan.inserted, plan.shown);
    return plan;
}

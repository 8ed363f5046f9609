// The plan that brings a table to show a snapshot, on a table of texts made
// for the test: after the plan the table shows the snapshot's rows in its
// order, each with its record's texts, and the plan touched no more rows
// than the change asked for.

#include "model/table_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Texts = std::array<std::string, text_keys.size()>;
using Ids = std::vector<RecordId>;

AddressRecord address(RecordId id, const std::string& aktiv, const std::string& name) {
    return {{"aktiv", aktiv}, {"firma", ""}, {"name", name},  {"strasse", ""},
            {"plzort", ""},   {"email", ""}, {"anzahl", "1"}, {"record_id", id}};
}

Texts texts_of(const AddressRecord& record) {
    Texts texts;
    for (std::size_t i = 0; i < text_keys.size(); ++i) texts[i] = text_of(record, text_keys[i]);
    return texts;
}

// A table as the plan sees it, which takes the plan as the toolkit would:
// deleted rows go, new rows come at the end of those shown, and only a
// reorder shows the rows as the plan lists them.
class TextTable : public TableRows {
public:
    bool holds_list(const std::weak_ptr<const AddressList>& list) const override {
        const std::shared_ptr<const AddressList> held = list_.lock();
        return held && held == list.lock();
    }
    bool has_row(RecordId id) const override { return rows.contains(id); }
    bool shows_texts(RecordId id, const AddressRecord& record) const override {
        ++compared;
        return rows.contains(id) && rows.at(id) == texts_of(record);
    }
    std::size_t row_count() const override { return rows.size(); }
    Ids row_ids() const override {
        Ids ids;
        for (const auto& [id, texts] : rows) ids.push_back(id);
        return ids;
    }
    const Ids& shown_rows() const override { return shown; }

    void take(const TablePlan& plan, const AddressSnapshot& next) {
        for (const RecordId id : plan.deleted) {
            rows.erase(id);
            std::erase(shown, id);
        }
        for (const AddressRecord* record : plan.changed) rows.at(id_of(*record)) = texts_of(*record);
        for (const AddressRecord* record : plan.inserted) {
            rows[id_of(*record)] = texts_of(*record);
            shown.push_back(id_of(*record));
        }
        if (plan.reorder) shown = plan.shown;
        list_ = next.list;
    }

    std::map<RecordId, Texts> rows;
    Ids shown;
    mutable int compared = 0;

private:
    std::weak_ptr<const AddressList> list_;
};

// The snapshot of `list` in `order` (places), showing the places `shown`.
AddressSnapshot snapshot_of(std::shared_ptr<const AddressList> list, RecordPlaces order, RecordPlaces shown,
                            TableChange change = {}) {
    AddressSnapshot snapshot(std::move(list));
    snapshot.order = std::move(order);
    snapshot.shown = std::move(shown);
    snapshot.change = std::move(change);
    return snapshot;
}

// What a table showing `next` holds: a row per record, the shown ones in order.
void expect_shows(const TextTable& table, const AddressSnapshot& next) {
    std::map<RecordId, Texts> rows;
    for (const AddressRecord& record : *next.list) rows[id_of(record)] = texts_of(record);
    EXPECT_EQ(table.rows, rows);
    Ids shown;
    for (const std::uint32_t place : next.shown) shown.push_back(id_of(next.at(place)));
    EXPECT_EQ(table.shown, shown);
}

class TablePlanTest : public ::testing::Test {
protected:
    // The table shows `before` whole, as after a first refresh.
    void show(const AddressSnapshot& before) {
        table = TextTable();
        table.take(plan_table_refresh(table, before), before);
        expect_shows(table, before);
        table.compared = 0;
    }
    TablePlan refresh(const AddressSnapshot& next) {
        const TablePlan plan = plan_table_refresh(table, next);
        table.take(plan, next);
        expect_shows(table, next);
        return plan;
    }
    TextTable table;
    const std::shared_ptr<const AddressList> three = std::make_shared<const AddressList>(
        AddressList{address(0, "x", "Anna"), address(1, "", "Bert"), address(2, "x", "Cleo")});
};

TEST_F(TablePlanTest, TheFirstRefreshInsertsEveryRowInTheTablesOrder) {
    const TablePlan plan = plan_table_refresh(table, snapshot_of(three, {2, 0, 1}, {2, 0}));
    EXPECT_EQ(plan.inserted.size(), 3u);
    EXPECT_TRUE(plan.reorder) << "the hidden row came in at the end";
    table.take(plan, snapshot_of(three, {2, 0, 1}, {2, 0}));
    expect_shows(table, snapshot_of(three, {2, 0, 1}, {2, 0}));
}

// The same list in another order, or with another choice of rows: no row is
// compared, added or deleted.
TEST_F(TablePlanTest, TheSameListOnlyPutsTheRowsInOrder) {
    show(snapshot_of(three, {0, 1, 2}, {0, 1, 2}));
    const TablePlan sorted = refresh(snapshot_of(three, {2, 1, 0}, {2, 1, 0}));
    EXPECT_TRUE(sorted.reorder);
    EXPECT_TRUE(sorted.inserted.empty() && sorted.deleted.empty() && sorted.changed.empty());
    const TablePlan same = refresh(snapshot_of(three, {2, 1, 0}, {2, 1, 0}));
    EXPECT_FALSE(same.reorder);
    EXPECT_EQ(table.compared, 0);
}

struct ChangeCase {
    const char* what;
    AddressList after;
    RecordPlaces shown;
    TableChange change;  // `from` is set by the test
    std::size_t inserted, deleted, changed;
    bool reorder;
};

// A change of the list the table shows: only the rows it names are looked at.
TEST_F(TablePlanTest, AKnownChangeTouchesOnlyItsRows) {
    const std::vector<ChangeCase> cases = {
        {"an address appended, shown",
         {address(0, "x", "Anna"), address(1, "", "Bert"), address(2, "x", "Cleo"), address(3, "x", "Dora")},
         {0, 1, 2, 3},
         {{}, {}, {3}, false},
         1,
         0,
         0,
         false},
        {"an address appended that the search hides",
         {address(0, "x", "Anna"), address(1, "", "Bert"), address(2, "x", "Cleo"), address(3, "x", "Dora")},
         {0, 1, 2},
         {{}, {}, {3}, false},
         1,
         0,
         0,
         true},
        {"an address dropped",
         {address(0, "x", "Anna"), address(2, "x", "Cleo")},
         {0, 1},
         {{}, {1}, {}, false},
         0,
         1,
         0,
         false},
        {"marks turned in place",
         {address(0, "", "Anna"), address(1, "x", "Bert"), address(2, "x", "Cleo")},
         {0, 1, 2},
         {{}, {}, {0, 1}, true},
         0,
         0,
         2,
         false},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.what);
        show(snapshot_of(three, {0, 1, 2}, {0, 1, 2}));
        TableChange change = c.change;
        change.from = three;
        const auto after = std::make_shared<const AddressList>(c.after);
        const TablePlan plan = refresh(snapshot_of(after, list_places(after->size()), c.shown, change));
        EXPECT_EQ(plan.inserted.size(), c.inserted);
        EXPECT_EQ(plan.deleted.size(), c.deleted);
        EXPECT_EQ(plan.changed.size(), c.changed);
        EXPECT_EQ(plan.reorder, c.reorder);
        EXPECT_LE(table.compared, 2) << "the rows the change left alone are not compared";
    }
}

// A list read anew, with a text changed, an address gone and one new, the
// ids elsewhere: every row is compared, and only the changed ones touched.
TEST_F(TablePlanTest, AListOfItsOwnIsComparedRowByRow) {
    struct Case {
        const char* what;
        AddressList after;
        Ids deleted;
        std::size_t inserted, changed;
    };
    const std::vector<Case> cases = {
        {"a text changed", {address(0, "x", "Anna"), address(1, "", "Berta"), address(2, "x", "Cleo")}, {}, 0, 1},
        {"as many rows, one gone and one new",
         {address(0, "x", "Anna"), address(2, "x", "Cleo"), address(7, "x", "Gabi")},
         {1},
         1,
         0},
        {"all the same", *three, {}, 0, 0},
        {"none left", {}, {0, 1, 2}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        show(snapshot_of(three, {0, 1, 2}, {0, 1, 2}));
        const auto after = std::make_shared<const AddressList>(c.after);
        const TablePlan plan = refresh(snapshot_of(after, list_places(after->size()), list_places(after->size())));
        Ids deleted = plan.deleted;
        std::sort(deleted.begin(), deleted.end());
        EXPECT_EQ(deleted, c.deleted);
        EXPECT_EQ(plan.inserted.size(), c.inserted);
        EXPECT_EQ(plan.changed.size(), c.changed);
    }
}

// A change made to a list the table never showed (its own refresh failed)
// says nothing about the table's rows: they are compared whole.
TEST_F(TablePlanTest, AChangeToAnotherListThanTheTablesIsComparedWhole) {
    show(snapshot_of(three, {0, 1, 2}, {0, 1, 2}));
    const auto unseen = std::make_shared<const AddressList>(
        AddressList{address(0, "x", "Anna"), address(1, "", "Bert!"), address(2, "x", "Cleo")});
    const auto after = std::make_shared<const AddressList>(
        AddressList{address(0, "x", "Anna"), address(1, "", "Bert!"), address(2, "x", "Cleo"), address(3, "", "D")});
    TableChange change{unseen, {}, {3}, false};
    const TablePlan plan = refresh(snapshot_of(after, {0, 1, 2, 3}, {0, 1, 2, 3}, change));
    EXPECT_EQ(plan.changed.size(), 1u) << "the text changed in the list the table never showed";
    EXPECT_EQ(plan.inserted.size(), 1u);
}

}  // namespace

// Sorting by a click on a heading and entering the table with Up and Down,
// driven by real button and key events.

#include "gui_fixture.h"

namespace {

class TableSortingTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // File order: ids 0..3. Company and name orders differ from it.
        write_addresses(
            address_file_of({record_json(0, "x", "Beta", "anna", "2"), record_json(1, "", "Alpha", "Zoe", "10"),
                             record_json(2, "x", "Beta", "Max", "9"), record_json(3, "x", "alpha", "Ärger", "1")}));
    }
    void click_heading(int column) {
        const auto [x, y] = heading_point(column);
        click(Application::table_path, x, y);
    }
};

TEST_F(TableSortingTest, OnlyAReleaseOverAHeadingSorts) {
    start();
    const std::vector<std::string> shown = table_ids();
    const auto [heading_x, heading_y] = heading_point(1);
    const auto [row_x, row_y] = row_point("0", 1);

    // Press on a heading, release over a row: no sort.
    press(Application::table_path, heading_x, heading_y);
    release(Application::table_path, row_x, row_y);
    EXPECT_EQ(table_ids(), shown);

    // Release over the border between two headings: no sort.
    const int border =
        static_cast<int>(tcl().call(Application::table_path, "column", "0", "-width").to_int(tcl().get()) +
                         tcl().call(Application::table_path, "column", "1", "-width").to_int(tcl().get()));
    ASSERT_EQ(eval(Application::table_path, "identify", "region", border, heading_y), "separator");
    click(Application::table_path, border, heading_y);
    EXPECT_EQ(table_ids(), shown);

    // Press on a row, release over the "Firma" heading: sorts by company.
    press(Application::table_path, row_x, row_y);
    release(Application::table_path, heading_x, heading_y);
    EXPECT_EQ(table_ids(), (std::vector<std::string>{"1", "0", "2", "3"}));
}

TEST_F(TableSortingTest, DoubleClickOnANewHeadingLeavesItDescending) {
    start();
    const auto [x, y] = heading_point(3);
    double_click(Application::table_path, x, y);
    EXPECT_EQ(table_ids(), (std::vector<std::string>{"0", "1", "2", "3"}));  // all streets are "S": file order
    const auto [fx, fy] = heading_point(1);
    double_click(Application::table_path, fx, fy);
    EXPECT_EQ(table_ids(), (std::vector<std::string>{"3", "0", "2", "1"}));
}

TEST_F(TableSortingTest, UpAndDownFromAButtonEnterTheTable) {
    for (const std::string keysym : {"Up", "Down"}) {
        start();
        const std::string last_shown = table_ids().back();
        key(".top.insert", keysym);
        EXPECT_EQ(selected_ids(), std::vector<std::string>{keysym == "Up" ? last_shown : table_ids().front()})
            << keysym;
        EXPECT_EQ(focus_id(), selected_ids().front()) << keysym;
        EXPECT_EQ(eval("focus"), Application::table_path) << keysym;
        restart();
    }
}

TEST_F(TableSortingTest, UpOnAButtonDoesNothingWhileTheTableHasAFocusRow) {
    start();
    const auto [x, y] = row_point("2");
    click(Application::table_path, x, y);
    ASSERT_EQ(focus_id(), "2");
    key(".top.insert", "Up");
    EXPECT_EQ(focus_id(), "2");
    EXPECT_EQ(selected_ids(), std::vector<std::string>{"2"});
    EXPECT_EQ(eval("focus"), ".top.insert");
}

TEST_F(TableSortingTest, UpInsideTheTableMovesThroughItsOwnHandling) {
    start();
    // First display: 1 (Alpha), 2 (Beta Max), 0 (Beta anna), 3 (alpha).
    ASSERT_EQ(table_ids(), (std::vector<std::string>{"1", "2", "0", "3"}));
    const auto [x, y] = row_point("0");
    click(Application::table_path, x, y);
    key(Application::table_path, "Up");
    EXPECT_EQ(selected_ids(), std::vector<std::string>{"2"});
    EXPECT_EQ(focus_id(), "2");
}

// Every column orders the four addresses differently, and none in file
// order or its reverse: a sort by the wrong field, in the wrong direction
// or not at all shows.
class SortEveryColumnTest : public TableSortingTest {
protected:
    // These addresses in place of the others.
    void SetUp() override {
        TableSortingTest::SetUp();
        write_addresses(address_file_of({
            record_json(0, "x", "Beta", "Zoe", "2", "Ringstr. 5", "80331 München", "c@x.de"),
            record_json(1, "", "alpha", "anna", "10", "Am Hang 2", "10115 Berlin", "d@x.de"),
            record_json(2, "X", "Alpha", "Max", "1", "Bahnhofstr. 9", "50667 Köln", "b@x.de"),
            record_json(3, "ja", "Gamma", "Ärger", "9", "Zollweg 1", "01067 Dresden", "a@x.de"),
        }));
    }
};

struct Click {
    int column;
    std::vector<std::string> ids;  // the order after the click
};
struct ClickSequence {
    std::string name;
    std::vector<Click> clicks;
    friend std::ostream& operator<<(std::ostream& out, const ClickSequence& s) { return out << s.name; }
};
using Ids = std::vector<std::string>;

TEST_F(SortEveryColumnTest, ClickSequencesOverAllSevenHeadings) {
    // Ascending by code point; "10" before "2": the count sorts as text.
    const Ids aktiv{"1", "2", "3", "0"}, firma{"2", "0", "3", "1"}, name{"2", "0", "1", "3"},
        strasse{"1", "2", "0", "3"}, plzort{"3", "1", "2", "0"}, email{"3", "2", "0", "1"}, anzahl{"2", "1", "0", "3"};
    const auto down = [](Ids ids) { return Ids(ids.rbegin(), ids.rend()); };
    const std::vector<ClickSequence> sequences = {
        {"each heading twice, left to right",
         {{0, aktiv},
          {0, down(aktiv)},
          {1, firma},
          {1, down(firma)},
          {2, name},
          {2, down(name)},
          {3, strasse},
          {3, down(strasse)},
          {4, plzort},
          {4, down(plzort)},
          {5, email},
          {5, down(email)},
          {6, anzahl},
          {6, down(anzahl)}}},
        {"each heading once, right to left: a new heading starts ascending",
         {{6, anzahl}, {5, email}, {4, plzort}, {3, strasse}, {2, name}, {1, firma}, {0, aktiv}}},
        {"a new heading after a descending one", {{4, plzort}, {4, down(plzort)}, {5, email}}},
        {"name counts as sorted at the start", {{2, down(name)}, {2, name}, {2, down(name)}}},
        {"a third click ascends again", {{3, strasse}, {3, down(strasse)}, {3, strasse}}},
    };
    for_each_case(sequences, [&](const ClickSequence& sequence) {
        start();
        ASSERT_EQ(table_ids(), firma);  // the first display
        for (size_t i = 0; i < sequence.clicks.size(); ++i) {
            const Click& c = sequence.clicks[i];
            click_heading(c.column);
            EXPECT_EQ(table_ids(), c.ids) << "click " << i + 1 << ", column " << c.column;
        }
    });
}

using EmptyTableTest = GuiTest;

TEST_F(EmptyTableTest, UpWithAnEmptyTableDoesNothing) {
    start();
    key(".top.insert", "Up");
    EXPECT_TRUE(selected_ids().empty());
    EXPECT_EQ(eval("focus"), ".top.insert");
}

}  // namespace

// Keys that users try in the table: Ctrl+A, Home, End, Ctrl+Home, Ctrl+End,
// Page Up and Page Down, next to the tree view's own Up and Down.

#include <ostream>
#include <string>
#include <vector>

#include "gui_fixture.h"

namespace {

constexpr int row_count = 100;

// The row ids are the places in the first display: "Firma 000" to "Firma 099".
std::string firma(int i) {
    std::string number = std::to_string(i);
    return "Firma " + std::string(3 - number.size(), '0') + number;
}

class TableKeysTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        std::vector<std::string> records;
        for (int i = 0; i < row_count; ++i) records.push_back(record_json(i, "x", firma(i), "Name"));
        write_addresses(address_file_of(records));
    }

    // Keys with their modifiers, e.g. "Control-Home", sent to the table,
    // which has the keyboard focus.
    void keys_in_table(const std::string& keys) {
        give_focus(Application::table_path);
        tcl().call("event", "generate", Application::table_path, "<" + keys + ">");
        settle();
    }

    void focus_row(const std::string& id) {
        tcl().call(Application::table_path, "focus", id);
        tcl().call(Application::table_path, "selection", "set", id);
        tcl().call(Application::table_path, "see", id);
        settle();
    }

    // Whether the row shows whole in the table's view.
    bool shows_whole(const std::string& id) {
        const std::vector<tk::Obj> box = tcl().call(Application::table_path, "bbox", id).elements(tcl().get());
        if (box.size() != 4) return false;
        const long long bottom = box[1].to_int(tcl().get()) + box[3].to_int(tcl().get());
        return bottom <= tcl().call("winfo", "height", Application::table_path).to_int(tcl().get());
    }

    // The rows that show whole at the top of the table, counted from the
    // screen rather than from the view's fractions.
    int rows_in_view() {
        int count = 0;
        for (int i = 0; i < row_count; ++i) count += shows_whole(std::to_string(i)) ? 1 : 0;
        return count;
    }
};

struct MoveCase {
    std::string name;
    std::string focus_before;  // "" for no focus row
    std::vector<std::string> keys;
    // The focus row afterwards, in pages (of the rows in view) and rows.
    int pages;
    int rows;
};

std::ostream& operator<<(std::ostream& out, const MoveCase& c) { return out << c.name; }

TEST_F(TableKeysTest, HomeEndAndThePageKeysMoveTheFocusRowSelectItAloneAndShowIt) {
    const std::vector<MoveCase> cases = {
        {"Home", "57", {"KeyPress-Home"}, 0, 0},
        {"Ctrl+Home", "57", {"Control-KeyPress-Home"}, 0, 0},
        {"End", "3", {"KeyPress-End"}, 0, row_count - 1},
        {"Ctrl+End", "3", {"Control-KeyPress-End"}, 0, row_count - 1},
        {"End without a focus row", "", {"KeyPress-End"}, 0, row_count - 1},
        {"Page Down", "0", {"KeyPress-Next"}, 1, 0},
        {"Page Down twice, Page Up", "0", {"KeyPress-Next", "KeyPress-Next", "KeyPress-Prior"}, 1, 0},
        {"Page Down from a later row", "2", {"KeyPress-Next"}, 1, 2},
        {"Page Down stops at the last row", "97", {"KeyPress-Next"}, 0, row_count - 1},
        {"Page Up stops at the first row", "5", {"KeyPress-Prior"}, 0, 0},
        {"Page Down without a focus row: the first row in view", "", {"KeyPress-Next"}, 0, 0},
        {"Down after Home: the tree view's own step", "57", {"KeyPress-Home", "KeyPress-Down"}, 0, 1},
        {"Up after End", "3", {"KeyPress-End", "KeyPress-Up"}, 0, row_count - 2},
    };
    for_each_case(cases, [&](const MoveCase& c) {
        start();
        const int page = rows_in_view();
        ASSERT_GT(page, 5);
        ASSERT_LT(page, row_count / 3);
        if (!c.focus_before.empty()) focus_row(c.focus_before);
        for (const std::string& keys : c.keys) keys_in_table(keys);
        const std::string expected = std::to_string(c.pages * page + c.rows);
        EXPECT_EQ(focus_id(), expected);
        EXPECT_EQ(selected_ids(), std::vector<std::string>{expected});
        EXPECT_TRUE(shows_whole(expected));
        EXPECT_EQ(eval("focus"), Application::table_path);
    });
}

TEST_F(TableKeysTest, ControlASelectsEveryRowShownAndKeepsTheFocusRow) {
    start();
    focus_row("12");
    keys_in_table("Control-KeyPress-a");
    EXPECT_EQ(selected_ids().size(), static_cast<size_t>(row_count));
    EXPECT_EQ(focus_id(), "12");

    // Narrowed by the search: the rows shown, none hidden.
    tcl().call(".top.search.entry", "insert", 0, "Firma 01");
    settle();
    ASSERT_EQ(table_ids().size(), 10u);
    focus_row("15");
    keys_in_table("Control-KeyPress-A");  // with Caps Lock
    EXPECT_EQ(selected_ids(), table_ids());
    EXPECT_EQ(focus_id(), "15");

    // The toggle then takes them all.
    click_button(".top.toggle");
    EXPECT_EQ(status_text(), "Adressen: 100 | Aktive Adressen: 90 | Total Kaffee: 90");
}

TEST_F(TableKeysTest, KeysInAnEmptyTableDoNothing) {
    write_addresses("[]");
    start();
    for (const char* keys :
         {"KeyPress-Home", "KeyPress-End", "KeyPress-Next", "KeyPress-Prior", "Control-KeyPress-a"}) {
        SCOPED_TRACE(keys);
        keys_in_table(keys);
        EXPECT_EQ(focus_id(), "");
        EXPECT_TRUE(selected_ids().empty());
    }
}

}  // namespace

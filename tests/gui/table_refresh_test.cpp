// A refresh of the table shows what the address file holds now, also when a
// row's texts changed since the last refresh: the table reuses the value lists
// of unchanged rows, and a changed row must never keep its old cells.

#include "gui_fixture.h"
#include "search_field.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

class TableRefreshTest : public GuiTest {
protected:
    // "Filter aktiv" on and off again: two refreshes that reload the file.
    void refresh_twice() {
        click_button(".top.filter");
        click_button(".top.filter");
    }
};

TEST_F(TableRefreshTest, ChangesMadeToTheFileMeanwhileShowAfterARefresh) {
    write_addresses(address_file_of({record_json(0, "x", "Alpha", "a"), record_json(1, "x", "Beta", "b")}));
    start();
    ASSERT_EQ(table_rows(),
              (Rows{{"0", "x", "Alpha", "a", "S", "P", "E", "1"}, {"1", "x", "Beta", "b", "S", "P", "E", "1"}}));

    // Another program changes one text of each kind of row, in place.
    write_addresses(address_file_of({record_json(0, "x", "Alpha", "a", "1", "Neue Straße 1"),
                                     record_json(1, "", "Beta", "b"), record_json(2, "x", "Gamma", "g")}));
    refresh_twice();
    EXPECT_EQ(table_rows(), (Rows{{"0", "x", "Alpha", "a", "Neue Straße 1", "P", "E", "1"},
                                  {"1", "", "Beta", "b", "S", "P", "E", "1"},
                                  {"2", "x", "Gamma", "g", "S", "P", "E", "1"}}));
}

TEST_F(TableRefreshTest, ToggledMarksStayAfterARefresh) {
    write_addresses(address_file_of({record_json(0, "x", "Alpha", "a"), record_json(1, "", "Beta", "b")}));
    start();
    eval(Application::table_path, "selection", "set", tk::list({"0", "1"}));
    click_button(".top.toggle");
    ASSERT_EQ(table_rows(),
              (Rows{{"0", "", "Alpha", "a", "S", "P", "E", "1"}, {"1", "x", "Beta", "b", "S", "P", "E", "1"}}));
    refresh_twice();
    EXPECT_EQ(table_rows(),
              (Rows{{"0", "", "Alpha", "a", "S", "P", "E", "1"}, {"1", "x", "Beta", "b", "S", "P", "E", "1"}}));
    click_button(".top.filter");
    EXPECT_EQ(table_ids(), (std::vector<std::string>{"1"}));
}

TEST_F(TableRefreshTest, RowsHiddenByTheFilterFollowTheFileToo) {
    write_addresses(address_file_of(
        {record_json(0, "x", "Alpha", "a"), record_json(1, "", "Beta", "b"), record_json(2, "", "Gamma", "g")}));
    start();
    click_button(".top.filter");
    ASSERT_EQ(table_ids(), (std::vector<std::string>{"0"}));

    // While hidden: one address deleted, one made active and renamed, one added.
    write_addresses(address_file_of(
        {record_json(0, "x", "Alpha", "a"), record_json(2, "x", "Gamma", "Gerd"), record_json(3, "", "Delta", "d")}));
    click_button(".top.filter");
    EXPECT_EQ(table_rows(), (Rows{{"0", "x", "Alpha", "a", "S", "P", "E", "1"},
                                  {"2", "x", "Gamma", "Gerd", "S", "P", "E", "1"},
                                  {"3", "", "Delta", "d", "S", "P", "E", "1"}}));
    click_button(".top.filter");
    EXPECT_EQ(table_ids(), (std::vector<std::string>{"0", "2"}));
}

TEST_F(TableRefreshTest, NoRowIsSelectedOrFocusedAfterTheFilterOrASort) {
    write_addresses(address_file_of(
        {record_json(0, "x", "Beta", "a"), record_json(1, "", "Alpha", "b"), record_json(2, "x", "Gamma", "g")}));
    start();
    const auto click_row = [this](const std::string& id) {
        const auto [x, y] = row_point(id);
        click(Application::table_path, x, y);
    };
    const auto expect_none = [this] {
        EXPECT_EQ(selected_ids(), std::vector<std::string>{});
        EXPECT_EQ(focus_id(), "");
    };
    // The selected focus row is hidden by the filter, and shown again.
    click_row("1");
    ASSERT_EQ(selected_ids(), (std::vector<std::string>{"1"}));
    ASSERT_EQ(focus_id(), "1");
    click_button(".top.filter");
    ASSERT_EQ(table_ids(), (std::vector<std::string>{"0", "2"}));
    expect_none();
    click_button(".top.filter");
    ASSERT_EQ(table_ids(), (std::vector<std::string>{"0", "1", "2"}));
    expect_none();

    // A sort moves the selected row.
    click_row("2");
    const auto [x, y] = heading_point(1);
    click(Application::table_path, x, y);
    ASSERT_EQ(table_ids(), (std::vector<std::string>{"1", "0", "2"}));
    expect_none();
}

TEST_F(TableRefreshTest, TextsThatTclKeepsInItsOwnFormSurviveRefreshes) {
    // NUL and a character beyond U+FFFF, as escapes in the file.
    write_addresses(
        "[{\"record_id\": 0, \"aktiv\": \"x\", \"firma\": \"A\\u0000B\", \"name\": \"\\ud83d\\ude00 K\\u00e4the\"}]");
    start();
    const Rows expected = {{"0", "x", std::string("A\0B", 3), "\xF0\x9F\x98\x80 Käthe", "", "", "", ""}};
    EXPECT_EQ(table_rows(), expected);
    refresh_twice();
    EXPECT_EQ(table_rows(), expected);
}

TEST_F(TableRefreshTest, AFailedReloadKeepsTheListTheTableAndTheStatusBar) {
    write_addresses(address_file_of({record_json(0, "x", "Alpha", "a", "3"), record_json(1, "", "Beta", "b")}));
    start();
    // A mark toggled in memory and in the file, then the file damaged by hand.
    eval(Application::table_path, "selection", "set", tk::list({"1"}));
    click_button(".top.toggle");
    const AddressList before = addresses();
    const Rows rows = table_rows();
    const std::string status = status_text();
    write_addresses("[{\"record_id\": 0}, kaputt]");

    answer_next_message_box("ok");
    click_button(".top.filter");
    ASSERT_EQ(message_boxes.size(), 1u);
    EXPECT_NE(message_boxes[0].message.find("beschädigt"), std::string::npos) << message_boxes[0].message;
    EXPECT_EQ(addresses(), before);
    EXPECT_EQ(table_rows(), rows);
    EXPECT_EQ(status_text(), status);
}

}  // namespace

// After each command every row holds the texts of its address in the file,
// whether the command's refresh compared every row or only the ones its own
// change touched, and whether another program changed the file in between.
TEST_F(TableRefreshTest, EveryRowFollowsTheFileThroughInsertDeleteAndToggle) {
    write_addresses(address_file_of(
        {record_json(0, "x", "Alpha", "a"), record_json(1, "", "Beta", "b"), record_json(2, "x", "Gamma", "g")}));
    start();
    // The rows as the file's list gives them, by id.
    const auto file_rows = [this] {
        Rows rows;
        for (const AddressRecord& record : nlohmann::ordered_json::parse(read_addresses())) {
            std::vector<std::string> row{std::to_string(id_of(record))};
            for (const std::string_view key : text_keys) row.emplace_back(text_of(record, key));
            rows.push_back(row);
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    const auto table_rows_by_id = [this] {
        Rows rows = table_rows();
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    const auto select = [this](const std::vector<std::string>& ids) {
        std::vector<tk::Obj> words(ids.begin(), ids.end());
        eval(Application::table_path, "selection", "set", tk::list(words));
    };
    const auto delete_selected = [this] {
        answer_next_message_box("yes");
        click_button(".top.delete");
    };
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"toggle",
         [&] {
             select({"0", "2"}), click_button(".top.toggle");
         }},
        {"insert after the toggle", [&] { click_button(".top.insert"); }},
        {"delete of the inserted",
         [&] {
             select({"3"});
             delete_selected();
         }},
        {"insert after a sort",
         [&] {
             const auto [x, y] = heading_point(2);
             click(Application::table_path, x, y);
             click_button(".top.insert");
         }},
        {"delete after another program changed a text",
         [&] {
             write_addresses(address_file_of({record_json(0, "", "Alpha", "a"), record_json(1, "", "Beta", "Bernd"),
                                              record_json(2, "", "Gamma", "g"), record_json(4, "x", "Delta", "d")}));
             select({"0"});
             delete_selected();
         }},
        {"insert after another program added an address",
         [&] {
             write_addresses(address_file_of({record_json(1, "", "Beta", "Bernd"), record_json(2, "", "Gamma", "g"),
                                              record_json(4, "x", "Delta", "d"), record_json(7, "x", "Eta", "e")}));
             click_button(".top.insert");
         }},
        {"toggle of the inserted, then the filter",
         [&] {
             select({"8"});
             click_button(".top.toggle");
             click_button(".top.filter");
             click_button(".top.filter");
         }},
        {"toggle after another program changed a text, the ids in their places, then the filter",
         [&] {
             std::string text = read_addresses();
             const auto name = text.find("\"Bernd\"");
             ASSERT_NE(name, std::string::npos);
             text.replace(name, 7, "\"Berta\"");
             write_addresses(text);
             select({"2"});
             click_button(".top.toggle");
             click_button(".top.filter");
             click_button(".top.filter");
         }},
    };
    // Rows hidden by the filter stay in the table; rows of deleted addresses go.
    const auto held_rows = [this] {
        Rows rows;
        for (int id = 0; id < 10; ++id) {
            if (eval(Application::table_path, "exists", id) == "1") rows.push_back({std::to_string(id)});
        }
        return rows;
    };
    for (const auto& [what, step] : steps) {
        SCOPED_TRACE(what);
        step();
        const Rows expected = file_rows();
        EXPECT_EQ(table_rows_by_id(), expected);
        Rows expected_ids;
        for (const auto& row : expected) expected_ids.push_back({row.front()});
        EXPECT_EQ(held_rows(), expected_ids);
    }
}

// Insert and Delete change only the rows they touch; whatever the toolkit is
// spared (putting every row in order anew), the rows shown must stand in the
// order of the file, and the filter and the search must still hide and show
// the right ones, also the rows that "Toggle Aktiv" changed before.
TEST_F(TableRefreshTest, RowsStandInFileOrderAfterEachInsertAndDelete) {
    write_addresses(address_file_of({record_json(0, "x", "Beta", "b"), record_json(1, "", "Alpha", "a"),
                                     record_json(2, "x", "Gamma", "g"), record_json(3, "", "Delta", "d")}));
    start();
    ASSERT_EQ(table_ids(), (std::vector<std::string>{"1", "0", "3", "2"}));  // by company
    const auto delete_row = [this](const char* id) {
        eval(Application::table_path, "selection", "set", tk::list({id}));
        answer_next_message_box("yes");
        click_button(".top.delete");
    };
    const auto sort_by_name = [this] {
        const auto [x, y] = heading_point(2);
        click(Application::table_path, x, y);
    };
    const auto toggle_row = [this](const char* id) {
        eval(Application::table_path, "selection", "set", tk::list({id}));
        click_button(".top.toggle");
    };
    const auto search = [this](const char* text) {
        eval(SearchField::entry_path, "delete", 0, "end");
        eval(SearchField::entry_path, "insert", "end", text);
    };
    const std::vector<std::tuple<const char*, std::function<void()>, std::vector<std::string>>> steps = {
        {"insert after the sorted start", [&] { click_button(".top.insert"); }, {"0", "1", "2", "3", "4"}},
        {"insert in file order", [&] { click_button(".top.insert"); }, {"0", "1", "2", "3", "4", "5"}},
        {"delete in the middle", [&] { delete_row("2"); }, {"0", "1", "3", "4", "5"}},
        {"the filter on", [&] { click_button(".top.filter"); }, {"0", "4", "5"}},
        {"insert under the filter", [&] { click_button(".top.insert"); }, {"0", "4", "5", "6"}},
        {"delete under the filter", [&] { delete_row("4"); }, {"0", "5", "6"}},
        // The toggled row stays until the next refresh, which hides it.
        {"insert after a toggle under the filter",
         [&] {
             toggle_row("0");
             click_button(".top.insert");
         },
         {"5", "6", "7"}},
        {"delete after a toggle there and back under the filter",
         [&] {
             toggle_row("6");
             toggle_row("6");
             delete_row("7");
         },
         {"5", "6"}},
        {"the reload when a dialog closes, after a toggle under the filter",
         [&] {
             toggle_row("5");
             app->populate_table(true);
         },
         {"6"}},
        {"the filter off", [&] { click_button(".top.filter"); }, {"0", "1", "3", "5", "6"}},
        {"a search", [&] { search("elta"); }, {"3"}},
        {"insert under the search, which hides the new row", [&] { click_button(".top.insert"); }, {"3"}},
        {"delete under the search", [&] { delete_row("3"); }, {}},
        // The new address takes the highest id plus one: 7 again.
        {"the search emptied", [&] { search(""); }, {"0", "1", "5", "6", "7"}},
        // Descending: the start's order counts as sorted by name.
        {"a sort by name", sort_by_name, {"0", "1", "5", "6", "7"}},
        {"delete after the sort", [&] { delete_row("1"); }, {"0", "5", "6", "7"}},
    };
    for (const auto& [what, step, expected] : steps) {
        SCOPED_TRACE(what);
        step();
        EXPECT_EQ(table_ids(), expected);
        EXPECT_EQ(selected_ids(), std::vector<std::string>{});
    }
}

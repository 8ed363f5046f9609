// "Insert", "Delete" and "Toggle Aktiv" through real clicks, with the address
// file read back after each.

#include <nlohmann/json.hpp>

#include "gui_fixture.h"

namespace {

// Drives the insert, delete and toggle buttons of the main window and checks that the address
// file, the table, the status line and the selection agree afterwards. A test first writes an
// address file, or leaves it out, then starts the window, clicks rows and a button, and reads the
// results back. The file must be there before start(), since a change made later counts as another
// program's. Answers to message boxes are queued before the click that opens them, because the box
// is already recorded when the click returns. Loops over several cases call restart() so that each
// case begins with a fresh window.
class RecordCommandsTest : public GuiTest {
protected:
    // Parses the file anew on each call, so a test sees what is on disk now and not what the
    // window holds. Text that is not valid JSON throws and fails the test.
    nlohmann::ordered_json stored() { return nlohmann::ordered_json::parse(read_addresses()); }
    // The ids come in file order, unsorted, so a comparison also checks where the records stand.
    // An id stored as a string would throw in get.
    std::vector<long long> stored_ids() {
        std::vector<long long> ids;
        for (const auto& record : stored()) ids.push_back(record["record_id"].get<long long>());
        return ids;
    }
    // A plain click selects this row alone; with "Control" the row joins those already selected.
    void click_row(const std::string& id, const std::string& modifiers = "") {
        const auto [x, y] = row_point(id);
        click(Application::table_path, x, y, modifiers);
    }
};

TEST_F(RecordCommandsTest, InsertIntoNoFileWritesTheDefaultAddressWithIdZero) {
    start();
    click_button(".top.insert");
    // Compared as text and not through stored(), so that the indentation of four, the order of the
    // keys and the missing final newline are checked too. The count is a string, while record_id
    // is a number.
    EXPECT_EQ(read_addresses(),
              "[\n    {\n        \"aktiv\": \"x\",\n        \"firma\": \"Firma\",\n        \"name\": \"Name\",\n"
              "        \"strasse\": \"Strasse\",\n        \"plzort\": \"Plz/Ort\",\n        \"email\": \"E-Mail\",\n"
              "        \"anzahl\": \"1\",\n        \"record_id\": 0\n    }\n]");
    EXPECT_EQ(
        table_rows(),
        (std::vector<std::vector<std::string>>{{"0", "x", "Firma", "Name", "Strasse", "Plz/Ort", "E-Mail", "1"}}));
    EXPECT_EQ(status_text(), "Adressen: 1 | Aktive Adressen: 1 | Total Kaffee: 1");
    EXPECT_TRUE(selected_ids().empty());
}

TEST_F(RecordCommandsTest, DeleteAskedAndAnsweredYesRemovesTheAddress) {
    write_addresses(address_file_of({record_json(0, "x", "A", "a"), record_json(1, "x", "B", "b")}));
    start();
    click_row("0");
    answer_next_message_box("yes");
    click_button(".top.delete");
    ASSERT_EQ(message_boxes.size(), 1u);
    EXPECT_EQ(message_boxes[0].title, "Eintrag löschen?");
    EXPECT_EQ(message_boxes[0].message,
              "Willst du diesen Eintrag wirklich löschen?\nDies kann nicht rückgängig gemacht werden");
    EXPECT_EQ(message_boxes[0].icon, "question");
    EXPECT_EQ(stored_ids(), (std::vector<long long>{1}));
    EXPECT_EQ(table_ids(), (std::vector<std::string>{"1"}));
    // Only B is left: one active address with a count of 1.
    EXPECT_EQ(status_text(), "Adressen: 1 | Aktive Adressen: 1 | Total Kaffee: 1");
}

TEST_F(RecordCommandsTest, DeleteAnsweredNoOrEscapeKeepsTheAddressAndClearsTheSelection) {
    // The file has B before A, while the first display sorts by company and shows A first. The two
    // orders differ, so the table tells which one it was filled from.
    const std::string file = address_file_of({record_json(1, "x", "B", "b"), record_json(0, "x", "A", "a")});
    // Tk's own question box: "no", and Escape as "no".
    for (const std::string answer : {"no", "<Escape>"}) {
        write_addresses(file);
        use_real_dialogs();
        start();
        click_button(".top.filter");  // any state; the reload shows file order
        click_row("0");
        answer_next_message_box(answer);
        click_button(".top.delete");
        // One box in the second pass as well: the boxes recorded for "no" must not carry over to
        // "<Escape>".
        EXPECT_EQ(message_boxes.size(), 1u) << answer;
        EXPECT_EQ(read_addresses(), file) << answer;  // not even rewritten
        EXPECT_TRUE(selected_ids().empty()) << answer;
        // File order, 1 before 0, and not the company order 0, 1 of the first display.
        EXPECT_EQ(table_ids(), (std::vector<std::string>{"1", "0"})) << answer;
        restart();
    }
}

TEST_F(RecordCommandsTest, ADeleteWhoseRefreshFailsStillClearsTheSelection) {
    write_addresses(address_file_of({record_json(1, "x", "B", "b"), record_json(0, "x", "A", "a")}));
    start();
    click_row("0");
    // Damaged by hand while the row is selected: the refresh after the
    // question cannot read the file.
    write_addresses("[{\"record_id\": 0}, kaputt]");
    // The answers are used in the order they are queued: "no" goes to the question, "ok" to the
    // error box of the failed refresh, which is therefore message_boxes[1].
    answer_next_message_box("no");
    answer_next_message_box("ok");
    click_button(".top.delete");
    ASSERT_EQ(message_boxes.size(), 2u);
    EXPECT_NE(message_boxes[1].message.find("beschädigt"), std::string::npos) << message_boxes[1].message;
    EXPECT_TRUE(selected_ids().empty());
    EXPECT_EQ(table_ids(), (std::vector<std::string>{"0", "1"}));  // as before the question
}

TEST_F(RecordCommandsTest, DeleteOfTheLastAddressEmptiesTableAndCounts) {
    write_addresses(address_file_of({record_json(3, "x", "A", "a", "4")}));
    start();
    click_row("3");
    answer_next_message_box("yes");
    click_button(".top.delete");
    // The file stays and holds an empty array; it is not removed with its last record.
    EXPECT_EQ(read_addresses(), "[]");
    EXPECT_TRUE(table_ids().empty());
    EXPECT_EQ(status_text(), "Adressen: 0 | Aktive Adressen: 0 | Total Kaffee: 0");
}

// Tk's own warning box.
TEST_F(RecordCommandsTest, DeleteWithSeveralSelectedWarnsAndChangesNothing) {
    const std::string file = address_file_of({record_json(0, "x", "A", "a"), record_json(1, "x", "B", "b")});
    write_addresses(file);
    use_real_dialogs();
    start();
    click_row("0");
    click_row("1", "Control");
    ASSERT_EQ(selected_ids().size(), 2u);
    answer_next_message_box("ok");
    click_button(".top.delete");
    ASSERT_EQ(message_boxes.size(), 1u);
    EXPECT_EQ(message_boxes[0].title, "Mehrere Adressen ausgewählt");
    EXPECT_EQ(message_boxes[0].message, "Es können nur einzelne Adressen gelöscht werden");
    EXPECT_EQ(message_boxes[0].icon, "warning");
    EXPECT_EQ(read_addresses(), file);
    // The warning leaves both rows selected, unlike a question answered with no, which clears the
    // selection.
    EXPECT_EQ(selected_ids().size(), 2u);
}

TEST_F(RecordCommandsTest, DeleteWithNothingSelectedAsksNothing) {
    write_addresses(address_file_of({record_json(0, "x", "A", "a")}));
    start();
    // No answer is queued, as no box may open when nothing is selected.
    click_button(".top.delete");
    EXPECT_TRUE(message_boxes.empty());
    EXPECT_EQ(table_ids(), (std::vector<std::string>{"0"}));
}

TEST_F(RecordCommandsTest, ToggleFlipsEverySelectedAddressInPlace) {
    // Three kinds of mark are covered: "x", the empty one, and "ja", which is not the program's
    // own "x" but still counts as set and so turns to empty.
    write_addresses(address_file_of({record_json(0, "x", "A", "a", "2"), record_json(1, "", "B", "b", "3"),
                                     record_json(2, "x", "C", "c", "4"), record_json(3, "ja", "D", "d", "5")}));
    start();
    click_row("1");
    click_row("2", "Control");
    click_row("3", "Control");
    click_button(".top.toggle");

    const auto records = stored();
    std::vector<std::string> aktiv;
    for (const auto& record : records) aktiv.push_back(record["aktiv"]);
    EXPECT_EQ(aktiv, (std::vector<std::string>{"x", "x", "", ""}));
    // Rows stay where they were, the selection stays, the counts follow.
    EXPECT_EQ(table_ids(), (std::vector<std::string>{"0", "1", "2", "3"}));
    EXPECT_EQ(selected_ids(), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(table_rows()[1][1], "x");
    EXPECT_EQ(table_rows()[2][1], "");
    EXPECT_EQ(table_rows()[3][1], "");
    // Ids 0 and 1 are active now, with counts 2 and 3, which gives the total of 5; ids 2 and 3 no
    // longer count.
    EXPECT_EQ(status_text(), "Adressen: 4 | Aktive Adressen: 2 | Total Kaffee: 5");
}

// The ids 1, 5, 3 in the file, as put together by hand; the rows clicked in the order given, the
// first plainly, the others with Control.
TEST_F(RecordCommandsTest, ToggleFlipsTheSelectedAddressesWhereTheIdsDoNotRise) {
    struct Case {
        std::vector<std::string> clicked;
        std::vector<std::string> aktiv;  // in file order afterwards
        std::string status;
    };
    // The counts in file order are 2 for id 1, 3 for id 5 and 4 for id 3, and all three start
    // active. Clicking 1 and 3 leaves only id 5, so the total is 3; clicking 5 and 3 in either
    // order leaves id 1 and a total of 2. Id 5 stands second and id 3 third, so code that took
    // rising ids for granted could mark the wrong record.
    const std::vector<Case> cases = {
        {{"1", "3"}, {"", "x", ""}, "Adressen: 3 | Aktive Adressen: 1 | Total Kaffee: 3"},
        {{"5", "3"}, {"x", "", ""}, "Adressen: 3 | Aktive Adressen: 1 | Total Kaffee: 2"},
        {{"3", "5"}, {"x", "", ""}, "Adressen: 3 | Aktive Adressen: 1 | Total Kaffee: 2"},
        {{"3", "1", "5"}, {"", "", ""}, "Adressen: 3 | Aktive Adressen: 0 | Total Kaffee: 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.clicked));
        write_addresses(address_file_of({record_json(1, "x", "A", "a", "2"), record_json(5, "x", "B", "b", "3"),
                                         record_json(3, "x", "C", "c", "4")}));
        start();
        for (std::size_t i = 0; i < c.clicked.size(); ++i) click_row(c.clicked[i], i == 0 ? "" : "Control");
        click_button(".top.toggle");

        std::vector<std::string> aktiv;
        for (const auto& record : stored()) aktiv.push_back(record["aktiv"]);
        EXPECT_EQ(aktiv, c.aktiv);
        // The table shows the file order of the first display: by company.
        std::vector<std::string> shown;
        for (const auto& row : table_rows()) shown.push_back(row[1]);
        EXPECT_EQ(shown, c.aktiv);
        EXPECT_EQ(status_text(), c.status);
        restart();
    }
}

// The marks go into the file as it is now: the table and the list then show
// that file, not the old list with the marks turned.
TEST_F(RecordCommandsTest, ToggleAfterAnotherProgramChangedTheFileShowsTheFileAsWritten) {
    write_addresses(address_file_of({record_json(0, "x", "Alpha", "a", "2"), record_json(1, "x", "Beta", "b", "3")}));
    start();
    write_addresses(address_file_of({record_json(0, "x", "Alpha", "a", "2"), record_json(1, "x", "Bern", "b", "3"),
                                     record_json(2, "x", "Gamma", "g", "4")}));
    // The click still lands on the old table, which has two rows and shows Beta; the toggle is
    // what brings in Bern and Gamma.
    click_row("0");
    click_button(".top.toggle");
    EXPECT_EQ(table_rows(), (std::vector<std::vector<std::string>>{{"0", "", "Alpha", "a", "S", "P", "E", "2"},
                                                                   {"1", "x", "Bern", "b", "S", "P", "E", "3"},
                                                                   {"2", "x", "Gamma", "g", "S", "P", "E", "4"}}));
    EXPECT_EQ(addresses().size(), 3u);
    // Alpha is off, so Bern with 3 and Gamma with 4 make up the 7.
    EXPECT_EQ(status_text(), "Adressen: 3 | Aktive Adressen: 2 | Total Kaffee: 7");
    // Here the selection is gone, whereas a toggle on an unchanged file keeps it.
    EXPECT_TRUE(selected_ids().empty());
    EXPECT_EQ(stored()[0]["aktiv"], "");
    EXPECT_EQ(stored()[1]["firma"], "Bern");
}

TEST_F(RecordCommandsTest, ToggleWithTheFilterOnKeepsTheRowVisibleUntilTheNextReload) {
    write_addresses(address_file_of({record_json(0, "x", "A", "a"), record_json(1, "x", "B", "b")}));
    start();
    click_button(".top.filter");
    click_row("0");
    click_button(".top.toggle");
    // Row 0 is inactive now but still shown: the toggle changes the row in place and does not
    // apply the filter again.
    EXPECT_EQ(table_ids(), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(table_rows()[0][1], "");
    // The first click turns the filter off, the second turns it on again and so picks the rows
    // anew; only then does row 0 drop out.
    click_button(".top.filter");
    click_button(".top.filter");
    EXPECT_EQ(table_ids(), (std::vector<std::string>{"1"}));
}

// Several selected addresses are written in one go: when the file cannot be
// written, nothing changes anywhere; once it is written, nothing is left that
// can fail. The data directory is blocked by a plain file of its name, which
// stops root too.
TEST_F(RecordCommandsTest, ToggleOfSeveralAddressesChangesAllOrNothing) {
    const std::string directory = data_dir.path();
    const std::string moved = directory + ".weg";
    // The directory is moved and not deleted, so the address file survives for the check at the
    // end. The move must come first, as it frees the name for the plain file.
    const auto block = [&] {
        std::filesystem::rename(directory, moved);
        write_text_file(directory, "");
    };
    // The plain file has to go first, since a directory cannot be renamed onto a file.
    const auto unblock = [&] {
        std::filesystem::remove(directory);
        std::filesystem::rename(moved, directory);
    };
    // The same marks are read from three places: the file, the program's list in memory and the
    // table's second column. This one works only while the directory is in its place.
    const auto marks_in_file = [this] {
        std::vector<std::string> marks;
        for (const auto& record : stored()) marks.push_back(record["aktiv"]);
        return marks;
    };
    const auto marks_in_list = [this] {
        std::vector<std::string> marks;
        for (const AddressRecord& record : addresses()) marks.push_back(text_of(record, "aktiv"));
        return marks;
    };
    const auto marks_in_table = [this] {
        std::vector<std::string> marks;
        for (const auto& row : table_rows()) marks.push_back(row[1]);
        return marks;
    };
    const std::vector<std::string> before = {"x", "", "x"};
    const std::vector<std::string> after = {"", "x", ""};
    // The two cases lie on either side of the write. Blocked before it, the toggle must change
    // nothing; blocked at the first changed row, the file is already written and the toggle must
    // finish as if nothing had happened.
    for_each_case<std::string>(
        {"blocked before", "blocked as the first changed row shows"}, [&](const std::string& when) {
            write_addresses(address_file_of({record_json(0, "x", "A", "a", "2"), record_json(1, "", "B", "b", "3"),
                                             record_json(2, "x", "C", "c", "4")}));
            start();
            click_row("0");
            click_row("1", "Control");
            click_row("2", "Control");
            bool blocked = false;  // lives as long as the trace that sets it
            if (when == "blocked before") {
                block();
                // The file is not there: written again, it cannot be.
                answer_next_message_box("yes");
                answer_next_message_box("ok");
            } else {
                // Blocks once the first row is given its new texts.
                tcl().command("::block_at_first_cell", "Test", [&](tk::Args args) {
                    // Tcl hands an enter trace the whole command as one string, followed by the
                    // operation. Split up, the wanted call reads: table path, "item", row id,
                    // "-values", new texts.
                    const std::vector<tk::Obj> words = tk::Obj(args[1]).elements(tcl().get());
                    // The size is checked before words[3] is read. The flag lets block() run only
                    // once: a second run would try to rename the plain file onto the directory
                    // moved away and throw.
                    if (!blocked && words.size() > 3 && words[1].str() == "item" && words[3].str() == "-values") {
                        blocked = true;
                        block();
                    }
                });
                eval("trace", "add", "execution", Application::table_path, "enter", "::block_at_first_cell");
            }
            click_button(".top.toggle");
            // Gone before `blocked` is: the window's teardown deletes the rows.
            if (when != "blocked before") {
                eval("trace", "remove", "execution", Application::table_path, "enter", "::block_at_first_cell");
            }
            const bool written = when != "blocked before";
            const std::vector<std::string>& expected = written ? after : before;
            EXPECT_EQ(message_boxes.size(), written ? 0u : 2u);
            EXPECT_EQ(marks_in_list(), expected);
            EXPECT_EQ(marks_in_table(), expected);
            // Before the toggle ids 0 and 2 are active, 2 + 4 = 6; after it only id 1 is, with 3.
            EXPECT_EQ(status_text(), written ? "Adressen: 3 | Aktive Adressen: 1 | Total Kaffee: 3"
                                             : "Adressen: 3 | Aktive Adressen: 2 | Total Kaffee: 6");
            // Must come before marks_in_file(), which cannot reach the file while the directory is
            // moved away. It also puts the directory back for the next case.
            unblock();
            EXPECT_EQ(marks_in_file(), expected);
        });
}

// A data directory that went away is made again, its parent being there,
// once the user says the window's addresses go back into it.
TEST_F(RecordCommandsTest, ADataDirectoryThatWentAwayIsMadeAgainOnYes) {
    write_addresses(address_file_of({record_json(0, "x", "A", "a")}));
    start();
    std::filesystem::remove_all(data_dir.path());
    answer_next_message_box("yes");
    click_button(".top.insert");
    ASSERT_EQ(message_boxes.size(), 1u);
    EXPECT_EQ(message_boxes[0].title, "Adressdatei fehlt");
    // Id 0 was deleted from disk along with the directory, so it can only have come back from the
    // window's own list; the inserted address follows it with id 1.
    EXPECT_EQ(stored_ids(), (std::vector<long long>{0, 1}));
    EXPECT_EQ(table_ids(), (std::vector<std::string>{"0", "1"}));
}

}  // namespace

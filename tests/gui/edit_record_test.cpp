// The edit dialog "Adresse bearbeiten": opening it from the table, saving,
// closing without saving, and what it does with a count it cannot use, an
// address it cannot find and a file it cannot write.

#include <filesystem>

#include "gui_fixture.h"

namespace {

using Json = nlohmann::ordered_json;

// Drives the edit dialog with simulated clicks and keys and compares what its widgets show with
// what the address file holds. The usual path is to write an address file, start the program, open
// the dialog on a row, change inputs, then save or close and read the file and the table again.
// The helpers address widgets by the dialog's Tk path, so a test first needs the path that
// the_dialog() returns and stops when it is empty. The order of writing and start() matters: what
// is written before it is what the table first shows, and what is written after it is a change the
// running program has to cope with.
class EditRecordTest : public GuiTest {
protected:
    // Three addresses; the table first shows them as 2, 1, 0 (by company).
    void write_three() {
        write_addresses(address_file_of({record_json(0, "x", "Gamma", "Gina"), record_json(1, "", "Beta", "Ben"),
                                         record_json(2, "x", "Alpha", "Anna")}));
    }

    // The one open dialog, or "" (with a failure) when there is none or more.
    std::string the_dialog() {
        settle();
        const auto dialogs = open_dialogs();
        // EXPECT and not ASSERT, because gtest's ASSERT macros only compile in functions returning
        // void. The empty string carries the failure on, and callers stop on it with
        // ASSERT_FALSE(dialog.empty()).
        EXPECT_EQ(dialogs.size(), 1u);
        return dialogs.size() == 1 ? dialogs[0] : "";
    }

    // The row is found by its record_id and not by its position, so the same address opens however
    // the table is sorted. Only for cases that expect a dialog: the_dialog() records a failure
    // when none opens.
    std::string open_by_double_click(const std::string& row_id) {
        const auto [x, y] = row_point(row_id);
        double_click(Application::table_path, x, y);
        return the_dialog();
    }

    // The name is that of the widget, which can differ from the JSON key: the input is plz_ort,
    // the stored key plzort.
    std::string input(const std::string& dialog, const std::string& name) {
        return eval(dialog + ".fields." + name, "get");
    }
    // Empties the entry before inserting at 0, otherwise the new text would stand in front of the
    // old one. An empty text leaves the entry empty. The entry is changed by its own commands, so
    // no key bindings run.
    void type_into(const std::string& dialog, const std::string& name, const std::string& text) {
        eval(dialog + ".fields." + name, "delete", 0, "end");
        eval(dialog + ".fields." + name, "insert", 0, text);
    }
    // A Tk check button keeps its state in a Tcl variable. The inner call asks for that variable's
    // name, and set with a name alone returns its value.
    std::string aktiv_value(const std::string& dialog) {
        return eval("set", eval(dialog + ".fields.aktiv", "cget", "-variable"));
    }

    // Parses the file anew on each call, so it shows what is on disk now. The first record with
    // the id wins, and a JSON null comes back when there is none. Each record must have a
    // record_id, since reading an absent key through a const reference is undefined in
    // nlohmann::json.
    Json stored(const std::string& file, RecordId id) {
        for (const Json& record : Json::parse(read_text_file(file))) {
            if (record["record_id"] == id) return record;
        }
        return nullptr;
    }
    Json stored(RecordId id) { return stored(address_file(), id); }

    // Gives the keys in the order of the file. That works because Json is ordered_json; the plain
    // nlohmann::json would sort them by name and hide a changed order.
    static std::vector<std::string> keys_of(const Json& record) {
        std::vector<std::string> keys;
        for (const auto& item : record.items()) keys.push_back(item.key());
        return keys;
    }

    // The path of the window that holds the grab, or "" when none does, which is how the tests see
    // that a closed dialog has let go of the main window.
    std::string grab() { return eval("grab", "current"); }
};

TEST_F(EditRecordTest, DoubleClickShowsTheStoredValuesAndSaveMovesTheIdToTheFront) {
    // A record as the file may hold it: id last, a key the program does not know.
    write_addresses(address_file_of(
        {record_json(0, "x", "Alpha", "Anna"),
         R"({"aktiv": "x", "firma": "Müller {x} $y [exit]", "name": "Zoë", "strasse": "Weg 1", )"
         R"("plzort": "8000 Zürich", "email": "z@m.ch", "anzahl": "3", "notiz": "alt", "record_id": 7})"}));
    start();
    // Kept to show at the end that saving address 7 leaves its neighbour in the same file as it
    // was.
    const Json before = stored(0);

    const std::string dialog = open_by_double_click("7");
    ASSERT_FALSE(dialog.empty());
    EXPECT_EQ(eval("wm", "title", dialog), "Adresse bearbeiten");
    EXPECT_EQ(eval("wm", "transient", dialog), ".");
    EXPECT_EQ(grab(), dialog);
    // A local grab shuts out the other windows of this program only; a global one would take the
    // input of the whole screen.
    EXPECT_EQ(eval("grab", "status", dialog), "local");
    EXPECT_EQ(aktiv_value(dialog), "x");
    // Braces, dollar sign and square brackets all have a meaning in Tcl. They must arrive as plain
    // text, so the value may not be evaluated as a script on its way into the entry.
    EXPECT_EQ(input(dialog, "firma"), "Müller {x} $y [exit]");
    EXPECT_EQ(input(dialog, "name"), "Zoë");
    EXPECT_EQ(input(dialog, "strasse"), "Weg 1");
    EXPECT_EQ(input(dialog, "plz_ort"), "8000 Zürich");
    EXPECT_EQ(input(dialog, "email"), "z@m.ch");
    EXPECT_EQ(input(dialog, "anzahl"), "3");

    click_button(dialog + ".buttons.save");
    EXPECT_TRUE(open_dialogs().empty());
    EXPECT_EQ(grab(), "");
    const Json saved = stored(7);
    // The record is written with these eight keys in this order: record_id moves from last place
    // to first, and the unknown key notiz is gone.
    EXPECT_EQ(keys_of(saved), (std::vector<std::string>{"record_id", "aktiv", "firma", "name", "strasse", "plzort",
                                                        "email", "anzahl"}));
    EXPECT_EQ(saved["firma"], "Müller {x} $y [exit]");
    EXPECT_EQ(saved["plzort"], "8000 Zürich");
    EXPECT_EQ(saved["anzahl"], "3");
    EXPECT_EQ(stored(0), before);
}

TEST_F(EditRecordTest, SaveWritesTheInputsAndReloadsTheTable) {
    write_three();
    start();
    const std::string dialog = open_by_double_click("1");
    ASSERT_FALSE(dialog.empty());
    type_into(dialog, "firma", "Neu AG");
    type_into(dialog, "name", "");
    // Blanks around the number and a leading zero are accepted, and the text is stored as typed,
    // not as 4.
    type_into(dialog, "anzahl", " 04 ");
    // Address 1 is stored inactive, so one click ticks it and the value saved is "x".
    click_button(dialog + ".fields.aktiv");
    click_button(dialog + ".buttons.save");

    EXPECT_EQ(stored(1), Json::parse(R"({"record_id": 1, "aktiv": "x", "firma": "Neu AG", "name": "",
        "strasse": "S", "plzort": "P", "email": "E", "anzahl": " 04 "})"));
    // Reloaded in file order, with the new values.
    ASSERT_EQ(table_ids(), (std::vector<std::string>{"0", "1", "2"}));
    // Index 1 is address 1 only because the assertion before it has fixed the row order. The
    // emptied name shows as an empty cell.
    EXPECT_EQ(table_rows()[1], (std::vector<std::string>{"1", "x", "Neu AG", "", "S", "P", "E", " 04 "}));
    EXPECT_EQ(status_text(), "Adressen: 3 | Aktive Adressen: 3 | Total Kaffee: 6");
}

TEST_F(EditRecordTest, ReturnInTheTableOpensTheFocusRow) {
    write_three();
    start();
    const auto [x, y] = row_point("0");
    click(Application::table_path, x, y);
    // Address 0 is the last row of the first display, so finding "Gamma" in the dialog proves that
    // Return takes the focus row and not simply the top one.
    ASSERT_EQ(focus_id(), "0");
    key(Application::table_path, "Return");
    const std::string dialog = the_dialog();
    ASSERT_FALSE(dialog.empty());
    EXPECT_EQ(input(dialog, "firma"), "Gamma");
}

TEST_F(EditRecordTest, NoDialogOnAHeadingOrWithoutAFocusRow) {
    write_three();
    start();
    // Right after the start no row has the focus, so Return has no address to open.
    ASSERT_EQ(focus_id(), "");
    key(Application::table_path, "Return");
    EXPECT_TRUE(open_dialogs().empty());

    const auto [x, y] = heading_point(1);
    double_click(Application::table_path, x, y);
    EXPECT_TRUE(open_dialogs().empty());
    EXPECT_EQ(grab(), "");
}

TEST_F(EditRecordTest, ReturnSavesFromEveryEntryAndButton) {
    // Return saves even on the cancel button. The check button is not in this list because Return
    // flips it before saving, which has a test of its own.
    const std::vector<std::string> widgets = {"fields.firma", "fields.name",   "fields.strasse", "fields.plz_ort",
                                              "fields.email", "fields.anzahl", "buttons.save",   "buttons.cancel"};
    for_each_case(widgets, [&](const std::string& widget) {
        write_three();
        start();
        const std::string dialog = open_by_double_click("2");
        ASSERT_FALSE(dialog.empty());
        // The widget's name goes into the street, so each case expects a different text and a
        // value saved by an earlier case cannot pass for this one.
        type_into(dialog, "strasse", "Neuweg " + widget);
        key(dialog + "." + widget, "Return");
        EXPECT_TRUE(open_dialogs().empty());
        EXPECT_EQ(stored(2)["strasse"], "Neuweg " + widget);
    });
}

TEST_F(EditRecordTest, SpaceOnTheCheckButtonFlipsAndReturnFlipsThenSaves) {
    write_three();
    start();
    const std::string dialog = open_by_double_click("1");  // stored inactive
    ASSERT_FALSE(dialog.empty());
    // Compared after the two flips to show that ticking changes only the dialog; the file is
    // written by saving alone.
    const std::string file_before = read_addresses();
    const std::string check = dialog + ".fields.aktiv";

    key(check, "space");
    EXPECT_EQ(aktiv_value(dialog), "x");
    key(check, "space");
    EXPECT_EQ(aktiv_value(dialog), "");
    EXPECT_EQ(open_dialogs().size(), 1u);
    EXPECT_EQ(read_addresses(), file_before);

    // The box is unticked again at this point. "x" in the file therefore means that the flip came
    // first and the save second; the other way round would store "".
    key(check, "Return");
    EXPECT_TRUE(open_dialogs().empty());
    EXPECT_EQ(stored(1)["aktiv"], "x");
}

TEST_F(EditRecordTest, UntickingStoresEmptyAndAnotherMarkIsKept) {
    // "ja" is neither the value of a ticked box nor empty, so it shows whether the program keeps a
    // mark that it would not write itself.
    write_addresses(address_file_of({record_json(0, "x", "A", "a"), record_json(1, "ja", "B", "b")}));
    start();
    std::string dialog = open_by_double_click("0");
    ASSERT_FALSE(dialog.empty());
    click_button(dialog + ".fields.aktiv");
    click_button(dialog + ".buttons.save");
    EXPECT_EQ(stored(0)["aktiv"], "");

    // Shown unticked, saved as it was.
    dialog = open_by_double_click("1");
    ASSERT_FALSE(dialog.empty());
    EXPECT_EQ(aktiv_value(dialog), "ja");
    // Tk draws the tick only when the variable equals -onvalue. With "ja" in it the box looks
    // unticked, yet the variable still holds the old mark, and saving without a click writes it
    // back.
    EXPECT_NE(aktiv_value(dialog), eval(dialog + ".fields.aktiv", "cget", "-onvalue"));
    click_button(dialog + ".buttons.save");
    EXPECT_EQ(stored(1)["aktiv"], "ja");
}

TEST_F(EditRecordTest, EscapeCancelAndCloseDoNotSaveAndShowFileOrderAgain) {
    const std::vector<std::string> ways = {"Escape in an entry", "Escape on the check button", "Abbrechen",
                                           "window manager"};
    for_each_case(ways, [&](const std::string& way) {
        write_three();
        start();
        // Sorted by company, against the file order 0, 1, 2.
        const auto [hx, hy] = heading_point(1);
        click(Application::table_path, hx, hy);
        ASSERT_EQ(table_ids(), (std::vector<std::string>{"2", "1", "0"}));

        const std::string file_before = read_addresses();
        const std::string dialog = open_by_double_click("1");
        ASSERT_FALSE(dialog.empty());
        type_into(dialog, "firma", "nicht speichern");
        if (way == "Escape in an entry") {
            key(dialog + ".fields.firma", "Escape");
        } else if (way == "Escape on the check button") {
            key(dialog + ".fields.aktiv", "Escape");
        } else if (way == "Abbrechen") {
            click_button(dialog + ".buttons.cancel");
        } else {
            // Asked without a command, wm protocol returns the script registered for closing the
            // window. Running that script does what the close button would, with no window manager
            // needed.
            tcl().call("eval", eval("wm", "protocol", dialog, "WM_DELETE_WINDOW"));
            settle();
        }
        EXPECT_TRUE(open_dialogs().empty());
        EXPECT_EQ(grab(), "");
        EXPECT_EQ(read_addresses(), file_before);
        // The sort by company is gone although nothing was saved, so closing without saving
        // reloads the table just as saving does.
        EXPECT_EQ(table_ids(), (std::vector<std::string>{"0", "1", "2"}));
    });
}

TEST_F(EditRecordTest, ACountThatIsNoWholeNumberIsRefusedWithAWarning) {
    // In turn: no digits, a fraction, text after the number, a sign alone, a digit outside ASCII,
    // and one more than 9223372036854775807, the largest signed 64-bit value.
    const std::vector<std::string> counts = {"drei", "1.5", "2 Stück", "+", "٣", "9223372036854775808"};
    for_each_case(counts, [&](const std::string& count) {
        write_three();
        start();
        const std::string file_before = read_addresses();
        const std::string dialog = open_by_double_click("0");
        ASSERT_FALSE(dialog.empty());
        type_into(dialog, "anzahl", count);
        // The answer has to be queued before the click that brings up the box, as the fixture
        // closes an unanswered box and fails the test.
        answer_next_message_box("ok");
        click_button(dialog + ".buttons.save");
        settle();
        ASSERT_EQ(message_boxes.size(), 1u);
        EXPECT_EQ(message_boxes[0].title, "Fehlerhafte Anzahl");
        EXPECT_EQ(message_boxes[0].message, "Die Anzahl muss leer oder eine ganze Zahl sein.");
        EXPECT_EQ(message_boxes[0].icon, "warning");
        EXPECT_EQ(message_boxes[0].parent, dialog);
        // After the warning the same dialog is still open, holds the grab again and shows the
        // refused text, so the user can correct it.
        EXPECT_EQ(open_dialogs(), std::vector<std::string>{dialog});
        EXPECT_EQ(grab(), dialog);
        EXPECT_EQ(input(dialog, "anzahl"), count);
        EXPECT_EQ(read_addresses(), file_before);
    });
}

TEST_F(EditRecordTest, AnEmptyCountIsSaved) {
    write_three();
    start();
    const std::string dialog = open_by_double_click("0");
    ASSERT_FALSE(dialog.empty());
    // Empty is a valid count, and it is stored as "" and not turned into a zero.
    type_into(dialog, "anzahl", "");
    key(dialog + ".fields.anzahl", "Return");
    EXPECT_TRUE(open_dialogs().empty());
    EXPECT_EQ(stored(0)["anzahl"], "");
}

TEST_F(EditRecordTest, AFailedSaveIsReportedAndTheDialogKeepsTheInput) {
    write_three();
    start();
    const std::string dialog = open_by_double_click("0");
    ASSERT_FALSE(dialog.empty());
    type_into(dialog, "name", "Getippt");
    // A plain file where the data directory was: nowhere to write to.
    std::filesystem::remove_all(data_dir.path());
    // A path below a plain file can be neither opened nor created, whatever rights the user
    // running the tests has.
    write_text_file(data_dir.path(), "");
    // Two boxes come one after the other, and the answers are queued in that order: "yes" for the
    // missing address file, "ok" for the error that follows.
    answer_next_message_box("yes");
    answer_next_message_box("ok");
    click_button(dialog + ".buttons.save");
    settle();
    ASSERT_EQ(message_boxes.size(), 2u);
    EXPECT_EQ(message_boxes[0].title, "Adressdatei fehlt");
    EXPECT_EQ(message_boxes[1].title, "Unerwarteter Fehler");
    EXPECT_NE(message_boxes[1].message.find(data_dir.path()), std::string::npos) << message_boxes[1].message;
    EXPECT_EQ(open_dialogs(), std::vector<std::string>{dialog});
    EXPECT_EQ(input(dialog, "name"), "Getippt");
    EXPECT_EQ(grab(), dialog);
}

TEST_F(EditRecordTest, UsesTheDataDirectorySavedSinceTheStart) {
    write_three();
    start();
    TempDir other;
    const std::string other_file = other.file(address_file_name);
    write_text_file(other_file, address_file_of({record_json(0, "", "Andere Firma", "Otto")}));
    // Written after start(), so the table still shows the first directory while the dialog already
    // looks in the other one. Both files have an address 0, and the company tells which was read.
    write_config(other.path(), export_dir.path());
    const std::string main_file_before = read_addresses();

    const std::string dialog = open_by_double_click("0");  // "Gamma" in the table
    ASSERT_FALSE(dialog.empty());
    EXPECT_EQ(input(dialog, "firma"), "Andere Firma");
    type_into(dialog, "name", "Olga");
    click_button(dialog + ".buttons.save");

    EXPECT_EQ(stored(other_file, 0)["name"], "Olga");
    EXPECT_EQ(read_addresses(), main_file_before);
    EXPECT_EQ(table_rows()[0][2], "Gamma");  // the table keeps to the file it started with
}

TEST_F(EditRecordTest, AnAddressMissingFromTheSavedDirectoryGivesAWarningAndNoDialog) {
    write_three();
    start();
    TempDir other;  // holds no address file at all
    write_config(other.path(), export_dir.path());
    // Changed behind the table's back: the warning's reload shows it.
    write_addresses(address_file_of({record_json(0, "x", "Gamma", "Gina"), record_json(1, "", "Beta", "Ben"),
                                     record_json(2, "x", "Alpha", "Anna"), record_json(3, "x", "Delta", "Dora")}));
    answer_next_message_box("ok");
    const auto [x, y] = row_point("2");
    // Not open_by_double_click(), since that would count the expected absence of a dialog as a
    // failure.
    double_click(Application::table_path, x, y);
    settle();

    ASSERT_EQ(message_boxes.size(), 1u);
    EXPECT_EQ(message_boxes[0].title, "Adresse nicht gefunden");
    EXPECT_EQ(message_boxes[0].icon, "warning");
    EXPECT_EQ(message_boxes[0].parent, ".");
    EXPECT_NE(message_boxes[0].message.find("record_id 2"), std::string::npos) << message_boxes[0].message;
    EXPECT_NE(message_boxes[0].message.find(other.path()), std::string::npos) << message_boxes[0].message;
    EXPECT_TRUE(open_dialogs().empty());
    EXPECT_EQ(grab(), "");
    // Address 3 exists only in the file of the first directory, so the reload after the warning
    // reads that file and not the newly configured directory.
    EXPECT_EQ(table_ids(), (std::vector<std::string>{"0", "1", "2", "3"}));
}

TEST_F(EditRecordTest, AFailingRefreshStillClosesTheDialogAndIsReported) {
    write_three();
    start();
    const std::string dialog = open_by_double_click("0");
    ASSERT_FALSE(dialog.empty());
    // JSON cut off in the middle. The dialog has already read its record, so the damage is met
    // only when closing refreshes the table.
    write_addresses("[{\"record_id\": 0, ");
    answer_next_message_box("ok");
    key(dialog + ".fields.name", "Escape");
    settle();
    EXPECT_TRUE(open_dialogs().empty());
    EXPECT_EQ(grab(), "");
    ASSERT_EQ(message_boxes.size(), 1u);
    EXPECT_EQ(message_boxes[0].title, "Unerwarteter Fehler");
    EXPECT_NE(message_boxes[0].message.find(address_file()), std::string::npos) << message_boxes[0].message;
    // The table keeps what it showed.
    EXPECT_EQ(table_ids(), (std::vector<std::string>{"2", "1", "0"}));
}

TEST_F(EditRecordTest, TheMainWindowTakesNoInputWhileTheDialogIsOpen) {
    write_three();
    start();
    const std::string dialog = open_by_double_click("0");
    ASSERT_FALSE(dialog.empty());
    const std::string filter = eval("set", eval(".top.filter", "cget", "-variable"));
    click_button(".top.filter");
    click_button(".top.insert");
    EXPECT_EQ(eval("set", eval(".top.filter", "cget", "-variable")), filter);
    EXPECT_EQ(table_ids(), (std::vector<std::string>{"2", "1", "0"}));
    // Still three records, so the click on the insert button added none while the dialog held the
    // grab.
    EXPECT_EQ(Json::parse(read_addresses()).size(), 3u);
    EXPECT_EQ(open_dialogs(), std::vector<std::string>{dialog});
}

}  // namespace

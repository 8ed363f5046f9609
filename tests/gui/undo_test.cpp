// "Bearbeiten" → "Rückgängig" and "Wiederholen" in the real window: the
// menu, its texts and keys, the warning when a step is no longer possible,
// and the question when the address file has vanished.

#include <filesystem>
#include <nlohmann/json.hpp>

#include "gui_fixture.h"
#include "menu_bar.h"

namespace {

// In the edit menu, entry 0 is the undo and entry 1 the redo; the tests address both by these
// fixed indices through entry() and state().
class UndoWindowTest : public GuiTest {
protected:
    // The file's addresses: the program writes them in its own layout.
    nlohmann::ordered_json stored() { return nlohmann::ordered_json::parse(read_addresses()); }
    std::string entry(int index) { return eval(edit_menu_path, "entrycget", index, "-label"); }
    std::string state(int index) { return eval(edit_menu_path, "entrycget", index, "-state"); }
    void key(const std::string& keys) {
        // Tk passes key events on to the window that has the focus, so the table needs it before
        // the event is generated.
        give_focus(Application::table_path);
        tcl().call("event", "generate", Application::table_path, "<" + keys + ">");
        settle();
    }
    void click_row(const std::string& id) {
        const auto [x, y] = row_point(id);
        click(Application::table_path, x, y);
    }
    // One address is active and one is not, which gives the "Adressen: 2 | Aktive Adressen: 1" of
    // the status checks. The second has no name, so the menu calls it by its company, "Beta AG",
    // and the first by its name, "Hans Müller".
    void write_two() {
        write_addresses(
            address_file_of({record_json(0, "x", "Alpha", "Hans Müller"), record_json(1, "", "Beta AG", "")}));
    }
};

TEST_F(UndoWindowTest, TheEditMenuStandsBetweenFileAndHelpAndNamesTheStep) {
    write_two();
    start();
    std::vector<std::string> menus;
    // "index end" gives the last index, not the number of entries, hence <=: three menus give 2.
    for (int i = 0; i <= std::stoi(eval(menu_bar_path, "index", "end")); ++i)
        menus.push_back(eval(menu_bar_path, "entrycget", i, "-label"));
    EXPECT_EQ(menus, (std::vector<std::string>{"Datei", "Bearbeiten", "Hilfe"}));
    // A tear-off line would take index 0 and shift the undo to 1 and the redo to 2.
    EXPECT_EQ(eval(edit_menu_path, "cget", "-tearoff"), "0");
    EXPECT_EQ(entry(0), "Rückgängig");
    EXPECT_EQ(eval(edit_menu_path, "entrycget", 0, "-accelerator"), "Ctrl+Z");
    EXPECT_EQ(state(0), "disabled");
    EXPECT_EQ(entry(1), "Wiederholen");
    EXPECT_EQ(eval(edit_menu_path, "entrycget", 1, "-accelerator"), "Ctrl+Y");
    EXPECT_EQ(state(1), "disabled");

    const nlohmann::ordered_json before = stored();
    click_row("0");
    // The answer has to be ready before the click, because the deletion asks its question while
    // the click is being handled.
    answer_next_message_box("yes");
    click_button(".top.delete");
    EXPECT_EQ(entry(0), "Rückgängig: Löschen von „Hans Müller“");
    EXPECT_EQ(state(0), "normal");
    EXPECT_EQ(state(1), "disabled");

    eval(edit_menu_path, "invoke", 0);
    // The comparison is between parsed values, so the layout of the file does not matter, but the
    // order of the addresses does.
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(table_ids(), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(status_text(), "Adressen: 2 | Aktive Adressen: 1 | Total Kaffee: 1");
    // The only step has moved from the undo to the redo, which takes over its name; the undo has
    // nothing left to offer.
    EXPECT_EQ(state(0), "disabled");
    EXPECT_EQ(entry(1), "Wiederholen: Löschen von „Hans Müller“");
    eval(edit_menu_path, "invoke", 1);
    EXPECT_EQ(table_ids(), (std::vector<std::string>{"1"}));
}

TEST_F(UndoWindowTest, ControlZUndoesAndControlYOrControlShiftZRedoes) {
    // Tk tells y from Y in a binding: the capital arrives when Caps Lock is on, or with Shift held
    // as in the third case.
    for_each_case(std::vector<std::string>{"Control-KeyPress-y", "Control-KeyPress-Y", "Control-Shift-KeyPress-Z"},
                  [&](const std::string& redo) {
                      write_two();
                      start();
                      const nlohmann::ordered_json before = stored();
                      click_button(".top.insert");
                      // Kept before the undo, so that the redo can be checked to bring back the
                      // very same new address, with its id 2, and not just another new one.
                      const nlohmann::ordered_json after = stored();
                      EXPECT_EQ(entry(0), "Rückgängig: Neue Adresse");
                      key("Control-KeyPress-z");
                      EXPECT_EQ(stored(), before);
                      EXPECT_EQ(status_text(), "Adressen: 2 | Aktive Adressen: 1 | Total Kaffee: 1");
                      key(redo);
                      EXPECT_EQ(stored(), after);
                      EXPECT_EQ(table_ids(), (std::vector<std::string>{"0", "1", "2"}));
                  });
}

TEST_F(UndoWindowTest, AStepTheFileNoLongerAllowsIsRefusedWithAWarning) {
    write_two();
    start();
    click_row("1");
    click_button(".top.toggle");
    // Another program edits the address meanwhile.
    write_addresses(
        address_file_of({record_json(0, "x", "Alpha", "Hans Müller"), record_json(1, "", "Beta AG", "neu")}));
    const std::string changed = read_addresses();
    answer_next_message_box("ok");
    key("Control-KeyPress-z");
    wait_for_answers();
    // Fatal, because the lines below index the first box.
    ASSERT_EQ(message_boxes.size(), 1u);
    EXPECT_EQ(message_boxes[0].title, "Rückgängig nicht möglich");
    EXPECT_NE(message_boxes[0].message.find("Die Adresse „Beta AG“"), std::string::npos) << message_boxes[0].message;
    EXPECT_EQ(read_addresses(), changed);
    // The refused step is not kept for another try: the undo is disabled afterwards.
    EXPECT_EQ(state(0), "disabled");
}

TEST_F(UndoWindowTest, AVanishedAddressFileIsWrittenAgainOnlyOnYes) {
    write_two();
    start();
    std::filesystem::remove(address_file());
    answer_next_message_box("no");
    click_button(".top.insert");
    wait_for_answers();
    ASSERT_EQ(message_boxes.size(), 1u);
    EXPECT_EQ(message_boxes[0].title, "Adressdatei fehlt");
    EXPECT_EQ(message_boxes[0].message, "Die Adressdatei " + address_file() +
                                            " ist nicht mehr da. Sollen die 2 Adressen aus dem Fenster wieder in "
                                            "diese Datei geschrieben werden?");
    EXPECT_EQ(message_boxes[0].icon, "question");
    // "no" gives up the whole insertion: no file is written, and the table and the counts keep
    // their two addresses.
    EXPECT_FALSE(std::filesystem::exists(address_file()));
    EXPECT_EQ(table_ids(), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(status_text(), "Adressen: 2 | Aktive Adressen: 1 | Total Kaffee: 1");

    // The file is still missing, so the same click asks again. With "yes" the two addresses from
    // the window and the new one are written: 3 in all, 2 of them active.
    answer_next_message_box("yes");
    click_button(".top.insert");
    wait_for_answers();
    // The list of boxes grows over the whole test, so the second question makes it 2.
    ASSERT_EQ(message_boxes.size(), 2u);
    ASSERT_TRUE(std::filesystem::exists(address_file()));
    EXPECT_EQ(table_ids(), (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(status_text(), "Adressen: 3 | Aktive Adressen: 2 | Total Kaffee: 2");
}

TEST_F(UndoWindowTest, TheEditDialogsSaveIsAStep) {
    write_two();
    start();
    const nlohmann::ordered_json before = stored();
    const auto [x, y] = row_point("1");
    double_click(Application::table_path, x, y);
    settle();
    ASSERT_EQ(open_dialogs().size(), 1u);
    const std::string dialog = open_dialogs().front();
    // Nothing was typed into the dialog; the save alone is enough to record a step.
    click_button(dialog + ".buttons.save");
    EXPECT_EQ(entry(0), "Rückgängig: Bearbeiten von „Beta AG“");
    key("Control-KeyPress-z");
    EXPECT_EQ(stored(), before);
}

}  // namespace

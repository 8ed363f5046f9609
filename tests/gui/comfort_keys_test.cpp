// Keys for convenience: Delete in the table, Ctrl+A in the entries, and a
// click into a new address's placeholder in the edit dialog.

#include <chrono>
#include <thread>

#include "gui_fixture.h"

namespace {

class ComfortKeysTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        write_addresses(
            address_file_of({record_json(0, "x", "Firma A", "Name A"), record_json(1, "x", "Firma B", "Name B")}));
    }
    void select_row(const std::string& id) {
        const auto [x, y] = row_point(id);
        click(Application::table_path, x, y);
    }
    // The selected text of an entry, "" when nothing is selected.
    std::string selected_text(const std::string& entry) {
        if (eval(entry, "selection", "present") != "1") return "";
        const long long first = tcl().call(entry, "index", "sel.first").to_int(tcl().get());
        const long long last = tcl().call(entry, "index", "sel.last").to_int(tcl().get());
        return eval("string", "range", eval(entry, "get"), first, last - 1);
    }
    void type(const std::string& widget, const std::string& pattern) {
        give_focus(widget);
        tcl().call("event", "generate", widget, pattern);
        settle();
    }
};

TEST_F(ComfortKeysTest, DeleteKeyInTheTableAsksAsTheButtonDoes) {
    start();
    select_row("1");
    answer_next_message_box("no");
    key(Application::table_path, "Delete");
    ASSERT_EQ(message_boxes.size(), 1U);
    EXPECT_EQ(message_boxes[0].title, "Eintrag löschen?");
    EXPECT_EQ(table_ids().size(), 2U);

    // The row is selected again so that the second attempt does not depend on what the refused one
    // left selected.
    select_row("1");
    answer_next_message_box("yes");
    key(Application::table_path, "Delete");
    EXPECT_EQ(table_ids(), std::vector<std::string>{"0"});
    EXPECT_EQ(read_addresses().find("Firma B"), std::string::npos);
}

TEST_F(ComfortKeysTest, ControlASelectsTheWholeTextOfAnEntry) {
    start();
    when_dialog_appears([this](const std::string& dialog) {
        notes.emplace_back("settings");
        for (const std::string& entry : {dialog + ".paths.json", dialog + ".sender.line2"}) {
            SCOPED_TRACE(entry);
            tcl().call(entry, "delete", 0, "end");
            tcl().call(entry, "insert", 0, "ein Text");
            tcl().call(entry, "icursor", 3);
            tcl().call(entry, "selection", "clear");
            type(entry, "<Control-KeyPress-a>");
            EXPECT_EQ(selected_text(entry), "ein Text");
            // Typing replaces it.
            type(entry, "<KeyPress-x>");
            EXPECT_EQ(eval(entry, "get"), "x");
        }
        tcl().call(dialog + ".buttons.cancel", "invoke");
    });
    click_button(".top.settings");
    EXPECT_EQ(notes, std::vector<std::string>{"settings"});
}

TEST_F(ComfortKeysTest, ClickIntoAPlaceholderSelectsItAndTypingReplacesIt) {
    start();
    click_button(".top.insert");
    const std::string new_id = table_ids().back();
    const auto [x, y] = row_point(new_id);
    double_click(Application::table_path, x, y);
    const std::vector<std::string> dialogs = open_dialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    const std::string dialog = dialogs[0];
    // Opened once it is on the screen, where clicks reach its entries.
    ASSERT_EQ(eval("winfo", "viewable", dialog), "1");
    {
        const std::string name = dialog + ".fields.name";
        click(name, 5, 5);
        EXPECT_EQ(selected_text(name), "Name");
        type(name, "<KeyPress-M>");
        EXPECT_EQ(eval(name, "get"), "M");
        const std::string email = dialog + ".fields.email";
        click(email, 5, 5);
        EXPECT_EQ(selected_text(email), "E-Mail");
        // A text of the user's own is not selected by a click (a click
        // elsewhere in between: two at one place would be a double-click).
        click(name, 2, 5);
        EXPECT_EQ(selected_text(name), "");
        tcl().call(dialog + ".buttons.cancel", "invoke");
    }
    settle();
    EXPECT_TRUE(open_dialogs().empty());
}

}  // namespace

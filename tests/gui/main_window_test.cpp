// The main window as it starts: title, class, layout, the table in its
// first order, the status bar and the "Filter aktiv" check button.

#include "gui_fixture.h"

namespace {

using MainWindowTest = GuiTest;

TEST_F(MainWindowTest, OpensWithTitleClassAndHeadings) {
    start();
    EXPECT_EQ(eval("wm", "title", "."), "Quendal Adress-Etiketten Verwaltung 0.3.0b");
    EXPECT_EQ(eval("winfo", "class", "."), "QuendalAdressEtiketten");
    // With "headings" alone the ttk table leaves out its tree column, so the user sees just the
    // data columns read below.
    EXPECT_EQ(eval(Application::table_path, "cget", "-show"), "headings");
    std::vector<std::string> headings;
    for (int column = 0; column < 7; ++column) {
        // A plain number names a data column counted from 0; "#1" would name a display position
        // instead.
        headings.push_back(eval(Application::table_path, "heading", std::to_string(column), "-text"));
    }
    EXPECT_EQ(headings, (std::vector<std::string>{"Aktiv", "Firma", "Name", "Strasse", "Plz/Ort", "E-Mail", "Anzahl"}));
}

// What the user sees of the layout: the commands from left to right in one
// row, each showing its whole text, the table below them and the status bar
// at the bottom, all inside the window.
TEST_F(MainWindowTest, CommandsInOrderEachWhollyVisibleAboveTableAndStatusBar) {
    start();
    const auto number = [&](const std::string& what, const std::string& widget) {
        return std::stoi(eval("winfo", what, widget));
    };
    const std::vector<std::pair<std::string, std::string>> commands = {{".top.insert", "Insert"},
                                                                       {".top.delete", "Delete"},
                                                                       {".top.export", "Export CSV"},
                                                                       {".top.toggle", "Toggle Aktiv"},
                                                                       {".top.filter", "Filter aktiv"},
                                                                       {".top.settings", "Settings"},
                                                                       {".top.quit", "Quit"}};
    const int window_width = number("width", ".");
    int right_of_previous = 0;
    for (const auto& [widget, text] : commands) {
        SCOPED_TRACE(widget);
        EXPECT_EQ(eval(widget, "cget", "-text"), text);
        EXPECT_TRUE(eval("winfo", "ismapped", widget) == "1");
        // rootx counts from the screen's left edge, so the window's own rootx comes off first: a
        // button at 705 in a window at 700 has x = 5. With a width of 60 it ends at 65, and the
        // next must start at 65 or later, which checks the order and rules out an overlap.
        const int x = number("rootx", widget) - number("rootx", ".");
        EXPECT_GE(x, right_of_previous);
        right_of_previous = x + number("width", widget);
        EXPECT_LE(right_of_previous, window_width);
        // Cut off when the widget is narrower than its text needs.
        const int text_width = std::stoi(eval("font", "measure", eval(widget, "cget", "-font"), text));
        // Strictly greater, because a widget exactly as wide as its text has nothing left for
        // border and padding.
        EXPECT_GT(number("width", widget), text_width);
    }
    const int table_top = number("rooty", Application::table_path);
    // Top plus height is the bottom edge. Both sides are screen coordinates, so the window's
    // position need not come off here.
    EXPECT_GE(table_top, number("rooty", ".top.insert") + number("height", ".top.insert"));
    const int status_top = number("rooty", Application::statusbar_path);
    EXPECT_GE(status_top, table_top + number("height", Application::table_path));
    EXPECT_LE(status_top + number("height", Application::statusbar_path), number("rooty", ".") + number("height", "."));
}

TEST_F(MainWindowTest, NoAddressFileShowsAnEmptyTableAndZeroCounts) {
    start();
    EXPECT_TRUE(table_ids().empty());
    EXPECT_EQ(status_text(), "Adressen: 0 | Aktive Adressen: 0 | Total Kaffee: 0");
}

TEST_F(MainWindowTest, FirstDisplayIsSortedByCompanyThenName) {
    // The expected order 2, 1, 0 is the reverse of the file, so a table left unsorted fails. Alpha
    // comes before Beta, and within Alpha the name decides: Max before Zoe.
    write_addresses(address_file_of({record_json(0, "x", "Beta", "Anna", "1"), record_json(1, "x", "Alpha", "Zoe", "1"),
                                     record_json(2, "x", "Alpha", "Max", "1")}));
    start();
    EXPECT_EQ(table_ids(), (std::vector<std::string>{"2", "1", "0"}));
    EXPECT_EQ(table_rows()[0], (std::vector<std::string>{"2", "x", "Alpha", "Max", "S", "P", "E", "1"}));
}

TEST_F(MainWindowTest, FilterHidesInactiveAddressesAndShowsThemAgainInFileOrder) {
    // Both "" and "nein" count as inactive, which leaves 0 and 3 as the active addresses.
    write_addresses(address_file_of({record_json(0, "x", "B", "b", "1"), record_json(1, "", "A", "a", "1"),
                                     record_json(2, "nein", "C", "c", "1"), record_json(3, "x", "A", "z", "1")}));
    start();
    EXPECT_EQ(table_ids(), (std::vector<std::string>{"1", "3", "0", "2"}));

    click_button(".top.filter");
    // The click also drops the first sort: by company, record 3 (A) would stand before record 0
    // (B).
    EXPECT_EQ(table_ids(), (std::vector<std::string>{"0", "3"}));
    // The bar counts the whole file, not the two visible rows; the coffee total adds the counts of
    // the active addresses, 1 + 1.
    EXPECT_EQ(status_text(), "Adressen: 4 | Aktive Adressen: 2 | Total Kaffee: 2");

    click_button(".top.filter");
    EXPECT_EQ(table_ids(), (std::vector<std::string>{"0", "1", "2", "3"}));
}

TEST_F(MainWindowTest, TextsReachTheTableUnchanged) {
    // Braces, $, brackets, quotes and the backslash mean something to Tcl. Were the text evaluated
    // as a script, [exit] would run instead of being shown.
    const std::string firma = "Müller {x} $y [exit] \"q\" \\ 😀";
    write_addresses("[" + record_json(0, "x", firma, "Zoë", "1") + "]");
    start();
    ASSERT_EQ(table_rows().size(), 1u);
    EXPECT_EQ(table_rows()[0][2], firma);
    EXPECT_EQ(table_rows()[0][3], "Zoë");
}

TEST_F(MainWindowTest, QuitAndTheCloseButtonEndTheProgram) {
    for (const std::string how : {"button", "window manager"}) {
        start();
        if (how == "button") {
            click_button(".top.quit");
        } else {
            // Asked without a new script, wm protocol returns the registered handler, and eval
            // runs it as the close button would. With no handler the script is empty, nothing
            // happens and the check below fails.
            tcl().call("eval", eval("wm", "protocol", ".", "WM_DELETE_WINDOW"));
        }
        EXPECT_FALSE(tcl().window_exists(".")) << how;
        restart();
    }
}

// The whole program as a user starts it: a damaged address file gives a
// warning naming the file, and a non-zero exit status.
TEST_F(MainWindowTest, DamagedAddressFileEndsTheStartWithAWarning) {
    write_addresses("[{\"record_id\": 1, \"name\": ");
    // Must come before start(), because the box opens while start() is still running.
    answer_next_message_box("ok");
    EXPECT_THROW(start(), std::exception);
    ASSERT_EQ(message_boxes.size(), 1u);
    EXPECT_EQ(message_boxes[0].title, "Unerwarteter Fehler");
    EXPECT_EQ(message_boxes[0].icon, "warning");
    EXPECT_NE(message_boxes[0].message.find(address_file()), std::string::npos) << message_boxes[0].message;
    // A start that cannot read the file must not write over it, so the cut-off text has to be
    // unchanged.
    EXPECT_EQ(read_addresses(), "[{\"record_id\": 1, \"name\": ");
}

}  // namespace

// The main window's menu bar: its menus and entries, the shortcuts, and the
// about box.

#include "menu_bar.h"

#include <cstdlib>

#include "gui_fixture.h"
#include "x_servers.h"

namespace {

class MenuBarTest : public GuiTest {
protected:
    // The main window keeps its own geometry only on a screen it fits on.
    void SetUp() override {
        // GTEST_SKIP returns from SetUp, so without a display neither the switch of display nor
        // the base set-up runs, and the test body is left out.
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run the tests through scripts/test.sh)";
        // Comes before the base set-up and any start(). The geometry expected below,
        // 1050x700+700+200, reaches to 1750 and 900, which fits on 1920x1080.
        ASSERT_TRUE(use_display_of_size({1920, 1080}));
        GuiTest::SetUp();
    }
    // Each entry of a menu as "label|accelerator", separators as "-".
    std::vector<std::string> entries(const std::string& menu) {
        std::vector<std::string> found;
        // This is the index of the last entry, hence the <= in the loop: six entries give 5. A
        // menu without entries has no such number, and stoi throws.
        const int last = std::stoi(eval(menu, "index", "end"));
        for (int i = 0; i <= last; ++i) {
            if (eval(menu, "type", i) == "separator") {
                // A separator has no -label option; asking for it would be a Tcl error.
                found.emplace_back("-");
                continue;
            }
            std::string entry = eval(menu, "entrycget", i, "-label");
            // Cascades stay bare, so the bar reads "Datei"; a command without a shortcut ends in
            // "|".
            if (eval(menu, "type", i) == "command") entry += "|" + eval(menu, "entrycget", i, "-accelerator");
            found.push_back(entry);
        }
        return found;
    }
    // Control and `key`, pressed in the main table.
    void control_key(const std::string& key) {
        // Tk hands key events to the window with the focus, so without this the key could miss the
        // table.
        give_focus(Application::table_path);
        tcl().call("event", "generate", Application::table_path, "<Control-KeyPress-" + key + ">");
        settle();
    }
};

TEST_F(MenuBarTest, HasTheFileAndHelpMenusWithoutTearOff) {
    start();
    EXPECT_EQ(eval(".", "cget", "-menu"), menu_bar_path);
    EXPECT_EQ(entries(menu_bar_path), (std::vector<std::string>{"Datei", "Bearbeiten", "Hilfe"}));
    EXPECT_EQ(entries(file_menu_path),
              (std::vector<std::string>{"Etiketten drucken…|Ctrl+P", "Adressen importieren…|",
                                        "Frankierliste exportieren…|", "Frühere Stände…|", "-", "Beenden|Ctrl+Q"}));
    EXPECT_EQ(entries(help_menu_path),
              (std::vector<std::string>{"Erste Schritte|F1", "Über Quendal Adress-Etiketten Verwaltung|"}));
    for (const char* menu : {menu_bar_path, file_menu_path, help_menu_path}) {
        EXPECT_EQ(eval(menu, "cget", "-tearoff"), "0") << menu;
    }
    // The window keeps its size; the bar comes on top of it.
    EXPECT_EQ(eval("wm", "geometry", "."), "1050x700+700+200");
    // winfo children follows the stacking order, for new widgets the order of creation, not the
    // place on screen: .top.quit is listed before .top.settings but stands to its right.
    EXPECT_EQ(eval("winfo", "children", ".top"),
              ".top.insert .top.delete .top.export .top.toggle .top.filter .top.quit .top.settings .top.search");
}

TEST_F(MenuBarTest, BeendenAndControlQCloseTheWindowAsQuitDoes) {
    // Key names in Tk bindings are case-sensitive, and with Shift or Caps Lock the key arrives as
    // Q, so both forms are tried.
    for_each_case(std::vector<std::string>{"menu", "Control-q", "Control-Q"}, [&](const std::string& how) {
        start();
        if (how == "menu") {
            eval(file_menu_path, "invoke", "Beenden");
        } else {
            // Cuts off the eight characters of "Control-": "Control-q" gives "q".
            control_key(how.substr(8));
        }
        EXPECT_FALSE(tcl().window_exists("."));
    });
}

TEST_F(MenuBarTest, ControlPAndTheMenuOpenThePrintDialog) {
    write_addresses(address_file_of({record_json(0, "x", "F", "N", "3")}));
    for_each_case(std::vector<std::string>{"menu", "Control-p", "Control-P"}, [&](const std::string& how) {
        start();
        if (how == "menu") {
            // Index 0 is the print entry because the menu has no tear-off line, which would
            // otherwise take that index.
            eval(file_menu_path, "invoke", 0);
        } else {
            control_key(how.substr(8));
        }
        settle();
        const std::vector<std::string> dialogs = open_dialogs();
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(eval("wm", "title", dialogs[0]), "Etiketten drucken");
        // Holding the grab makes the dialog modal: clicks do not reach the main window while it is
        // open.
        EXPECT_EQ(eval("grab", "current"), dialogs[0]);
    });
}

// Tk's own note box.
TEST_F(MenuBarTest, AboutNamesTheProgramItsVersionAndTheThreeFiles) {
    use_real_dialogs();
    start();
    answer_next_message_box("ok");
    // Tk compares the pattern with the labels and invokes the first match, so the full program
    // name is not needed here.
    eval(help_menu_path, "invoke", "Über*");
    ASSERT_EQ(message_boxes.size(), 1u);
    EXPECT_EQ(message_boxes[0].title, "Über Quendal Adress-Etiketten Verwaltung");
    EXPECT_EQ(message_boxes[0].icon, "information");
    EXPECT_EQ(message_boxes[0].message,
              "Quendal Adress-Etiketten Verwaltung 0.3.0b\n\nEinstellungen: " + config_file() +
                  "\nAdressen: " + address_file() + "\nEtiketten: " + label_file());
    EXPECT_EQ(message_boxes[0].parent, ".");
}

}  // namespace

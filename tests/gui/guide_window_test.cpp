// "Hilfe" -> "Erste Schritte" and F1: the guide in a window of its own.

#include "guide_window.h"

#include <string>

#include "gui_fixture.h"
#include "menu_bar.h"

namespace {

// Opens the guide through the help menu or F1 on the real main window and reads its text, state
// and scroll position back through Tk. The class adds two helpers to the GUI fixture: one fetches
// the whole guide text, the other sends F1 to the address table and lets the window settle. Each
// test calls start() first, because the helpers talk to widgets that exist only once the program
// is built.
class GuideWindowTest : public GuiTest {
protected:
    std::string guide_text() { return eval(std::string(guide_window_path) + ".text", "get", "1.0", "end"); }
    void press_f1() {
        give_focus(Application::table_path);
        tcl().call("event", "generate", Application::table_path, "<KeyPress-F1>");
        settle();
    }
};

TEST_F(GuideWindowTest, MenuAndF1OpenTheGuideWithThePathsOfThisUser) {
    // Both ways run the same checks from a fresh start, so a guide window left by the menu case
    // cannot satisfy the F1 case.
    for_each_case(std::vector<std::string>{"menu", "F1"}, [&](const std::string& how) {
        start();
        if (how == "menu") {
            eval(help_menu_path, "invoke", "Erste Schritte");
        } else {
            press_f1();
        }
        ASSERT_TRUE(tcl().window_exists(guide_window_path));
        EXPECT_EQ(eval("wm", "title", guide_window_path), "Erste Schritte");
        EXPECT_EQ(eval("winfo", "viewable", guide_window_path), "1");
        const std::string text = guide_text();
        for (const std::string& path : {config_file(), address_file(), label_file()}) {
            EXPECT_NE(text.find(path), std::string::npos) << path;
        }
        for (const char* words : {"Der erste Start", "Fehler Konfiguration", "Anzahl", "Reihenfolge der Adressdatei",
                                  "Suche", "Etikettendatei", "Adressen importieren", "Sicherungen"}) {
            EXPECT_NE(text.find(words), std::string::npos) << words;
        }
        EXPECT_EQ(text.find('{'), std::string::npos) << "a path left unfilled";
        // Read only, but the user's to scroll and resize.
        EXPECT_EQ(eval(std::string(guide_window_path) + ".text", "cget", "-state"), "disabled");
        EXPECT_EQ(eval("wm", "resizable", guide_window_path), "1 1");
    });
}

TEST_F(GuideWindowTest, ScrollsAndClosesWithEscape) {
    start();
    press_f1();
    const std::string text = std::string(guide_window_path) + ".text";
    const std::string scroll = std::string(guide_window_path) + ".scroll";
    // Both the scroll bar's "get" and the text's "yview" answer with two fractions, the first and
    // last visible part of the content. Index 0 is therefore the top edge, 0.0 when scrolled to
    // the start, and index 1 the bottom edge, 1.0 when the end is visible.
    const auto view_part = [&](const std::string& widget, std::size_t i) {
        return std::stod(tcl().call(widget, widget == scroll ? "get" : "yview").elements(tcl().get()).at(i).str());
    };
    // Longer than its window: the scroll bar shows that part of it (the text
    // measures its lines when idle, so the part settles over a few turns).
    EXPECT_TRUE(wait_for([&] { return view_part(scroll, 1) < 1.0; }, "the scroll bar to show a part"));
    tcl().call("event", "generate", text, "<KeyPress-Next>");
    EXPECT_TRUE(wait_for([&] { return view_part(text, 0) > 0.0 && view_part(scroll, 0) > 0.0; }, "a page further"));
    tcl().call("event", "generate", text, "<KeyPress-Escape>");
    settle();
    EXPECT_FALSE(tcl().window_exists(guide_window_path));
    // The main window goes on as before.
    EXPECT_EQ(eval("grab", "current"), "");
    EXPECT_EQ(table_ids().size(), 0u);
}

TEST_F(GuideWindowTest, OpeningItAgainShowsTheOneWindow) {
    start();
    press_f1();
    tcl().call("wm", "iconify", guide_window_path);
    settle();
    press_f1();
    EXPECT_EQ(eval("wm", "state", guide_window_path), "normal");
    int guides = 0;
    for (const tk::Obj& child : tcl().call("winfo", "children", ".").elements(tcl().get())) {
        const std::string path = child.str();
        // A widget that is its own toplevel is a window. The test comes first because "wm title"
        // raises an error for the ordinary children of the main window.
        if (eval("winfo", "toplevel", path) == path) guides += eval("wm", "title", path) == "Erste Schritte" ? 1 : 0;
    }
    EXPECT_EQ(guides, 1);
}

}  // namespace

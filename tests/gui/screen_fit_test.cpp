// The windows on screens of common sizes: each test process starts an X
// server of its own with the screen size of the case, and the main window and
// its dialogs must show every control whole on it.

#include <cstdlib>
#include <string>

#include "gui_fixture.h"
#include "x_servers.h"

namespace {

// Puts the main window, the settings dialog and the edit dialog on a screen of each listed size
// and compares what Tk's winfo reports with the screen and the enclosing toplevel. SetUp switches
// to the display of the case before the base set-up runs, then writes two address records; the
// tests call start() themselves. Dialog checks sit in a callback that is registered before the
// click that opens the dialog, and the callback also closes it. It leaves a word in notes, which
// the test compares afterwards to prove that the checks ran.
class ScreenFitTest : public GuiTest, public ::testing::WithParamInterface<ScreenSize> {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp, so nothing below runs, and gtest leaves out the test body
        // as well.
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run the tests through scripts/test.sh)";
        ASSERT_TRUE(use_display_of_size(GetParam()));
        GuiTest::SetUp();
        write_addresses(address_file_of(
            {record_json(0, "x", "Firma A", "Name A", "1"), record_json(1, "x", "Firma B", "Name B", "2")}));
    }

    // Serves pixel measures and the 0 or 1 of "ismapped" alike. Tk is asked anew on each call, so
    // the value holds only for that moment.
    int number(const char* what, const std::string& path) {
        return static_cast<int>(tcl().call("winfo", what, path).to_int(tcl().get()));
    }

    // Mapped, as wide as it asks to be and wholly on the screen.
    void expect_shown_whole(const std::string& widget) {
        SCOPED_TRACE(widget);
        EXPECT_EQ(number("ismapped", widget), 1);
        // Not an equality, because the layout may stretch a widget beyond its request; only a
        // smaller width cuts it.
        EXPECT_GE(number("width", widget), number("reqwidth", widget));
        EXPECT_GE(number("rootx", widget), 0);
        EXPECT_GE(number("rooty", widget), 0);
        // Position plus width is the first pixel past the widget, so equality still fits: on 1024
        // pixels, a widget at 924 that is 100 wide ends at 1024 and passes.
        EXPECT_LE(number("rootx", widget) + number("width", widget), GetParam().width);
        EXPECT_LE(number("rooty", widget) + number("height", widget), GetParam().height);
    }

    // Also inside its own toplevel, whose edge would cut it off.
    void expect_inside_toplevel(const std::string& widget) {
        SCOPED_TRACE(widget);
        const std::string top = eval("winfo", "toplevel", widget);
        // Both sides are in screen coordinates, so the depth at which the widget is nested doesn't
        // matter. Only the right and bottom edges are compared.
        EXPECT_LE(number("rootx", widget) + number("width", widget), number("rootx", top) + number("width", top));
        EXPECT_LE(number("rooty", widget) + number("height", widget), number("rooty", top) + number("height", top));
    }

    // Leaves out the requested size, since a window may be made smaller than the
    // screen-independent size it starts with.
    void expect_window_on_screen(const std::string& top) {
        SCOPED_TRACE(top);
        EXPECT_GE(number("rootx", top), 0);
        EXPECT_GE(number("rooty", top), 0);
        EXPECT_LE(number("rootx", top) + number("width", top), GetParam().width);
        EXPECT_LE(number("rooty", top) + number("height", top), GetParam().height);
    }

    // The click returns only after the dialog has closed, so the checks must be registered before
    // it, and the callback must end by closing the dialog.
    void expect_settings_shown_whole() {
        when_dialog_appears([this](const std::string& dialog) {
            settle();
            notes.emplace_back("settings");
            expect_window_on_screen(dialog);
            for (const char* button : {".paths.json_choose", ".paths.csv_choose", ".buttons.ok", ".buttons.cancel"}) {
                expect_shown_whole(dialog + button);
                expect_inside_toplevel(dialog + button);
            }
            // 500 is the least width with any font; the next check takes over when larger fonts
            // make the contents ask for more.
            EXPECT_GE(number("width", dialog), 500);
            EXPECT_GE(number("width", dialog), number("reqwidth", dialog));
            tcl().call(dialog + ".buttons.cancel", "invoke");
        });
        click_button(".top.settings");
        // Without this, a dialog that never appeared would pass, because none of the expectations
        // in the callback would have run.
        EXPECT_EQ(notes, std::vector<std::string>{"settings"});
    }
};

TEST_P(ScreenFitTest, MainWindowKeepsItsGeometryWhereItFitsAndLiesOnTheScreenElsewhere) {
    start();
    const ScreenSize screen = GetParam();
    // The start geometry 1050x700+700+200 ends at 700 + 1050 = 1750 across and 200 + 700 = 900
    // down. Of the listed screens only 1920x1080 holds it.
    const bool fits = screen.width >= 1750 && screen.height >= 900;
    if (fits) {
        EXPECT_EQ(eval("wm", "geometry", "."), "1050x700+700+200");
    } else {
        // Moved onto the screen first; shrunk only where the screen is smaller.
        EXPECT_EQ(number("width", "."), std::min(1050, screen.width));
        EXPECT_EQ(number("height", "."), std::min(700, screen.height));
    }
    expect_window_on_screen(".");
    // The search field is not in the list: it gives up its width first in a narrow window, so it
    // may be narrower than it asks to be.
    for (const char* widget : {".top.insert", ".top.delete", ".top.export", ".top.toggle", ".top.filter",
                               ".top.settings", ".top.quit", Application::statusbar_path}) {
        expect_shown_whole(widget);
    }
}

TEST_P(ScreenFitTest, SettingsDialogLiesOnTheScreenWithBothPathButtons) {
    start();
    expect_settings_shown_whole();
}

// Larger fonts make the contents wider than 500 pixels.
TEST_P(ScreenFitTest, SettingsDialogWidensForLargerFonts) {
    start();
    // Widgets follow a named font, so changing it before the dialog opens is enough to enlarge the
    // contents.
    for (const char* font : {"TkDefaultFont", "TkTextFont"}) tcl().call("font", "configure", font, "-size", 13);
    expect_settings_shown_whole();
}

TEST_P(ScreenFitTest, EditDialogShowsAllItsControls) {
    start();
    when_dialog_appears([this](const std::string& dialog) {
        settle();
        notes.emplace_back("edit");
        expect_window_on_screen(dialog);
        for (const char* widget : {".fields.aktiv", ".buttons.save", ".buttons.cancel"}) {
            expect_shown_whole(dialog + widget);
            expect_inside_toplevel(dialog + widget);
        }
        // On a narrow screen the entries narrow, but each still shows a few
        // characters.
        for (const char* entry : {".fields.firma", ".fields.name", ".fields.strasse", ".fields.plz_ort",
                                  ".fields.email", ".fields.anzahl"}) {
            SCOPED_TRACE(entry);
            EXPECT_EQ(number("ismapped", dialog + entry), 1);
            // Half of the requested width is the limit here, where expect_shown_whole would demand
            // all of it.
            EXPECT_GE(number("width", dialog + entry), number("reqwidth", dialog + entry) / 2);
            EXPECT_LE(number("rootx", dialog + entry) + number("width", dialog + entry), GetParam().width);
            expect_inside_toplevel(dialog + entry);
        }
        tcl().call(dialog + ".buttons.cancel", "invoke");
    });
    const auto [x, y] = row_point("0");
    double_click(Application::table_path, x, y);
    settle();
    EXPECT_EQ(notes, std::vector<std::string>{"edit"});
}

TEST_P(ScreenFitTest, HorizontalScrollBarReachesTheLastColumn) {
    start();
    const std::string table = Application::table_path;
    const std::string xscroll = ".data.xscroll";
    std::vector<std::string> widths;
    // Kept for the comparison at the end: scrolling must move the columns, not resize them. Index
    // 6 is the column that identify calls "#7".
    for (int column = 0; column < 7; ++column) widths.push_back(eval(table, "column", column, "-width"));

    // At the start size the columns are wider than the table.
    ASSERT_EQ(number("ismapped", xscroll), 1);
    expect_shown_whole(xscroll);
    EXPECT_GE(number("rooty", xscroll), number("rooty", table) + number("height", table));
    // xview gives the visible part as two fractions; a second one below 1.0 means that columns are
    // hidden on the right.
    EXPECT_LT(std::stod(tcl().call(table, "xview").elements(tcl().get()).at(1).str()), 1.0);

    // The user clicks the bar's right arrow until the table moves no further.
    const int arrow_x = number("width", xscroll) - 3;
    const int arrow_y = number("height", xscroll) / 2;
    std::string view;
    // view starts empty, so at least one click happens. The loop ends when a click has left xview
    // as it was, or after 200 clicks if it never settles.
    for (int clicks = 0; clicks < 200 && view != eval(table, "xview"); ++clicks) {
        view = eval(table, "xview");
        click(xscroll, arrow_x, arrow_y);
    }
    // "Anzahl" shows whole at the right edge, its heading where a click sorts by it.
    const int right = number("width", table) - 2;
    // With a width of 100, the probes below lie 0, 75 and 50 pixels left of the right edge. The
    // middle one must be "heading", as the border between two columns is reported as "separator".
    const int anzahl_width = std::stoi(widths[6]);
    EXPECT_EQ(eval(table, "identify", "column", right, 8), "#7");
    EXPECT_EQ(eval(table, "identify", "column", right - anzahl_width * 3 / 4, 8), "#7");
    EXPECT_EQ(eval(table, "identify", "region", right - anzahl_width / 2, 8), "heading");
    for (int column = 0; column < 7; ++column) EXPECT_EQ(eval(table, "column", column, "-width"), widths[column]);
}

TEST_P(ScreenFitTest, HorizontalScrollBarGoesWhenTheColumnsFit) {
    start();
    // Six columns of 60 take 360 pixels; the first keeps its width.
    for (int column = 1; column < 7; ++column) tcl().call(Application::table_path, "column", column, "-width", 60);
    settle();
    EXPECT_EQ(number("ismapped", ".data.xscroll"), 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenFitTest,
                         ::testing::Values(ScreenSize{1024, 768}, ScreenSize{1366, 768}, ScreenSize{1920, 1080}),
                         [](const ::testing::TestParamInfo<ScreenSize>& info) {
                             // gtest allows only letters, digits and underscores in these names,
                             // hence "1024x768" with a plain x.
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace

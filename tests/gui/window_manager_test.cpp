// The windows on a desktop with a window manager (openbox), on screens of
// common sizes: each test process starts an X server of its own with the
// screen size of the case and openbox on it. The window manager frames and
// places the windows on its own time, so each check waits for the state it
// checks. What the frames are is read from the X server's window tree, not
// from what the window manager announces.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "gui_fixture.h"
#include "menu_bar.h"
#include "x_servers.h"

namespace {

class WindowManagerTest : public GuiTest, public ::testing::WithParamInterface<ScreenSize> {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run the tests through scripts/test.sh)";
        ASSERT_TRUE(use_display_of_size(GetParam(), WindowManager::openbox));
        GuiTest::SetUp();
        std::vector<std::string> records;
        for (int i = 0; i < 40; ++i) records.push_back(record_json(i, "x", "Firma " + std::to_string(i), "Name"));
        write_addresses(address_file_of(records));
    }

    int number(const char* what, const std::string& path) {
        return static_cast<int>(tcl().call("winfo", what, path).to_int(tcl().get()));
    }

    bool on_screen(const ScreenBox& box) const {
        return box.x >= 0 && box.y >= 0 && box.right() <= GetParam().width && box.bottom() <= GetParam().height;
    }

    // Waits until the window manager has framed `window` and its whole
    // frame lies on the screen.
    void expect_framed_on_screen(const std::string& window) {
        SCOPED_TRACE(window);
        ASSERT_TRUE(wait_for([&] { return framed_by_window_manager(tcl(), window); }, window + " framed"));
        const bool fits =
            wait_for([&] { return on_screen(outer_box(tcl(), window)); }, window + " whole on the screen");
        EXPECT_TRUE(fits) << "its frame: " << outer_box(tcl(), window);
    }

    ScreenBox box_of(const std::string& widget) {
        return {number("rootx", widget), number("rooty", widget), number("width", widget), number("height", widget)};
    }

    // Mapped, as wide as it asks to be, inside its toplevel and on the screen.
    void expect_shown_whole(const std::string& widget) {
        SCOPED_TRACE(widget);
        // Laid out once its toplevel has its size from the window manager.
        wait_for(
            [&] {
                return number("ismapped", widget) == 1 && number("width", widget) >= number("reqwidth", widget) &&
                       number("height", widget) >= number("reqheight", widget);
            },
            widget + " mapped at its size");
        const ScreenBox box = box_of(widget);
        const ScreenBox top = box_of(eval("winfo", "toplevel", widget));
        EXPECT_TRUE(on_screen(box)) << box;
        EXPECT_LE(box.right(), top.right());
        EXPECT_LE(box.bottom(), top.bottom());
    }
};

TEST_P(WindowManagerTest, MainWindowLiesOnTheScreenWithItsFrameAndKeepsItsGeometryWhereThatFits) {
    start();
    expect_framed_on_screen(".");
    const ScreenBox frame = outer_box(tcl(), ".");
    const ScreenBox window = box_of(".");
    // The frame holds the title bar, the menu bar and the window.
    EXPECT_LE(frame.x, window.x);
    EXPECT_LT(frame.y, window.y);
    EXPECT_GE(frame.right(), window.right());
    EXPECT_GE(frame.bottom(), window.bottom());
    if (GetParam().width >= 1920) {
        EXPECT_EQ(eval("wm", "geometry", "."), "1050x700+700+200");
        EXPECT_EQ(frame.x, 700);
        EXPECT_EQ(frame.y, 200);
    } else {
        // Moved onto the screen first; shrunk only where the screen is smaller.
        EXPECT_EQ(window.width, std::min(1050, GetParam().width - (frame.width - window.width)));
        EXPECT_EQ(window.height, 700);
    }
    for (const char* widget : {".top.insert", ".top.settings", ".top.quit", Application::statusbar_path}) {
        expect_shown_whole(widget);
    }
}

TEST_P(WindowManagerTest, EditDialogOpensCentredOverTheMainWindowAndOnTheScreen) {
    start();
    expect_framed_on_screen(".");
    std::string dialog;
    when_dialog_appears([&](const std::string& path) { dialog = path; });
    const auto [x, y] = row_point("3");
    double_click(Application::table_path, x, y);
    wait_for_answers();
    ASSERT_FALSE(dialog.empty());
    expect_framed_on_screen(dialog);

    const ScreenBox frame = outer_box(tcl(), dialog);
    const ScreenBox main = outer_box(tcl(), ".");
    EXPECT_LE(frame.width, GetParam().width);
    // Where the eye is: over the middle of the main window, as far as the
    // screen allows, not over its buttons.
    const auto centred = [](int over, int size, int screen) { return std::clamp(over, size / 2, screen - size / 2); };
    const int centre_x = frame.x + frame.width / 2;
    const int centre_y = frame.y + frame.height / 2;
    EXPECT_NEAR(centre_x, centred(main.x + main.width / 2, frame.width, GetParam().width), 40);
    EXPECT_NEAR(centre_y, centred(main.y + main.height / 2, frame.height, GetParam().height), 40);
    EXPECT_GT(frame.y, box_of(".top").bottom());
    for (const char* widget : {".fields.aktiv", ".buttons.save", ".buttons.cancel"})
        expect_shown_whole(dialog + widget);
    // On a narrow screen the entries narrow, the last one still on the screen.
    const ScreenBox anzahl = box_of(dialog + ".fields.anzahl");
    EXPECT_GE(anzahl.width, number("reqwidth", dialog + ".fields.anzahl") / 2);
    EXPECT_TRUE(on_screen(anzahl)) << anzahl;
    tcl().call(dialog + ".buttons.cancel", "invoke");
    EXPECT_TRUE(open_dialogs().empty());
}

TEST_P(WindowManagerTest, SettingsDialogAndItsChooserLieOnTheScreen) {
    use_real_dialogs();  // Tk's own, framed by the window manager
    start();
    expect_framed_on_screen(".");
    when_dialog_appears([&](const std::string& dialog) {
        notes.emplace_back("settings");
        expect_framed_on_screen(dialog);
        for (const char* button : {".paths.json_choose", ".paths.csv_choose", ".buttons.ok", ".buttons.cancel"}) {
            expect_shown_whole(dialog + button);
        }
        const std::string chooser = dialog + ".__tk_choosedir";
        when_window_appears(chooser, [&, chooser] {
            notes.emplace_back("chooser");
            expect_framed_on_screen(chooser);
            tcl().call(chooser + ".contents.f2.cancel", "invoke");
        });
        tcl().call(dialog + ".paths.csv_choose", "invoke");
        tcl().call(dialog + ".buttons.cancel", "invoke");
    });
    click_button(".top.settings");
    EXPECT_EQ(notes, (std::vector<std::string>{"settings", "chooser"}));
}

// A click on the settings dialog while its chooser is open: the chooser stays
// above it, and once the chooser closes, typing goes into the dialog again.
TEST_P(WindowManagerTest, DirectoryChooserStaysAboveTheSettingsDialogAndGivesTheInputBack) {
    use_real_dialogs();  // Tk's own, framed by the window manager
    start();
    expect_framed_on_screen(".");
    const ButtonPressCount presses;
    when_dialog_appears([&](const std::string& dialog) {
        const std::string entry = dialog + ".paths.json";
        expect_framed_on_screen(dialog);
        give_focus(entry);
        const std::string chooser = dialog + ".__tk_choosedir";
        when_window_appears(chooser, [&, dialog, chooser] {
            notes.emplace_back("chooser");
            expect_framed_on_screen(chooser);
            // On the dialog's heading, which the chooser does not cover.
            const ScreenBox heading = box_of(dialog + ".heading");
            const int before = presses.count();
            real_click(heading.x + 5, heading.y + heading.height / 2);
            EXPECT_TRUE(wait_for([&] { return presses.count() > before; }, "the click on the dialog"));
            EXPECT_EQ(eval("wm", "stackorder", chooser, "isabove", dialog), "1");
            tcl().call(chooser + ".contents.f2.cancel", "invoke");
        });
        tcl().call(dialog + ".paths.json_choose", "invoke");
        EXPECT_EQ(eval("grab", "current"), dialog);
        EXPECT_TRUE(wait_for([&] { return eval("focus") == entry; }, "the input back in the dialog"));
        tcl().call(entry, "icursor", "end");
        real_typing("/neu");
        EXPECT_TRUE(wait_for([&] { return eval(entry, "get") == data_dir.path() + "/neu"; }, "the typing"));
        tcl().call(dialog + ".buttons.cancel", "invoke");
    });
    click_button(".top.settings");
    EXPECT_EQ(notes, std::vector<std::string>{"chooser"});
}

// The file names stay whole in the about box, however long the paths, and
// the box lies on the screen.
TEST_P(WindowManagerTest, AboutBoxBreaksPathsOnlyBetweenTheirNames) {
    const std::string long_home =
        home.path() + "/ein-ziemlich-langer-ordnername-fuer-den-versuch/und-noch-ein-langer-ordner-darunter";
    std::filesystem::create_directories(long_home + "/.config/quendal-adress-etiketten");
    std::filesystem::copy_file(config_file(), long_home + "/.config/quendal-adress-etiketten/config.ini");
    setenv("HOME", long_home.c_str(), 1);
    use_real_dialogs();  // Tk's own, framed by the window manager
    start();
    expect_framed_on_screen(".");
    const std::string box = ".__tk__messagebox";
    when_window_appears(box, [&] {
        notes.emplace_back("about");
        expect_framed_on_screen(box);
        const std::string label = box + ".msg";
        const std::string text = eval(label, "cget", "-text");
        const long line = std::stol(eval("winfo", "pixels", label, eval(label, "cget", "-wraplength")));
        EXPECT_LE(line, GetParam().width);
        // Tk breaks a line at a blank, and a word only when it is longer
        // than a line: no word here is.
        std::string word;
        for (const char c : text + " ") {
            if (c != ' ' && c != '\n') {
                word += c;
                continue;
            }
            if (!word.empty()) {
                EXPECT_LE(std::stol(eval("font", "measure", "TkCaptionFont", word)), line) << word;
            }
            word.clear();
        }
    });
    answer_next_message_box("ok");
    eval(help_menu_path, "invoke", "Über Quendal Adress-Etiketten Verwaltung");
    ASSERT_EQ(message_boxes.size(), 1u);
    EXPECT_EQ(notes, std::vector<std::string>{"about"});
    EXPECT_EQ(without_path_breaks(message_boxes[0].message),
              "Quendal Adress-Etiketten Verwaltung 0.3.0b\n\nEinstellungen: " + long_home +
                  "/.config/quendal-adress-etiketten/config.ini\nAdressen: " + address_file() +
                  "\nEtiketten: " + label_file());
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowManagerTest,
                         ::testing::Values(ScreenSize{1024, 768}, ScreenSize{1366, 768}, ScreenSize{1920, 1080}),
                         [](const ::testing::TestParamInfo<ScreenSize>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace

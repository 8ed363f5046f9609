// The dialog base and its owner: closing refreshes the owner's table once it
// is built; the owner hears once that a dialog is gone, and only after the
// dialog's last handler has ended; the main window frees a closed dialog.

#include "dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "eventually.h"
#include "gui_fixture.h"
#include "toolkit.h"

namespace {

// Prompts that no dialog here may show.
struct NoPrompts final : Prompts {
    void show_error(const std::string& title, const std::string&, const std::string&) override { fail(title); }
    void show_info(const std::string& title, const std::string&, const std::string&) override { fail(title); }
    bool ask_yes_no(const std::string& title, const std::string&, const std::string&) override {
        fail(title);
        return false;
    }
    std::string choose_directory(const std::string&, const std::string&, const std::string& title) override {
        return fail(title);
    }
    std::string choose_open_file(const std::string&, const std::string& title, const std::vector<FileType>&) override {
        return fail(title);
    }
    std::string choose_save_file(const SaveFileQuestion& question) override { return fail(question.title); }
    // ADD_FAILURE marks the test as failed but lets it go on, so the dialog still needs an answer:
    // an empty text here, "no" from ask_yes_no.
    static std::string fail(const std::string& title) {
        ADD_FAILURE() << "unexpected prompt \"" << title << "\"";
        return "";
    }
};

// An owner that counts what its dialog asks of it.
struct RecordingOwner : DialogOwner {
    // Set by a test before it opens the dialog; with false, closing must not ask for a refresh.
    bool built = true;
    int refreshes = 0;
    // A count and not a flag, so that telling the owner twice is noticed as well as not telling
    // it.
    int gone = 0;
    NoPrompts no_prompts;
    void populate_table(bool) override { ++refreshes; }
    bool table_built() const override { return built; }
    Saved save_shown_record(const std::string&, const AddressRecord&) override { return Saved::not_shown; }
    void dialog_gone() override { ++gone; }
    Prompts& prompts() override { return no_prompts; }
};

// A dialog with a few widgets and a button whose handler the test gives.
class TestDialog : public Window {
public:
    // The handler is moved into the button's command and gets the dialog itself, so a test can
    // close the dialog from inside its own handler. "Knopf" is the name under which a failure of
    // the handler is reported.
    TestDialog(DialogOwner& owner, tk::Interp& root, std::function<void(TestDialog&)> on_button) : Window(owner, root) {
        for (const char* name : {".one", ".two", ".three"}) {
            root.call("label", top + name, "-text", name);
            root.call("pack", top + name);
        }
        root.call("button", top + ".button", "-command",
                  command("Knopf", [this, on_button = std::move(on_button)](tk::Args) { on_button(*this); }));
        root.call("pack", top + ".button");
    }
    // Destroys the window while the object is still a TestDialog, before the destructor of the
    // Window base runs.
    ~TestDialog() override { destroy_toplevel(); }
    using Window::busy;
};

// Runs a dialog on a bare interpreter with a RecordingOwner, without the application. The owner is
// declared before the dialog, which refers to it, and so outlives it.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here leaves out the test's body, but TearDown still runs; both pointers are null
        // then and the resets do nothing.
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        interp = std::make_unique<tk::Interp>("dialog-test", "DialogTest", "::quendal");
        interp->set_error_reporter(
            [this](const std::string& what, const std::string& why) { reports.push_back(what + ": " + why); });
    }
    void TearDown() override {
        // The dialog goes first, because its destructor still needs the interpreter to destroy the
        // window.
        dialog.reset();
        interp.reset();
    }
    void open(std::function<void(TestDialog&)> on_button = [](TestDialog&) {}) {
        dialog = std::make_unique<TestDialog>(owner, *interp, std::move(on_button));
        // Waits until the window has really come up on the screen; before that, focus and key
        // events might not reach it.
        interp->call("tkwait", "visibility", dialog->path());
    }
    bool shown() { return interp->window_exists(dialog->path()); }
    // "invoke" runs the handler before it returns, so what a test checks after this call is the
    // state after the handler's end.
    void press_button() { interp->call(dialog->path() + ".button", "invoke"); }

    std::unique_ptr<tk::Interp> interp;
    std::vector<std::string> reports;
    RecordingOwner owner;
    std::unique_ptr<TestDialog> dialog;
};

TEST_F(DialogTest, ClosingRefreshesTheTableOnceItIsBuiltAndTellsTheOwnerOnce) {
    const std::vector<std::string> ways = {"Escape", "close request", "close_window"};
    for (const bool built : {true, false}) {
        for (const std::string& way : ways) {
            SCOPED_TRACE(way + (built ? ", table built" : ", no table yet"));
            // Sets the counts back to zero in the same object, since each of the six passes (two
            // table states, three ways) expects its own.
            owner = RecordingOwner{};
            owner.built = built;
            open();
            ASSERT_TRUE(shown());
            if (way == "Escape") {
                const std::string button = dialog->path() + ".button";
                // Forced, because the focus must not depend on a window manager handing it to the
                // application.
                interp->call("focus", "-force", button);
                // The key goes to where the focus is once the X server has moved it.
                ASSERT_TRUE(eventually([&] {
                    interp->update();
                    return interp->call("focus").str() == button;
                }));
                interp->call("event", "generate", button, "<KeyPress-Escape>");
            } else if (way == "close request") {
                // Asks for the command registered for the close request and runs it, as the window
                // manager's close button would, without needing a window manager.
                interp->call(interp->call("wm", "protocol", dialog->path(), "WM_DELETE_WINDOW"));
            } else {
                dialog->close_window();
            }
            // Lets pending events run, so that news of the closed window has reached the owner
            // before the counts are read.
            interp->update();
            EXPECT_FALSE(shown());
            EXPECT_EQ(owner.refreshes, built ? 1 : 0);
            // close_window() called from outside any handler of the dialog
            // leaves the telling to the window's going.
            EXPECT_EQ(owner.gone, 1);
            EXPECT_TRUE(reports.empty());
            dialog.reset();
        }
    }
}

TEST_F(DialogTest, TheOwnerHearsOfTheGoneDialogOnlyOnceItsHandlerHasEnded) {
    // Starts at -1 so that a handler that never ran is not taken for one that saw 0.
    int gone_inside = -1;
    bool busy_inside = false;
    open([&](TestDialog& self) {
        // The window is gone after this call but the object has to stay usable, since the handler
        // goes on reading it in the next lines.
        self.close_window();
        gone_inside = owner.gone;
        busy_inside = self.busy();
    });
    press_button();
    EXPECT_FALSE(shown());
    EXPECT_EQ(gone_inside, 0);
    EXPECT_TRUE(busy_inside);
    EXPECT_FALSE(dialog->busy());
    EXPECT_EQ(owner.gone, 1);
    // Events left over from the closing must not tell the owner a second time.
    interp->update();
    EXPECT_EQ(owner.gone, 1);
}

TEST_F(DialogTest, GoingWithTheMainWindowTellsTheOwnerOnceWithoutARefresh) {
    open();
    // Destroying the main window takes the dialog's window with it, without going through
    // close_window(). A table that is going too must not be filled again.
    interp->call("destroy", ".");
    EXPECT_FALSE(shown());
    EXPECT_EQ(owner.gone, 1);
    EXPECT_EQ(owner.refreshes, 0);
}

TEST_F(DialogTest, AHandlersFailureIsReportedUnlessTheMainWindowWentMeanwhile) {
    // Captured by reference, so the same button first only fails and later destroys the main
    // window before it fails.
    bool close_main_window = false;
    open([&](TestDialog&) {
        if (close_main_window) interp->call("destroy", ".");
        throw std::runtime_error("kaputt");
    });
    press_button();
    EXPECT_EQ(reports, std::vector<std::string>{"Knopf: kaputt"});
    close_main_window = true;
    press_button();
    // Still the one report of the first press: the second failure came after the main window had
    // gone and is dropped.
    EXPECT_EQ(reports, std::vector<std::string>{"Knopf: kaputt"});
    // The first failure left the dialog open; the owner is told once, when the main window goes.
    EXPECT_EQ(owner.gone, 1);
}

// The main window as the dialogs' owner.
class DialogOwnerTest : public GuiTest {
protected:
    // The dialog's Tcl variables and commands, which go with the object.
    struct Traces {
        std::vector<std::string> variables;
        std::vector<std::string> commands;
    };
    // Has to be called while the dialog is open, as the names are read from its widgets, which are
    // gone after closing. Four variables and two commands make 6 names.
    Traces traces_of(const std::string& dialog) {
        Traces traces;
        for (const char* entry : {".fields.firma", ".fields.name", ".fields.anzahl"}) {
            traces.variables.push_back(eval(dialog + entry, "cget", "-textvariable"));
        }
        traces.variables.push_back(eval(dialog + ".fields.aktiv", "cget", "-variable"));
        traces.commands.push_back(eval(dialog + ".buttons.save", "cget", "-command"));
        traces.commands.push_back(eval(dialog + ".buttons.cancel", "cget", "-command"));
        return traces;
    }
    // How many of them still exist.
    int left_of(const Traces& traces) {
        // Each name that still exists adds 1, so 6 stands for a living dialog and 0 for one that
        // left nothing behind.
        int left = 0;
        for (const std::string& variable : traces.variables) left += eval("info", "exists", variable) == "1";
        for (const std::string& command : traces.commands) left += !eval("info", "commands", command).empty();
        return left;
    }
};

TEST_F(DialogOwnerTest, AClosedDialogIsFreedWithItsVariablesAndCommands) {
    write_addresses(address_file_of({record_json(0, "x", "Alpha", "a"), record_json(1, "x", "Beta", "b")}));
    start();
    const std::vector<std::string> ways = {"Save", "Abbrechen", "Escape", "a refresh that fails"};
    for (const std::string& way : ways) {
        SCOPED_TRACE(way);
        app->open_window_edit_records(0);
        settle();
        ASSERT_EQ(open_dialogs().size(), 1u);
        const std::string dialog = open_dialogs()[0];
        const Traces traces = traces_of(dialog);
        // Makes sure the names are real ones; with wrong names the 0 expected after closing would
        // prove nothing.
        ASSERT_EQ(left_of(traces), 6);
        // Kept because one of the ways spoils the file; it is put back at the end of each pass so
        // that the next one can open its dialog.
        const std::string file = read_addresses();
        if (way == "Save") {
            click_button(dialog + ".buttons.save");
        } else if (way == "Abbrechen") {
            click_button(dialog + ".buttons.cancel");
        } else {
            if (way == "a refresh that fails") {
                // Not valid JSON, so the refresh that closing asks for fails and shows a message,
                // whose answer must be ready before Escape is pressed.
                write_addresses("[kaputt");
                answer_next_message_box("ok");
            }
            key(dialog + ".fields.name", "Escape");
        }
        settle();
        EXPECT_TRUE(open_dialogs().empty());
        // Holds after the failed refresh too: an error while the owner refreshes must not keep the
        // dialog from being freed.
        EXPECT_EQ(left_of(traces), 0);
        write_addresses(file);
    }
    // One message over all four passes, that of the failing refresh; the other ways close without
    // any.
    EXPECT_EQ(message_boxes.size(), 1u);
}

}  // namespace

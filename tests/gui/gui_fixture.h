#pragma once
// The window tests' fixture: a temporary HOME with config.ini, temporary data
// and export directories, and the real main window on the test display. The
// tests drive it with real events and read the widgets back.
//
// The program's message boxes and choosers are answered through its prompts
// (prompts.h): each answer given beforehand is taken, in turn, the moment the
// program asks, and nothing shows on the screen. A test that is about Tk's
// own dialogs calls use_real_dialogs() before start(): its answers then wait
// for the real dialog to show and answer it as a user would.

#include <gtest/gtest.h>
#include <tcl.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "application.h"
#include "test_files.h"

// A message box's text as the program wrote it: without the line breaks that
// Tk's box gets before a "/" of a path too long for one line.
inline std::string without_path_breaks(std::string text) {
    for (std::size_t at = text.find("\n/"); at != std::string::npos; at = text.find("\n/", at)) text.erase(at, 1);
    return text;
}

// A message box as the program showed it: its icon is "warning" for
// show_error, "information" for show_info, "question" for ask_yes_no.
struct SeenMessageBox {
    std::string title;
    std::string message;
    std::string icon;
    std::string parent;  // the window it was shown over
};

// One address as a JSON object in the address file's key order.
std::string record_json(int id, const std::string& aktiv, const std::string& firma, const std::string& name,
                        const std::string& anzahl = "1", const std::string& strasse = "S",
                        const std::string& plzort = "P", const std::string& email = "E");
// An address file holding these objects.
std::string address_file_of(const std::vector<std::string>& records);

class GuiTest : public ::testing::Test {
protected:
    GuiTest();
    ~GuiTest() override;
    void SetUp() override;
    void TearDown() override;

    // config.ini with these values; called by SetUp with both directories set.
    void write_config(const std::string& json_path, const std::string& csv_path,
                      const std::vector<std::string>& sender = {});
    std::string config_file() const;
    std::string address_file() const;
    std::string label_file() const;
    void write_addresses(const std::string& json_text);
    std::string read_addresses() const;
    // A backup of the address file as the program names one, `stamp` its
    // local time ("2024-06-03_09-05-00"); its path.
    std::string write_backup(const std::string& stamp, const std::string& content) const;

    // Tk's own message boxes and choosers instead of the scripted prompts,
    // for the tests that answer the real dialogs; before start().
    void use_real_dialogs() { real_dialogs_ = true; }

    // Constructs the Application (build_only) and lets the window settle.
    void start();
    tk::Interp& tcl() { return *interp_; }
    template <class... Words>
    std::string eval(const Words&... words) {
        return tcl().call(words...).str();
    }
    void settle();  // processes all pending events
    // Processes events until `condition` holds, or fails the test (naming
    // `what`) after a generous deadline. Returns whether it holds.
    bool wait_for(const std::function<bool()>& condition, const std::string& what);
    // Processes events until every window the test answers or waits for
    // (answer_next_..., when_..._appears) has been seen and acted on. A check
    // of what such an answer does belongs after this, not after settle().
    // Every scripted answer must have been asked for by then.
    void wait_for_answers();
    static constexpr std::chrono::seconds answer_deadline{30};

    // Ends this start and sets up a fresh one, for tests that run the same
    // steps over a table of cases.
    void restart();
    template <class Case, class Body>
    void for_each_case(const std::vector<Case>& cases, Body body) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c);
            body(c);
            restart();
        }
    }

    // The program's address list, in file order.
    const AddressList& addresses() const { return *app->address_book().snapshot().list; }
    // The visible rows of the main table: each the row id and its 7 cells.
    std::vector<std::string> table_ids();
    std::vector<std::vector<std::string>> table_rows();
    // The rows of any tree view, each its id and its cells.
    std::vector<std::vector<std::string>> rows_of(const std::string& tree);
    std::vector<std::string> selected_ids();
    std::string focus_id();
    std::string status_text();

    // Real input: button presses and releases at widget coordinates, keys
    // sent to the widget that has (or is given) the keyboard focus.
    void press(const std::string& widget, int x, int y, const std::string& modifiers = "");
    void release(const std::string& widget, int x, int y);
    void click(const std::string& widget, int x, int y, const std::string& modifiers = "");
    void double_click(const std::string& widget, int x, int y);
    void click_button(const std::string& button);  // a click in its middle
    void key(const std::string& widget, const std::string& keysym);
    // Gives `widget` the keyboard focus and waits until the program has it
    // there: Tk hands a key event to the focus window, which moves only once
    // the X server has said so.
    void give_focus(const std::string& widget);

    // Table geometry: the middle of a heading, of a row's cell.
    std::pair<int, int> heading_point(int column);
    std::pair<int, int> row_point(const std::string& row_id, int column = 2);

    // Answers the next message box with `button` (e.g. "ok", "yes", "no") or,
    // when `button` starts with "<", with that key (e.g. "<Escape>", which
    // counts as "no" for a question). Each box is recorded in
    // `message_boxes`. A box that comes while no answer is pending is
    // recorded in `unexpected_message_boxes`, closed the way the window
    // manager's close button would, and fails the test. Several answers given
    // at once answer the next boxes in turn.
    void answer_next_message_box(const std::string& button);
    // Runs `action` once the toplevel `path` exists and is viewable.
    void when_window_appears(const std::string& path, std::function<void()> action);
    // Runs `action` in the first event-loop turn in which `condition` holds.
    void when(std::function<bool()> condition, std::function<void()> action);

    std::string icon_of_message_box(const std::string& box);

    // The program's dialogs (the toplevels ".dialogN") that exist now.
    std::vector<std::string> open_dialogs();
    // Runs `action` with the dialog's path once one of the program's dialogs
    // is shown and holds its grab. It acts in the first turn of the event
    // loop after the grab is set: no timer looks for it.
    void when_dialog_appears(std::function<void(const std::string& dialog)> action);
    // Answers the next directory chooser: "" cancels; otherwise the chooser
    // gives `directory` (Tk's own is typed into and OK pressed until it
    // takes it). Each chooser is recorded.
    void answer_next_directory_chooser(const std::string& directory);
    // Tk's own directory chooser only: answers the next one the way a user
    // picks a directory from its list, the entry at `index` selected and OK
    // pressed. The names come from the file system, as the chooser read them.
    void pick_in_next_directory_chooser(int index);
    struct SeenChooser {
        std::string path;  // Tk's own: the chooser's window; scripted: the parent given ("" for none)
        std::string title;
        std::string start_dir;             // Tk's own: the directory it showed first; scripted: the one asked for
        std::vector<std::string> entries;  // Tk's own: its list, when it was picked from, or the
                                           // file types it offers; scripted: the file types' names
    };
    std::vector<SeenChooser> directory_choosers;
    // Answers the next save dialog: "" cancels; otherwise the dialog gives
    // `file` (Tk's own is typed into and Save pressed).
    void answer_next_save_dialog(const std::string& file);
    struct SeenSaveDialog {
        std::string parent;  // the window it belongs to
        std::string title;
        std::string start_dir;   // the directory it starts in
        std::string start_file;  // the name it offered
    };
    std::vector<SeenSaveDialog> save_dialogs;
    // Answers the next file chooser ("open"): "" cancels; otherwise it gives
    // `file` (Tk's own is typed into and "Open" pressed). Each chooser is
    // recorded, with the file types it offers in `entries`.
    void answer_next_file_chooser(const std::string& file);
    std::vector<SeenChooser> file_choosers;
    // Free-form marks that waiter actions leave, to check the order of events.
    std::vector<std::string> notes;

    // Runs the whole program (event loop included) in a child process with the
    // answers scheduled so far and returns its exit status (-1: it did not
    // exit). The waiters whose window is there once the window is built act
    // before the event loop starts. What the child saw (message boxes,
    // choosers, notes, its standard error) is copied back into this fixture;
    // a failure inside the child fails the test. Only in a test executable
    // that never calls start(): Tk keeps its X connection open for the life
    // of the process, and a child would share it.
    int run_program_in_child();
    std::string child_stderr;  // what the child wrote to standard error

    TempDir home;
    TempDir data_dir;
    TempDir export_dir;
    std::unique_ptr<Application> app;
    std::vector<SeenMessageBox> message_boxes;
    std::vector<SeenMessageBox> unexpected_message_boxes;

private:
    class ScriptedPrompts;
    Application::Hooks hooks();
    void attach(tk::Interp& interp);
    void answer_next_file_dialog(const std::string& file, std::function<void(const std::string&)> note);
    void expect_every_answer_asked_for();
    // A look at the waiters in the next turn of the event loop.
    void look_when_idle();
    std::string shown_directory_chooser();  // "" when none is shown
    std::string shown_window_of_class(const std::string& window_class);
    struct Waiter;
    void schedule(std::unique_ptr<Waiter> waiter);
    SeenMessageBox seen_message_box(const std::string& box);
    bool message_box_answer_pending() const;
    // Whether the message box with the X window id `window` was seen already.
    bool box_handled(const std::string& window) const;
    std::string unexpected_message_box();  // "" when there is none
    void close_unexpected_message_box();
    void stop_watching();
    bool real_dialogs_ = false;
    std::unique_ptr<ScriptedPrompts> prompts_;
    bool watching_ = false;
    bool waiting_ = false;
    bool look_pending_ = false;

public:
    // For the fixture's event source: whether a waiter or a box needs the
    // test now, whether the test waits for anything, and the test's turn.
    bool windows_to_look_at();
    bool waiting_for_something() const;
    void look_at_the_windows();

private:
    // The X windows of the boxes already answered or closed: a box stays on
    // the screen until its wait sees the answer.
    std::vector<std::string> handled_boxes_;
    std::vector<std::unique_ptr<Waiter>> waiters_;
    tk::Interp* interp_ = nullptr;
};

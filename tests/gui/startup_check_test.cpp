// The check of both directory settings at start: a start without them warns,
// shows the settings dialog, warns again and ends with status 0; the next
// start finds what the dialog saved. Every start here is the whole program in
// a child process, so the exit status is the real one.

#include <filesystem>

#include "gui_fixture.h"

namespace {

// Runs the start's directory check end to end and compares what the user saw, what was written and
// the exit status. A test first lays out the settings, then registers answers and window handlers,
// and only then calls run_program_in_child, because the handlers act while the program is running.
// They leave their trace in notes, and the test reads these with message_boxes and child_stderr
// after the run. Order matters throughout: a handler for a window has to be registered before the
// click that opens it.
class StartupCheckTest : public GuiTest {
protected:
    // Removing a directory that is not there is no error, so a loop can call this on every pass.
    void remove_settings() { std::filesystem::remove_all(home.path() + "/.config"); }
    bool settings_file_exists() { return path_exists(config_file()); }

    // The settings dialog of the start-up check, answered by `answer`:
    // "Ok" after choosing both directories with "Pfad", or "Abbrechen".
    void answer_settings_dialog(const std::string& answer) {
        when_dialog_appears([this, answer](const std::string& dialog) {
            // The count fixes the order: "after 1 message box(es)" holds only if the first warning
            // was already answered and the final one has not come yet.
            notes.push_back("settings dialog after " + std::to_string(message_boxes.size()) + " message box(es)");
            EXPECT_EQ(eval("winfo", "exists", ".data.table"), "0");  // nothing built behind it
            // The dialog holds the grab, so the main window takes no clicks while it is open.
            EXPECT_EQ(eval("grab", "current"), dialog);
            answer_next_message_box("ok");  // the final warning, once the dialog is gone
            if (answer == "Ok") {
                // Each answer is set before its click, since the click opens the chooser that
                // needs it.
                answer_next_directory_chooser(data_dir.path());
                click_button(dialog + ".paths.json_choose");
                answer_next_directory_chooser(export_dir.path());
                click_button(dialog + ".paths.csv_choose");
                click_button(dialog + ".buttons.ok");
            } else {
                click_button(dialog + ".buttons.cancel");
            }
        });
    }

    // Checks the sequence: first warning, the dialog, the final warning.
    void expect_warnings_around_the_dialog() {
        // ASSERT leaves only this helper, not the calling test; it guards the two indexes used
        // below.
        ASSERT_EQ(message_boxes.size(), 2u);
        EXPECT_EQ(message_boxes[0].title, "Fehlerhafte Konfiguration");
        EXPECT_EQ(message_boxes[0].message, "Konnte benötigte Parameter in config.ini nicht finden");
        EXPECT_EQ(message_boxes[0].icon, "warning");
        EXPECT_EQ(message_boxes[0].parent, ".");
        EXPECT_EQ(message_boxes[1].title, "Fehler Konfiguration");
        EXPECT_EQ(message_boxes[1].message, "Die Konfiguration ist fehlerhaft, bitte prüfe deine config.ini");
        EXPECT_EQ(message_boxes[1].icon, "warning");
        EXPECT_EQ(message_boxes[1].parent, ".");
        // Comparing the whole list also shows that the dialog came exactly once.
        EXPECT_EQ(notes, std::vector<std::string>{"settings dialog after 1 message box(es)"});
    }

    // Once the main window shows its table: notes the row ids and closes it.
    void note_the_table_and_quit() {
        when_window_appears(".data.table", [this] {
            std::string ids;
            // The ids are joined with single blanks: one row "0" gives "rows: 0", an empty table
            // gives "rows: ".
            for (const std::string& id : table_ids()) ids += (ids.empty() ? "" : " ") + id;
            notes.push_back("rows: " + ids);
            close_main_window();
        });
    }

    void close_main_window() {
        notes.emplace_back("main window closed");
        // Fetches the script the program bound to the window's close button and runs it, so the
        // program's own closing code does the work.
        tcl().call("eval", eval("wm", "protocol", ".", "WM_DELETE_WINDOW"));
    }
};

TEST_F(StartupCheckTest, FreshAccountWithOkEndsAndTheNextStartShowsTheMainWindow) {
    remove_settings();
    answer_next_message_box("ok");
    answer_settings_dialog("Ok");
    EXPECT_EQ(run_program_in_child(), 0);
    EXPECT_EQ(child_stderr, "");
    expect_warnings_around_the_dialog();
    // The four sender lines are written too, with empty values, although the dialog was given only
    // the two directories.
    EXPECT_EQ(read_text_file(config_file()), "[json]\npath = " + data_dir.path() + "\n\n[csv]\npath = " +
                                                 export_dir.path() + "\n\n[absender]\n0 = \n1 = \n2 = \n3 = \n\n");

    write_addresses(address_file_of({record_json(0, "x", "A", "a")}));
    note_the_table_and_quit();
    EXPECT_EQ(run_program_in_child(), 0);
    EXPECT_TRUE(message_boxes.empty());
    EXPECT_EQ(notes, (std::vector<std::string>{"rows: 0", "main window closed"}));
}

TEST_F(StartupCheckTest, FreshAccountWithAbbrechenWritesNothingAndEndsTheSameWay) {
    remove_settings();
    answer_next_message_box("ok");
    answer_settings_dialog("Abbrechen");
    EXPECT_EQ(run_program_in_child(), 0);
    expect_warnings_around_the_dialog();
    EXPECT_FALSE(settings_file_exists());
}

TEST_F(StartupCheckTest, OneDirectoryMissingGivesTheSameSequence) {
    // Either directory alone is enough to fail the check, and a value of blanks counts as missing.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "/export"}, {"/daten", ""}, {"   ", "/export"}};
    for (const auto& [json, csv] : cases) {
        SCOPED_TRACE("[" + json + "] [" + csv + "]");
        write_config(json, csv);
        const std::string config_before = read_text_file(config_file());
        answer_next_message_box("ok");
        answer_settings_dialog("Abbrechen");
        EXPECT_EQ(run_program_in_child(), 0);
        expect_warnings_around_the_dialog();
        // Abbrechen leaves an existing settings file exactly as it was.
        EXPECT_EQ(read_text_file(config_file()), config_before);
        // The next pass compares exact counts and lists, so nothing may remain from this one.
        message_boxes.clear();
        notes.clear();
    }
}

TEST_F(StartupCheckTest, BothDirectoriesSetPassEvenWhenTheyDoNotExist) {
    // The check asks only whether both values are set; a directory that does not exist passes and
    // gives an empty table.
    write_config("/gibt/es/nicht", "/auch/nicht");
    note_the_table_and_quit();
    EXPECT_EQ(run_program_in_child(), 0);
    EXPECT_TRUE(message_boxes.empty());
    EXPECT_EQ(notes, (std::vector<std::string>{"rows: ", "main window closed"}));
}

// Tk's own boxes and chooser, closed with the main window while they wait.
TEST_F(StartupCheckTest, ClosingTheMainWindowDuringTheCheckEndsWithStatusZero) {
    const std::vector<std::string> moments = {"first warning", "settings dialog", "directory chooser", "final warning"};
    use_real_dialogs();
    for (const std::string& moment : moments) {
        SCOPED_TRACE(moment);
        remove_settings();
        if (moment == "first warning") {
            when_window_appears(".__tk__messagebox", [this] { close_main_window(); });
        } else {
            // Only the first warning gets a prepared answer here; the window under test stays open
            // until the main window closes.
            answer_next_message_box("ok");
            when_dialog_appears([this, moment](const std::string& dialog) {
                notes.emplace_back("settings dialog");
                if (moment == "settings dialog") {
                    close_main_window();
                } else if (moment == "directory chooser") {
                    // Registered before the click, because the chooser waits inside it.
                    when_window_appears(dialog + ".__tk_choosedir", [this] { close_main_window(); });
                    click_button(dialog + ".paths.json_choose");
                } else {
                    when_window_appears(".__tk__messagebox", [this] { close_main_window(); });
                    click_button(dialog + ".buttons.cancel");
                }
            });
        }
        EXPECT_EQ(run_program_in_child(), 0);
        EXPECT_EQ(child_stderr, "");
        const std::vector<std::string> expected_notes =
            moment == "first warning" ? std::vector<std::string>{"main window closed"}
                                      : std::vector<std::string>{"settings dialog", "main window closed"};
        EXPECT_EQ(notes, expected_notes);
        // Only the warning answered in advance is counted; a box that goes down with the main
        // window is not, hence 0 for "first warning" and 1 for "final warning".
        EXPECT_EQ(message_boxes.size(), moment == "first warning" ? 0u : 1u);
        message_boxes.clear();
        notes.clear();
    }
}

}  // namespace

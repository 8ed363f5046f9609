// The settings dialog: what it shows, what "Ok" saves and refuses, the
// directory choosers, and closing it without saving.

#include "settings_window.h"

#include <filesystem>

#include "gui_fixture.h"

namespace {

// Works the settings dialog through its Tk widgets and compares three things after each step: the
// entries, the text of the settings file, and which dialog is open and holds the grab. Most tests
// use open_settings(), which returns while the dialog is still open, so they can type, click and
// look in plain sequence. The button in the main window waits for the dialog to close, so the test
// for it checks from a callback. Helpers pass the dialog around as its Tk path, which stays usable
// as text after the window has closed.
class SettingsWindowTest : public GuiTest {
protected:
    // Opens the dialog the way the start-up check and the button do, but
    // without waiting for it to close.
    std::string open_settings() {
        SettingsWindow* dialog = app->open_window_settings();
        EXPECT_NE(dialog, nullptr);
        settle();
        // An empty path stands for a dialog that did not open; callers assert on it before they
        // build widget paths from it.
        return dialog ? dialog->path() : "";
    }

    std::string input(const std::string& entry) { return eval(entry, "get"); }
    // The old text has to go first, since insert alone would add to it. This edits the entry
    // directly, without key presses.
    void type_into(const std::string& entry, const std::string& text) {
        eval(entry, "delete", 0, "end");
        eval(entry, "insert", 0, text);
    }
    static std::string json_entry(const std::string& dialog) { return dialog + ".paths.json"; }
    static std::string csv_entry(const std::string& dialog) { return dialog + ".paths.csv"; }
    static std::string sender_entry(const std::string& dialog, int i) {
        return dialog + ".sender.line" + std::to_string(i);
    }
    // Empty when no window holds the grab; the dialog's path while it is modal.
    std::string grab() { return eval("grab", "current"); }
};

TEST_F(SettingsWindowTest, TheButtonShowsTheFileAsItIsNowAndWaitsUntilTheDialogCloses) {
    write_config(data_dir.path(), export_dir.path(), {"S0", "S1", "S2", "S3"});
    start();
    // Changed by hand while the program runs; line 3 deleted.
    write_text_file(config_file(), "[json]\npath = /von/hand\n\n[csv]\npath = " + export_dir.path() +
                                       "\n\n[absender]\n0 = Neu 0\n1 = S1\n2 = S2\n\n");
    // Still false while the callback runs, which shows that the click has not returned yet.
    bool button_returned = false;
    bool seen = false;
    when_dialog_appears([&](const std::string& dialog) {
        seen = true;
        EXPECT_FALSE(button_returned);
        EXPECT_EQ(eval("wm", "title", dialog), "Quendal Adress-Etiketten Verwaltung 0.3.0b");
        EXPECT_EQ(eval("wm", "transient", dialog), ".");
        EXPECT_EQ(grab(), dialog);
        EXPECT_EQ(eval(dialog + ".heading", "cget", "-text"), "Einstellungen");
        EXPECT_EQ(input(json_entry(dialog)), "/von/hand");
        EXPECT_EQ(input(csv_entry(dialog)), export_dir.path());
        EXPECT_EQ(input(sender_entry(dialog, 0)), "Neu 0");
        EXPECT_EQ(input(sender_entry(dialog, 3)), "S3");  // still in memory
        // Closing the dialog here is what lets the click on the settings button return.
        click_button(dialog + ".buttons.cancel");
    });
    click_button(".top.settings");
    button_returned = true;
    // Catches the case where no dialog came up and the callback's expectations were never reached.
    EXPECT_TRUE(seen);
    EXPECT_TRUE(open_dialogs().empty());
    EXPECT_EQ(grab(), "");
}

TEST_F(SettingsWindowTest, OkSavesTheSixSettingsInOrderAndReloadsTheTable) {
    start();
    const std::string dialog = open_settings();
    ASSERT_FALSE(dialog.empty());
    type_into(json_entry(dialog), "/daten/neu");
    type_into(csv_entry(dialog), "export dir");
    // Written while the dialog is open, so the row expected below shows that closing read the
    // address file again.
    write_addresses(address_file_of({record_json(0, "x", "Neu", "N")}));
    click_button(dialog + ".buttons.ok");

    // Compares the whole file, which fixes the order of sections and keys and the space that stays
    // after "=" for an empty sender line.
    EXPECT_EQ(read_text_file(config_file()),
              "[json]\npath = /daten/neu\n\n[csv]\npath = export dir\n\n"
              "[absender]\n0 = \n1 = \n2 = \n3 = \n\n");
    EXPECT_TRUE(open_dialogs().empty());
    EXPECT_EQ(grab(), "");
    EXPECT_EQ(table_ids(), std::vector<std::string>{"0"});
}

TEST_F(SettingsWindowTest, OkWithoutBothDirectoriesWarnsAndSavesNothing) {
    // Spaces and tabs alone count as a missing path, in either field.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "/export"}, {"/daten", ""}, {"", ""}, {"   ", "/export"}, {"/daten", " \t "}};
    for (const auto& [json, csv] : cases) {
        SCOPED_TRACE("[" + json + "] [" + csv + "]");
        start();
        const std::string config_before = read_text_file(config_file());
        const std::string dialog = open_settings();
        ASSERT_FALSE(dialog.empty());
        type_into(json_entry(dialog), json);
        type_into(csv_entry(dialog), csv);
        // Gives a sender line that a partial save would leave in the file, where the comparison
        // with config_before would show it.
        type_into(sender_entry(dialog, 0), "Absender");
        // Prepared before the click, because the click itself brings up the box.
        answer_next_message_box("ok");
        click_button(dialog + ".buttons.ok");
        settle();
        // Asserted, not just expected, because the next lines index the first box. It must be 1 in
        // every round, so no box may carry over past restart().
        ASSERT_EQ(message_boxes.size(), 1u);
        EXPECT_EQ(message_boxes[0].title, "Fehlerhafte Konfiguration");
        EXPECT_EQ(message_boxes[0].message, "Pfad für JSON oder CSV Datei fehlt");
        EXPECT_EQ(message_boxes[0].icon, "warning");
        EXPECT_EQ(message_boxes[0].parent, dialog);
        EXPECT_EQ(read_text_file(config_file()), config_before);
        EXPECT_EQ(open_dialogs(), std::vector<std::string>{dialog});
        EXPECT_EQ(grab(), dialog);
        // The entry keeps what was typed, blanks included: "   " is not trimmed by the refusal.
        EXPECT_EQ(input(json_entry(dialog)), json);
        restart();
    }
}

TEST_F(SettingsWindowTest, PercentSignsAndOtherTextComeBackExactly) {
    start();
    // Percent signs have a meaning in the settings file; braces, "$" and brackets have one in Tcl.
    // The last line also has characters of two and four bytes in UTF-8.
    const std::vector<std::string> lines = {"10% Rabatt", "%(path)s", "100%%", "{x} $y [exit] \"q\" Zoë 😀"};
    std::string dialog = open_settings();
    ASSERT_FALSE(dialog.empty());
    for (int i = 0; i < 4; ++i) type_into(sender_entry(dialog, i), lines[static_cast<size_t>(i)]);
    click_button(dialog + ".buttons.ok");
    const std::string saved = read_text_file(config_file());
    // Each "%" is doubled in the file: "100%%" is stored as "100%%%%", and "%(path)s" as
    // "%%(path)s", so it isn't read as a reference to another key.
    EXPECT_NE(saved.find("0 = 10%% Rabatt\n1 = %%(path)s\n2 = 100%%%%\n"), std::string::npos) << saved;

    dialog = open_settings();
    ASSERT_FALSE(dialog.empty());
    // Reading must halve the percent signs again, so that the entries show the text as typed.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(input(sender_entry(dialog, i)), lines[static_cast<size_t>(i)]);
    click_button(dialog + ".buttons.ok");
    EXPECT_TRUE(open_dialogs().empty());
    // Saving again without a change must give the same bytes; a "%" that was read back still
    // doubled would be doubled once more here.
    EXPECT_EQ(read_text_file(config_file()), saved);
}

// Tk's own directory chooser.
TEST_F(SettingsWindowTest, PfadOffersAChooserOverTheDialog) {
    struct Case {
        std::string button, entry, title;
    };
    const std::vector<std::string> which = {"json", "csv"};
    for_each_case(which, [&](const std::string& kind) {
        const Case c = kind == "json" ? Case{".paths.json_choose", ".paths.json", "Datenpfad JSON Datei"}
                                      : Case{".paths.csv_choose", ".paths.csv", "Datenpfad CSV Datei"};
        use_real_dialogs();
        start();
        const std::string dialog = open_settings();
        ASSERT_FALSE(dialog.empty());
        // Exists until the end of the case, so the directory is there while the chooser returns
        // it.
        TempDir chosen;

        // Cancelled on an empty field: "~/", shown as the home directory.
        type_into(dialog + c.entry, "");
        // The empty answer stands for cancelling the chooser.
        answer_next_directory_chooser("");
        click_button(dialog + c.button);
        EXPECT_EQ(input(dialog + c.entry), "~/");

        // Cancelled on a field with a directory that does not exist: kept.
        type_into(dialog + c.entry, "/gibt/es/nicht");
        answer_next_directory_chooser("");
        click_button(dialog + c.button);
        EXPECT_EQ(input(dialog + c.entry), "/gibt/es/nicht");

        // A directory chosen, starting in the one in the field.
        type_into(dialog + c.entry, export_dir.path());
        answer_next_directory_chooser(chosen.path());
        click_button(dialog + c.button);
        EXPECT_EQ(input(dialog + c.entry), chosen.path());

        // One entry for each click above, in order: [0] the empty field, [1] the missing
        // directory, [2] the existing one.
        ASSERT_EQ(directory_choosers.size(), 3u);
        // The dialog's own: transient for it, placed over it.
        EXPECT_EQ(directory_choosers[0].path, dialog + ".__tk_choosedir");
        // Asked after the chooser has closed, which works because Tk only withdraws its chooser
        // window and keeps it for the next use.
        EXPECT_EQ(eval("wm", "transient", directory_choosers[0].path), dialog);
        EXPECT_EQ(directory_choosers[0].title, c.title);
        // "~/" in the field means the home directory, so the first chooser starts there.
        EXPECT_EQ(directory_choosers[0].start_dir, home.path());
        EXPECT_EQ(directory_choosers[2].start_dir, export_dir.path());
        // Modal again once the chooser is gone.
        EXPECT_EQ(grab(), dialog);
    });
}

TEST_F(SettingsWindowTest, ClosingWithoutOkSavesNothingAndReloadsTheTable) {
    const std::vector<std::string> ways = {"Abbrechen", "Escape", "window manager"};
    for_each_case(ways, [&](const std::string& way) {
        start();
        const std::string config_before = read_text_file(config_file());
        const std::string dialog = open_settings();
        ASSERT_FALSE(dialog.empty());
        // Both entries are changed so that an unwanted save would alter the file.
        type_into(json_entry(dialog), "/getippt");
        type_into(sender_entry(dialog, 1), "getippt");
        // Return does nothing here.
        key(sender_entry(dialog, 1), "Return");
        // Return is tried on "Ok" too; the dialog must still be open after both keys.
        key(dialog + ".buttons.ok", "Return");
        EXPECT_EQ(open_dialogs(), std::vector<std::string>{dialog});

        write_addresses(address_file_of({record_json(0, "x", "Neu", "N")}));
        if (way == "Abbrechen") {
            click_button(dialog + ".buttons.cancel");
        } else if (way == "Escape") {
            key(sender_entry(dialog, 1), "Escape");
        } else {
            // Without a command, "wm protocol" returns the script registered for the close button;
            // running it has the effect of a close request, with no window manager needed.
            tcl().call("eval", eval("wm", "protocol", dialog, "WM_DELETE_WINDOW"));
            settle();
        }
        EXPECT_TRUE(open_dialogs().empty());
        EXPECT_EQ(grab(), "");
        EXPECT_EQ(read_text_file(config_file()), config_before);
        // The table must show the new record even though nothing was saved: each way of closing
        // reloads it.
        EXPECT_EQ(table_ids(), std::vector<std::string>{"0"});
    });
}

TEST_F(SettingsWindowTest, ASettingsFileThatCannotBeReadIsReportedAndTheDialogStays) {
    start();
    const std::string dialog = open_settings();
    ASSERT_FALSE(dialog.empty());
    type_into(sender_entry(dialog, 2), "getippt");
    // Damaged only after the dialog is open, so that opening succeeds and the error arises on
    // "Ok". Text ahead of the first section header can't be parsed.
    write_text_file(config_file(), "keine Sektion\n");
    answer_next_message_box("ok");
    click_button(dialog + ".buttons.ok");
    settle();
    ASSERT_EQ(message_boxes.size(), 1u);
    EXPECT_EQ(message_boxes[0].title, "Unerwarteter Fehler");
    // Only the file's path is looked for, so the rest of the wording may change.
    EXPECT_NE(message_boxes[0].message.find(config_file()), std::string::npos) << message_boxes[0].message;
    // The unreadable file must stay as it is, not be replaced by the values in the dialog.
    EXPECT_EQ(read_text_file(config_file()), "keine Sektion\n");
    EXPECT_EQ(open_dialogs(), std::vector<std::string>{dialog});
    // The typed text and the grab survive the error, so the user can correct the file and press
    // "Ok" again.
    EXPECT_EQ(input(sender_entry(dialog, 2)), "getippt");
    EXPECT_EQ(grab(), dialog);
}

}  // namespace

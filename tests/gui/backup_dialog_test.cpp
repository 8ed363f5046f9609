// "Datei" → "Frühere Stände…": the backups of the address file listed with
// their addresses, and "Wiederherstellen", which asks, keeps the current
// file as a backup, puts the chosen one in its place and refreshes the table.

#include "backup_dialog.h"

#include <filesystem>
#include <string>
#include <vector>

#include "gui_fixture.h"
#include "menu_bar.h"
#include "store/address_backups.h"
#include "store/address_file.h"

namespace {

class BackupDialogTest : public GuiTest {
protected:
    // Opens the dialog from the menu; its path.
    std::string open_backups() {
        eval(file_menu_path, "invoke", "Frühere Stände…");
        wait_for([&] { return open_dialogs().size() == 1; }, "the dialog opens");
        // After a wait that found nothing the list may be empty, and front() on an empty vector is
        // undefined; the empty path lets the test's own expectations fail instead.
        return open_dialogs().empty() ? "" : open_dialogs().front();
    }
    // Whole file texts in the order list() gives, newest first, so one comparison checks number,
    // order and content of the backups.
    std::vector<std::string> backup_contents() {
        std::vector<std::string> contents;
        for (const Backup& backup : automatic_backups().list(address_file()))
            contents.push_back(read_text_file(backup.path));
        return contents;
    }

    // Two of the three are active, Clara is not; with one coffee each the status bar counts 2
    // active and 2 in total.
    const std::string three = address_file_of(
        {record_json(0, "x", "A", "Anna"), record_json(1, "x", "B", "Ben"), record_json(2, "", "C", "Clara")});
    // The same three and two more, so the dialog shows "2 mehr" against the file above. Active are
    // Anna, Ben, Dora and Emil, and Emil takes 2: 1 + 1 + 1 + 2 = 5 coffees.
    const std::string five = address_file_of({record_json(0, "x", "A", "Anna"), record_json(1, "x", "B", "Ben"),
                                              record_json(2, "", "C", "Clara"), record_json(3, "x", "D", "Dora"),
                                              record_json(4, "x", "E", "Emil", "2")});
};

TEST_F(BackupDialogTest, ListsTheBackupsNewestFirstWithTheirAddresses) {
    write_addresses(three);
    // Written out of time order, so that the order in the list cannot come from the order of
    // writing.
    write_backup("2024-06-02_18-00-00", five);
    write_backup("2024-06-03_09-05-00", address_file_of({record_json(0, "x", "A", "Anna")}));
    // Breaks off in the middle of the JSON: such a backup is still listed, but without a count or
    // a comparison.
    write_backup("2024-06-01_12-00-00", "[{\"record_id\": 0,");
    write_backup("2024-05-31_12-00-00", three);
    start();
    const std::string dialog = open_backups();
    EXPECT_EQ(eval("wm", "title", dialog), "Frühere Stände");
    // The dialog holds the grab, which keeps clicks from the main window while it is open.
    EXPECT_EQ(eval("grab", "current"), dialog);
    // The last column compares with the current file's 3 addresses: 1 - 3 gives "2 weniger", 5 - 3
    // gives "2 mehr". The first column is the row's id in the list, counted from 0.
    EXPECT_EQ(rows_of(dialog + ".list"), (std::vector<std::vector<std::string>>{
                                             {"0", "3.6.2024 09:05", "1 Adresse", "2 weniger"},
                                             {"1", "2.6.2024 18:00", "5 Adressen", "2 mehr"},
                                             {"2", "1.6.2024 12:00", "nicht lesbar", ""},
                                             {"3", "31.5.2024 12:00", "3 Adressen", "gleich viele"},
                                         }));
    EXPECT_EQ(eval(dialog + ".list", "selection"), "0") << "the newest is chosen";
    click_button(dialog + ".buttons.close");
    wait_for([&] { return open_dialogs().empty(); }, "the dialog closes");
    // Looking at the list and closing it must leave the address file as it was, byte for byte.
    EXPECT_EQ(read_addresses(), three);
}

TEST_F(BackupDialogTest, WithoutBackupsThereIsNothingToRestore) {
    write_addresses(three);
    start();
    const std::string dialog = open_backups();
    EXPECT_EQ(eval(dialog + ".note", "cget", "-text"), "Von der Adressdatei gibt es noch keine Sicherung.");
    EXPECT_EQ(rows_of(dialog + ".list").size(), 0u);
    // With no row to choose, the button is off, so no question about a missing backup can come up.
    EXPECT_EQ(eval(dialog + ".buttons.restore", "cget", "-state"), "disabled");
    key(dialog, "Escape");
    wait_for([&] { return open_dialogs().empty(); }, "the dialog closes");
}

// "Ja": the file as it was is a backup now, the chosen one is in its place,
// and the table and the status bar show it. "Nein": nothing changes and the
// dialog stays.
TEST_F(BackupDialogTest, RestoreAsksKeepsTheCurrentFileAndRefreshesTheTable) {
    write_addresses(three);
    write_backup("2024-06-02_18-00-00", five);
    start();
    const std::string dialog = open_backups();
    // The answer has to be in place before the click, since the click is what brings up the
    // question.
    answer_next_message_box("no");
    click_button(dialog + ".buttons.restore");
    wait_for_answers();
    EXPECT_EQ(open_dialogs(), std::vector<std::string>{dialog});
    EXPECT_EQ(read_addresses(), three);
    answer_next_message_box("yes");
    click_button(dialog + ".buttons.restore");
    wait_for_answers();
    wait_for([&] { return open_dialogs().empty(); }, "the dialog closes");
    ASSERT_EQ(message_boxes.size(), 2u);
    // The question is the same both times: a "Nein" does not change the chosen row or what is said
    // about it.
    for (const SeenMessageBox& box : message_boxes) {
        EXPECT_EQ(box.title, "Früheren Stand wiederherstellen?");
        EXPECT_EQ(box.message,
                  "Soll die Adressdatei durch den Stand vom 2.6.2024 18:00 (5 Adressen) ersetzt werden? Der jetzige "
                  "Stand wird vorher gesichert.");
        EXPECT_EQ(box.icon, "question");
    }
    // Compared as text, not parsed: the backup arrives in the file unchanged.
    EXPECT_EQ(read_addresses(), five);
    EXPECT_EQ(table_ids(), (std::vector<std::string>{"0", "1", "2", "3", "4"}));
    EXPECT_EQ(status_text(), "Adressen: 5 | Aktive Adressen: 4 | Total Kaffee: 5");
    // The first entry is the file as it was before the restore, the newest backup now. There is
    // only one of it, so the "Nein" before made no backup.
    EXPECT_EQ(backup_contents(), (std::vector<std::string>{three, five}));
}

// The restore is a step: "Rückgängig" puts back the addresses it replaced.
TEST_F(BackupDialogTest, ARestoreCanBeUndone) {
    write_addresses(three);
    write_backup("2024-06-02_18-00-00", five);
    start();
    const std::string dialog = open_backups();
    answer_next_message_box("yes");
    click_button(dialog + ".buttons.restore");
    wait_for_answers();
    wait_for([&] { return open_dialogs().empty(); }, "the dialog closes");
    // Entry 0 of the edit menu is undo and entry 1 is redo; the label names the step that would be
    // undone.
    EXPECT_EQ(eval(edit_menu_path, "entrycget", 0, "-label"), "Rückgängig: Wiederherstellen eines früheren Stands");
    eval(edit_menu_path, "invoke", 0);
    // Undo is compared by the parsed addresses, so the test does not depend on how the file is
    // laid out when it is written again.
    EXPECT_EQ(parse_address_file(read_addresses(), "file"), parse_address_file(three, "three"));
    EXPECT_EQ(addresses(), parse_address_file(three, "three"));
    EXPECT_EQ(table_ids(), (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(status_text(), "Adressen: 3 | Aktive Adressen: 2 | Total Kaffee: 2");
    // Redo brings the restored addresses back, which shows that undo kept them.
    eval(edit_menu_path, "invoke", 1);
    EXPECT_EQ(parse_address_file(read_addresses(), "file"), parse_address_file(five, "five"));
}

TEST_F(BackupDialogTest, ABackupThatCannotBeReadIsNotRestored) {
    write_addresses(three);
    write_backup("2024-06-01_12-00-00", "[{\"record_id\": 0,");
    start();
    const std::string dialog = open_backups();
    answer_next_message_box("ok");
    // Return in the list acts on the chosen row like the button; the only backup is chosen from
    // the start.
    key(dialog + ".list", "Return");
    wait_for_answers();
    EXPECT_EQ(open_dialogs(), std::vector<std::string>{dialog});
    key(dialog, "Escape");
    wait_for([&] { return open_dialogs().empty(); }, "the dialog closes");
    // Only the warning was shown: the backup is found unreadable before the question whether to
    // restore it would be asked.
    ASSERT_EQ(message_boxes.size(), 1u);
    EXPECT_EQ(message_boxes[0].title, "Stand nicht lesbar");
    EXPECT_EQ(message_boxes[0].message,
              "Der Stand vom 1.6.2024 12:00 lässt sich nicht lesen und kann nicht wiederhergestellt werden.");
    EXPECT_EQ(message_boxes[0].icon, "warning");
    EXPECT_EQ(read_addresses(), three);
    // Still just the unreadable one: a restore that is refused does not back up the current file
    // either.
    EXPECT_EQ(backup_contents().size(), 1u);
}

}  // namespace

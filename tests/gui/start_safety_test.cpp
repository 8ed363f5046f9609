// What the start does for the addresses' safety, with the whole program run
// in a child process as a user starts it: a damaged address file offers the
// newest backup that reads, and what crashed writers left beside the
// program's files goes.

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "gui_fixture.h"
#include "store/address_file.h"
#include "system/atomic_file.h"

namespace {

class StartSafetyTest : public GuiTest {
protected:
    // Once the main window shows its table and counts: notes the rows and
    // closes the window.
    void note_the_table_and_quit() {
        when([this] { return tcl().window_exists(Application::statusbar_path) && !status_text().empty(); },
             [this] {
                 std::string ids;
                 for (const std::string& id : table_ids()) ids += (ids.empty() ? "" : " ") + id;
                 notes.push_back("rows: " + ids);
                 tcl().call("eval", eval("wm", "protocol", ".", "WM_DELETE_WINDOW"));
             });
    }
    // What the store says about the damaged file.
    std::string damage_of(const std::string& text) {
        try {
            parse_address_file(text, address_file());
        } catch (const AddressFileError& error) {
            return error.what();
        }
        ADD_FAILURE() << "not damaged: " << text;
        return "";
    }

    const std::string damaged = "[{\"record_id\": 1, \"name\": ";
    const std::string backup = address_file_of({record_json(7, "x", "B", "Ben"), record_json(8, "x", "A", "Anna")});
};

// "Ja": the damaged file keeps the name the question gave, the backup takes
// its place, and the program starts with its addresses.
TEST_F(StartSafetyTest, ADamagedAddressFileOffersTheNewestBackupThatReads) {
    write_addresses(damaged);
    write_backup("2024-06-03_09-05-00", backup);
    write_backup("2024-06-03_10-00-00", "[kaputt");
    answer_next_message_box("yes");
    note_the_table_and_quit();
    EXPECT_EQ(run_program_in_child(), 0) << child_stderr;
    ASSERT_EQ(message_boxes.size(), 1u);
    EXPECT_EQ(message_boxes[0].title, "Adressdatei beschädigt");
    EXPECT_EQ(message_boxes[0].icon, "question");
    const std::string message = without_path_breaks(message_boxes[0].message);
    const std::string asked = damage_of(damaged) +
                              "\n\nSoll der Stand vom 3.6.2024 09:05 (2 Adressen) wiederhergestellt werden? Die "
                              "beschädigte Datei bleibt als ";
    ASSERT_TRUE(message.starts_with(asked)) << message;
    ASSERT_TRUE(message.ends_with(" erhalten.")) << message;
    const std::string kept_as = message.substr(asked.size(), message.size() - asked.size() - 10);
    const std::string prefix = address_file() + ".beschädigt-";
    // JJJJMMTT-HHMMSS
    const std::string stamp = kept_as.starts_with(prefix) ? kept_as.substr(prefix.size()) : "";
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    EXPECT_TRUE(stamp.size() == 15 && stamp[8] == '-' && std::all_of(stamp.begin(), stamp.begin() + 8, digit) &&
                std::all_of(stamp.begin() + 9, stamp.end(), digit))
        << kept_as;
    EXPECT_EQ(read_text_file(kept_as), damaged);
    EXPECT_EQ(read_addresses(), backup);
    EXPECT_EQ(notes, (std::vector<std::string>{"rows: 8 7"}));
}

// "Nein", or the main window closed over the question, ends the start as a
// damaged file always did, with nothing written.
TEST_F(StartSafetyTest, NoEndsTheStartAndWritesNothing) {
    write_addresses(damaged);
    write_backup("2024-06-03_09-05-00", backup);
    const std::set<std::string> before = entries_of(data_dir.path());
    for (const bool close_main_window : {false, true}) {
        SCOPED_TRACE(close_main_window ? "main window closed" : "Nein");
        if (close_main_window) {
            // Tk's own box, which the main window's end takes with it.
            use_real_dialogs();
            when_window_appears(".__tk__messagebox", [this] { tcl().call("destroy", "."); });
        } else {
            answer_next_message_box("no");
        }
        EXPECT_EQ(run_program_in_child(), 1);
        if (!close_main_window) {
            ASSERT_EQ(message_boxes.size(), 1u);
            EXPECT_EQ(message_boxes[0].title, "Adressdatei beschädigt");
        }
        EXPECT_EQ(child_stderr.find("destroyed"), std::string::npos) << child_stderr;
        EXPECT_EQ(read_addresses(), damaged);
        EXPECT_EQ(entries_of(data_dir.path()), before);
    }
}

// Without a backup that reads, the warning says where the file is and that
// it can be mended at the place named.
TEST_F(StartSafetyTest, WithoutABackupTheWarningSaysHowToMendTheFile) {
    write_addresses(damaged);
    write_backup("2024-06-03_09-05-00", "[kaputt");
    answer_next_message_box("ok");
    EXPECT_EQ(run_program_in_child(), 1);
    ASSERT_EQ(message_boxes.size(), 1u);
    EXPECT_EQ(message_boxes[0].title, "Unerwarteter Fehler");
    EXPECT_EQ(message_boxes[0].icon, "warning");
    EXPECT_EQ(without_path_breaks(message_boxes[0].message),
              damage_of(damaged) + "\n\nEs gibt keine frühere Sicherung, die sich lesen lässt. Du kannst die Datei " +
                  address_file() +
                  " mit einem Texteditor an der genannten Stelle korrigieren und das Programm dann neu starten."
                  "\n\nDas Programm wird beendet.");
    EXPECT_EQ(read_addresses(), damaged);
}

// The temporary files of writers killed before their rename, beside each of
// the three files, go at the start; the one of a writer still at work (here
// this test's) stays, and its write goes through.
TEST_F(StartSafetyTest, WhatCrashedWritersLeftGoesAtTheStart) {
    write_config(data_dir.path(), export_dir.path(), {"Quendal", "", "", ""});
    write_addresses(address_file_of({record_json(0, "x", "A", "Anna")}));
    write_text_file(label_file(), "alt");
    const auto beside = [](const std::string& file, const std::string& random) {
        const std::filesystem::path path(file);
        return (path.parent_path() / ("." + path.filename().string() + "." + random + ".tmp")).string();
    };
    const std::vector<std::string> abandoned = {beside(address_file(), "Ab12Cd"), beside(config_file(), "Ef34Gh"),
                                                beside(label_file(), "Ij56Kl")};
    for (const std::string& path : abandoned) write_text_file(path, "halb");
    const std::set<std::string> data_before = entries_of(data_dir.path());
    AtomicFileWriter live(label_file());
    live.write("vom laufenden Programm");
    const std::set<std::string> export_with_live = entries_of(export_dir.path());

    note_the_table_and_quit();
    EXPECT_EQ(run_program_in_child(), 0);
    EXPECT_EQ(notes, (std::vector<std::string>{"rows: 0"}));
    for (const std::string& path : abandoned) EXPECT_FALSE(path_exists(path)) << path;
    std::set<std::string> export_left = export_with_live;
    export_left.erase(std::filesystem::path(abandoned[2]).filename().string());
    EXPECT_EQ(entries_of(export_dir.path()), export_left) << "the live writer's file is gone";
    live.commit();
    EXPECT_EQ(read_text_file(label_file()), "vom laufenden Programm");
    std::set<std::string> data_left = data_before;
    data_left.erase(std::filesystem::path(abandoned[0]).filename().string());
    EXPECT_EQ(entries_of(data_dir.path()), data_left);
}

}  // namespace

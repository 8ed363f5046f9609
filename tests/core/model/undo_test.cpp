// "Rückgängig" and "Wiederholen" in the main window's model: every command
// that changes the address file taken back and made again, the file compared
// byte for byte; a step the file no longer allows refused; and an address
// file that vanished, which is no empty list.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "address_book_fixture.h"
#include "store/address_file.h"

namespace {

class UndoTest : public AddressBookTest {
protected:
    void start_with(const AddressList& records) {
        write_addresses(records);
        open();
        book->first_sort_after_start();
    }
    std::string bytes() const { return read_text_file(file()); }
    // The table as after Insert: the whole file, in file order, counted anew.
    void expect_file_shown() {
        const AddressList in_file = stored();
        EXPECT_EQ(*book->snapshot().list, in_file);
        std::vector<RecordId> ids;
        for (const AddressRecord& record : in_file) ids.push_back(id_of(record));
        EXPECT_EQ(table(), ids);
        EXPECT_FALSE(book->snapshot().sort);
        EXPECT_EQ(book->snapshot().counts, count_address_records(in_file));
    }
};

// The refusal that `step` throws; a step that goes through fails the test.
UndoRefused refusal(const std::function<void()>& step) {
    try {
        step();
    } catch (const UndoRefused& refused) {
        return refused;
    }
    ADD_FAILURE() << "the step was not refused";
    return UndoRefused("", "");
}

const AddressList three = {address(0, "x", "Carla", "Hans Müller", "2"), address(1, "", "Beta AG", "", "3"),
                           address(2, "x", "Anton", "a", "1")};

// Two addresses as an import builds them, without some of the text keys.
AddressList two_imported(const AddressList&) {
    AddressList records;
    for (const char* name : {"Emil", "Frida"}) {
        AddressRecord& record = records.emplace_back(AddressRecord::object());
        record["aktiv"] = "x";
        record["name"] = name;
    }
    return records;
}

struct Undoable {
    const char* text;  // what the menu says after "Rückgängig: "
    std::function<void(AddressBook&, JSONConnector&)> run;
};

std::vector<Undoable> undoable_commands() {
    return {
        {"Neue Adresse", [](AddressBook& book, JSONConnector&) { book.insert_record(); }},
        {"Löschen von „Hans Müller“", [](AddressBook& book, JSONConnector&) { book.delete_by_id(0); }},
        {"Löschen von „Beta AG“ in the middle", [](AddressBook& book, JSONConnector&) { book.delete_by_id(1); }},
        {"Aktiv umschalten (3 Adressen)",
         [](AddressBook& book, JSONConnector&) {
             book.toggle_active({2, 0, 1});
         }},
        {"Aktiv umschalten von „a“", [](AddressBook& book, JSONConnector&) { book.toggle_active({2}); }},
        {"Import von 2 Adressen", [](AddressBook& book, JSONConnector&) { book.import_records(two_imported); }},
        {"Bearbeiten von „Beta AG“",
         [](AddressBook& book, JSONConnector&) {
             AddressRecord record = address(1, "x", "Beta AG", "", "7");
             record["extra"] = "dropped by the dialog";  // the dialog writes the seven texts and the id
             book.save_record(record);
         }},
        {"Wiederherstellen eines früheren Stands",
         [](AddressBook& book, JSONConnector& store) {
             const std::string backup =
                 format_address_file({address(5, "x", "Alt", "alt"), address(0, "", "Carla", "c")});
             book.restore([&] { return store.restore(backup, "Sicherung"); });
         }},
    };
}

TEST_F(UndoTest, EveryCommandIsUndoneAndRedoneByteForByte) {
    for (const Undoable& command : undoable_commands()) {
        SCOPED_TRACE(command.text);
        std::filesystem::remove(file());
        AddressList start = three;
        start[1]["extra"] = "kept";  // a member the program does not know
        start_with(start);
        const std::string before = bytes();
        EXPECT_EQ(book->undo_text(), "");

        command.run(*book, *store);
        const std::string after = bytes();
        ASSERT_NE(after, before);
        const std::string text = command.text;
        EXPECT_EQ(book->undo_text(), text.substr(0, text.find(" in the")));
        EXPECT_EQ(book->redo_text(), "");

        book->undo();
        EXPECT_EQ(bytes(), before);
        expect_file_shown();
        EXPECT_EQ(book->undo_text(), "");
        EXPECT_EQ(book->redo_text(), text.substr(0, text.find(" in the")));

        book->redo();
        EXPECT_EQ(bytes(), after);
        expect_file_shown();
        book->undo();
        EXPECT_EQ(bytes(), before);
        // A fresh start reads what the undo wrote.
        open();
        EXPECT_EQ(stored(), start);
    }
}

TEST_F(UndoTest, StepsGoBackInTurnAndANewCommandDropsWhatCouldBeRedone) {
    start_with(three);
    std::vector<std::string> states{bytes()};
    book->insert_record();
    states.push_back(bytes());
    book->toggle_active({0, 3});
    states.push_back(bytes());
    book->delete_by_id(1);
    states.push_back(bytes());
    for (int i = 3; i > 0; --i) {
        book->undo();
        EXPECT_EQ(bytes(), states[static_cast<std::size_t>(i - 1)]);
    }
    book->undo();  // nothing left
    EXPECT_EQ(bytes(), states[0]);
    book->redo();
    book->redo();
    EXPECT_EQ(bytes(), states[2]);
    book->delete_by_id(2);
    EXPECT_EQ(book->redo_text(), "");
    EXPECT_EQ(book->undo_text(), "Löschen von „a“");
}

TEST_F(UndoTest, AHundredStepsAreKept) {
    start_with(three);
    const std::string first = bytes();
    for (int i = 0; i < 101; ++i) book->toggle_active({0});
    const std::string after_one = bytes();
    for (int i = 0; i < 100; ++i) book->undo();
    EXPECT_EQ(book->undo_text(), "") << "the oldest step went";
    EXPECT_NE(bytes(), first);
    book->redo();
    EXPECT_EQ(book->redo_text(), "Aktiv umschalten von „Hans Müller“");
}

// Another program (or the edit dialog on another data directory) changed the
// step's address since: nothing is written, the warning names the address,
// and the step goes with the ones before it.
TEST_F(UndoTest, AnUndoThatTheFileNoLongerAllowsIsRefusedAndDropsTheStepsBeforeIt) {
    struct Behind {
        const char* what;
        std::function<void(AddressBook&)> command;
        std::function<void(JSONConnector&)> change;
        const char* named;
    };
    const std::vector<Behind> cases = {
        {"a toggled address edited", [](AddressBook& book) { book.toggle_active({1}); },
         [](JSONConnector& other) { other.update_record(address(1, "x", "Beta AG", "", "9")); }, "„Beta AG“"},
        {"an inserted address deleted", [](AddressBook& book) { book.insert_record(); },
         [](JSONConnector& other) { other.delete_by_id(3); }, "„Name“"},
        {"a deleted address's id taken again", [](AddressBook& book) { book.delete_by_id(2); },
         [](JSONConnector& other) {
             AddressRecord record = address(0, "x", "Neu", "neu");
             other.create_new(record);
         },
         "„a“"},
    };
    for (const Behind& behind : cases) {
        SCOPED_TRACE(behind.what);
        std::filesystem::remove(file());
        start_with(three);
        book->insert_record();
        book->delete_by_id(3);
        behind.command(*book);
        JSONConnector other(*config);
        behind.change(other);
        const std::string changed = bytes();
        const UndoRefused refused = refusal([&] { book->undo(); });
        EXPECT_EQ(refused.title(), "Rückgängig nicht möglich");
        EXPECT_NE(std::string(refused.what()).find(std::string("Die Adresse ") + behind.named), std::string::npos)
            << refused.what();
        EXPECT_EQ(bytes(), changed);
        EXPECT_EQ(book->undo_text(), "") << "the steps before it went too";
    }
}

TEST_F(UndoTest, ARedoThatTheFileNoLongerAllowsIsRefused) {
    start_with(three);
    book->toggle_active({0});
    book->undo();
    JSONConnector(*config).delete_by_id(0);
    const std::string changed = bytes();
    const UndoRefused refused = refusal([&] { book->redo(); });
    EXPECT_EQ(refused.title(), "Wiederholen nicht möglich");
    EXPECT_NE(std::string(refused.what()).find("„Hans Müller“"), std::string::npos) << refused.what();
    EXPECT_EQ(bytes(), changed);
    EXPECT_EQ(book->redo_text(), "");
}

// Another program's change to other addresses stays when a step is undone.
TEST_F(UndoTest, AnUndoKeepsWhatAnotherProgramChangedElsewhere) {
    start_with(three);
    book->delete_by_id(1);
    JSONConnector(*config).update_record(address(2, "x", "Anton", "anders"));
    book->undo();
    const AddressList in_file = stored();
    ASSERT_EQ(in_file.size(), 3u);
    EXPECT_EQ(in_file[1], three[1]) << "back at its place";
    EXPECT_EQ(text_of(in_file[2], "name"), "anders");
    expect_file_shown();
}

// ------------------------------------------------------------ the file gone

struct Asked {
    std::string file;
    std::size_t addresses = 0;
    int times = 0;
};

class GoneFileTest : public UndoTest {
protected:
    void answer(bool yes) {
        book->set_gone_file_question([this, yes](const std::string& gone, std::size_t addresses) {
            asked = {gone, addresses, asked.times + 1};
            return yes;
        });
    }
    Asked asked;
};

std::vector<Undoable> commands_on_a_gone_file() {
    std::vector<Undoable> commands = undoable_commands();
    commands.push_back({"an undo", [](AddressBook& book, JSONConnector&) { book.undo(); }});
    return commands;
}

TEST_F(GoneFileTest, NoWritesNothingAndKeepsTheWindowYesWritesItsListWithTheCommand) {
    for (const bool yes : {false, true}) {
        for (const Undoable& command : commands_on_a_gone_file()) {
            SCOPED_TRACE(std::string(command.text) + (yes ? ", yes" : ", no"));
            std::filesystem::remove(file());
            start_with(three);
            book->toggle_active({1});  // for the undo
            const Shown before = shown();
            std::filesystem::remove(file());
            answer(yes);
            asked = {};

            command.run(*book, *store);

            EXPECT_EQ(asked.times, 1);
            EXPECT_EQ(asked.file, file());
            EXPECT_EQ(asked.addresses, 3u);
            if (!yes) {
                EXPECT_FALSE(path_exists(file()));
                EXPECT_EQ(shown(), before);
                continue;
            }
            // As the same command on the file the window showed.
            const AddressList written = stored();
            EXPECT_EQ(*book->snapshot().list, written);
            std::filesystem::remove(file());
            start_with(three);
            book->toggle_active({1});
            command.run(*book, *store);
            EXPECT_EQ(written, stored());
        }
    }
}

// Only the data directory is made again, never the folders above it: those
// are the usual missing folder, and the window keeps its addresses.
TEST_F(GoneFileTest, TheDataDirectoryIsMadeAgainOnlyWhereItsParentIsThere) {
    const std::string parent = data.file("stick");
    const std::string directory = parent + "/adressen";
    const std::string on_stick = directory + "/" + address_file_name;
    config->set("json", "path", directory);
    std::filesystem::create_directories(directory);
    write_text_file(on_stick, format_address_file(three));
    open();
    book->populate_table();
    std::filesystem::remove_all(directory);
    answer(true);
    book->delete_by_id(0);
    ASSERT_TRUE(path_exists(on_stick));
    EXPECT_EQ(parse_address_file(read_text_file(on_stick), on_stick).size(), 2u);

    std::filesystem::remove_all(parent);
    const Shown before = shown();
    EXPECT_THROW(book->delete_by_id(1), FileError);
    EXPECT_FALSE(path_exists(parent));
    EXPECT_EQ(shown(), before);
    // Once the stick is back, the next command asks again.
    std::filesystem::create_directories(directory);
    asked = {};
    book->insert_record();
    EXPECT_EQ(asked.times, 1);
    EXPECT_EQ(parse_address_file(read_text_file(on_stick), on_stick).size(), 3u);
}

// A file that never was there is created as always; one that another
// program emptied is that program's change.
TEST_F(GoneFileTest, ANewFileAndAnEmptiedOneAskNothing) {
    answer(false);
    book->populate_table();
    book->insert_record();
    EXPECT_EQ(stored().size(), 1u);
    write_text_file(file(), "[]");
    book->insert_record();
    EXPECT_EQ(stored().size(), 1u);
    // Read as gone, it is no longer a file that held addresses.
    std::filesystem::remove(file());
    book->populate_table();
    book->insert_record();
    EXPECT_EQ(asked.times, 0);
    EXPECT_EQ(stored().size(), 1u);
}

}  // namespace

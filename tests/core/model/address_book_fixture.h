#pragma once
// The main window's model over an address file in a temporary data
// directory, on a disk that fails on demand, and what its snapshot shows,
// compared as a value.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "faulty_disk.h"
#include "model/address_book.h"
#include "settings/config.h"
#include "store/connector.h"
#include "store/model.h"
#include "test_files.h"

// One address as the file holds it: the seven texts, then the id.
inline AddressRecord address(RecordId id, const std::string& aktiv, const std::string& firma, const std::string& name,
                             const std::string& anzahl = "1", const std::string& strasse = "S") {
    return {{"aktiv", aktiv}, {"firma", firma}, {"name", name},     {"strasse", strasse},
            {"plzort", "P"},  {"email", "E"},   {"anzahl", anzahl}, {"record_id", id}};
}

// What a snapshot shows: every record of the list, the table's rows by id
// (all, and those that show), the status text, the sort and the view.
struct Shown {
    AddressList list;
    std::vector<RecordId> table;
    std::vector<RecordId> rows;
    std::string status;
    std::optional<TableSort> sort;
    bool only_active = false;
    bool operator==(const Shown&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Shown& shown) {
        out << shown.list.size() << " records; table:";
        for (const RecordId id : shown.table) out << " " << id;
        out << "; rows:";
        for (const RecordId id : shown.rows) out << " " << id;
        out << "; " << shown.status << (shown.sort ? "; sorted" : "") << (shown.only_active ? "; active only" : "");
        return out;
    }
};

inline std::vector<RecordId> ids_at(const AddressSnapshot& snapshot, const RecordPlaces& places) {
    std::vector<RecordId> ids;
    for (const std::uint32_t place : places) ids.push_back(id_of(snapshot.at(place)));
    return ids;
}

inline Shown shown_by(const AddressSnapshot& snapshot) {
    return {*snapshot.list,
            ids_at(snapshot, snapshot.order),
            ids_at(snapshot, snapshot.shown),
            snapshot.counts.status_text(),
            snapshot.sort,
            snapshot.view.only_active};
}

class AddressBookTest : public ::testing::Test {
protected:
    void SetUp() override {
        config = std::make_unique<Config>();
        config->set("json", "path", data.path());
        open();
    }

    // A fresh store and model, as a new start makes them.
    void open() {
        book.reset();
        model.reset();
        store.reset();
        disk = std::make_unique<FaultyDisk>();
        store = std::make_unique<JSONConnector>(*config, *disk);
        model = std::make_unique<Model>(*store);
        book = std::make_unique<AddressBook>(*model);
    }

    std::string file() const { return data.file(address_file_name); }
    void write_addresses(const AddressList& records) { write_text_file(file(), format_address_file(records)); }
    AddressList stored() { return parse_address_file(read_text_file(file()), file()); }
    Shown shown() const { return shown_by(book->snapshot()); }
    std::vector<RecordId> table() const { return ids_at(book->snapshot(), book->snapshot().order); }
    std::vector<RecordId> rows() const { return ids_at(book->snapshot(), book->snapshot().shown); }
    std::string status() const { return book->snapshot().counts.status_text(); }

    TempDir home;
    ScopedHome scoped_home{home.path()};
    TempDir data;
    std::unique_ptr<Config> config;
    std::unique_ptr<FaultyDisk> disk;
    std::unique_ptr<JSONConnector> store;
    std::unique_ptr<Model> model;
    std::unique_ptr<AddressBook> book;
};

using Ids = std::vector<RecordId>;

// A command as the failure tests give it: the state it starts from (the file
// and what the window did before), and the command itself.
struct BookCommand {
    const char* what;
    AddressList file;
    std::function<void(AddressBook&)> before;
    // Changes the file after `before`, as another program would, so that the
    // command must read it anew.
    std::optional<AddressList> file_changed;
    std::function<void(AddressBook&)> run;
    // The file removed after `before`, as a pulled stick removes it.
    bool file_removed = false;
    friend std::ostream& operator<<(std::ostream& out, const BookCommand& command) { return out << command.what; }
};

inline std::vector<BookCommand> book_commands() {
    const AddressList three = {address(0, "x", "Carla", "c", "2", "Berg"),
                               address(1, "x", "Anton", "a", "3", "Chaussee"),
                               address(2, "", "Berta", "b", "1", "Allee")};
    AddressList changed = three;
    changed[0]["aktiv"] = "";
    changed[1]["anzahl"] = "5";
    changed.push_back(address(3, "x", "Dora", "d", "4", "Buchweg"));
    AddressList changed_but_the_saved = changed;
    changed_but_the_saved[0] = address(0, "x", "Carla", "neu", "2", "Berg");
    const auto first_display = [](AddressBook& book) { book.first_sort_after_start(); };
    const auto filtered = [](AddressBook& book) {
        book.first_sort_after_start();
        book.set_filter(true);
    };
    // Built member by member: a whole record given as a temporary would be
    // destroyed, which allocates, where the memory tests make that fail.
    const auto imported = [](const AddressList&) {
        AddressList records;
        for (const char* name : {"Emil", "Frida"}) {
            AddressRecord& record = records.emplace_back(AddressRecord::object());
            record["aktiv"] = "x";
            record["name"] = name;
            record["anzahl"] = "2";
        }
        return records;
    };
    return {
        {"the first display", three, {}, std::nullopt, first_display},
        {"a reload of a changed file", three, first_display, changed, [](AddressBook& book) { book.populate_table(); }},
        {"the filter on", three, first_display, changed, [](AddressBook& book) { book.set_filter(true); }},
        {"a sort", three, filtered, changed, [](AddressBook& book) { book.click_on_header("strasse"); }},
        {"a search", three, filtered, std::nullopt, [](AddressBook& book) { book.set_search("ra"); }},
        {"insert after the sorted start", three, first_display, std::nullopt,
         [](AddressBook& book) { book.insert_record(); }},
        {"insert under the filter", three, filtered, std::nullopt, [](AddressBook& book) { book.insert_record(); }},
        {"delete", three, first_display, std::nullopt, [](AddressBook& book) { book.delete_by_id(1); }},
        {"delete under the filter", three, filtered, std::nullopt, [](AddressBook& book) { book.delete_by_id(0); }},
        {"toggle of several", three, filtered, std::nullopt,
         [](AddressBook& book) {
             book.toggle_active({0, 1, 2});
         }},
        {"an import", three, first_display, std::nullopt,
         [imported](AddressBook& book) { book.import_records(imported); }},
        {"insert into a file changed meanwhile", three, first_display, changed,
         [](AddressBook& book) { book.insert_record(); }},
        {"toggle in a file changed meanwhile", three, first_display, changed,
         [](AddressBook& book) { book.toggle_active({1}); }},
        {"an edit's save", three, first_display, std::nullopt,
         // Made beforehand: a temporary record's destruction allocates.
         [saved = address(1, "", "Anton", "neu", "3", "Chaussee")](AddressBook& book) { book.save_record(saved); }},
        {"the undo of a delete", three,
         [](AddressBook& book) {
             book.first_sort_after_start();
             book.delete_by_id(1);
         },
         std::nullopt, [](AddressBook& book) { book.undo(); }},
        {"the undo of a toggle under the filter", three,
         [](AddressBook& book) {
             book.first_sort_after_start();
             book.set_filter(true);
             book.toggle_active({0, 2});
         },
         std::nullopt, [](AddressBook& book) { book.undo(); }},
        {"the undo of an import", three,
         [imported](AddressBook& book) {
             book.first_sort_after_start();
             book.import_records(imported);
         },
         std::nullopt, [](AddressBook& book) { book.undo(); }},
        {"the undo of an edit's save in a file changed meanwhile", three,
         [](AddressBook& book) {
             book.first_sort_after_start();
             book.save_record(address(0, "x", "Carla", "neu", "2", "Berg"));
         },
         changed_but_the_saved, [](AddressBook& book) { book.undo(); }},
        {"the redo of an insert", three,
         [](AddressBook& book) {
             book.first_sort_after_start();
             book.insert_record();
             book.undo();
         },
         std::nullopt, [](AddressBook& book) { book.redo(); }},
        {"a delete in a file gone, written again", three,
         [](AddressBook& book) {
             book.first_sort_after_start();
             book.set_gone_file_question([](const std::string&, std::size_t) { return true; });
         },
         std::nullopt, [](AddressBook& book) { book.delete_by_id(1); }, true},
    };
}

// Runs each command once from its state, with nothing failing, and then
// again and again with `fail` arming a failure for the n-th time (n = 0, 1,
// ...), until a run meets no failure (`failed` says). A run that throws
// must leave the snapshot and the file as they were before it; one that
// returns must leave them as the command without failures did.
class AddressBookFailureTest : public AddressBookTest {
protected:
    struct Outcome {
        Shown shown;
        std::string file;
    };
    Outcome outcome() { return {shown(), path_exists(file()) ? read_text_file(file()) : "(none)"}; }

    void start_from(const BookCommand& command) {
        std::filesystem::remove(file());
        write_addresses(command.file);
        open();
        if (command.before) command.before(*book);
        if (command.file_changed) write_addresses(*command.file_changed);
        if (command.file_removed) std::filesystem::remove(file());
    }

    // `run` runs the command with the n-th failure armed; it returns whether
    // it threw, and `failed` whether any failure struck.
    void fail_in_turn(const BookCommand& command, const std::function<bool(long n)>& run_failing,
                      const std::function<bool()>& failed, long most = 20000) {
        start_from(command);
        command.run(*book);
        const Outcome expected = outcome();
        bool done = false;
        long threw = 0;
        for (long n = 0; n < most && !done; ++n) {
            SCOPED_TRACE("failure " + std::to_string(n));
            start_from(command);
            const Outcome before = outcome();
            const AddressList* const list = book->snapshot().list.get();
            if (run_failing(n)) {
                ++threw;
                ASSERT_EQ(outcome().shown, before.shown);
                ASSERT_EQ(book->snapshot().list.get(), list);
                if (!command.file_changed) {
                    ASSERT_EQ(outcome().file, before.file);
                }
                continue;
            }
            done = !failed();
            ASSERT_EQ(outcome().shown, expected.shown);
            ASSERT_EQ(outcome().file, expected.file);
        }
        EXPECT_TRUE(done) << "still failing after " << most << " runs";
        runs_that_threw = threw;
    }
    long runs_that_threw = 0;
};

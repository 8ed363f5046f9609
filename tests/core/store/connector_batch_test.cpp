// Several records changed or added in one rewrite of the address file: the
// same result as the single-record operations one after the other, and on
// any failure the file as it was.

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "faulty_disk.h"
#include "settings/config.h"
#include "store/connector.h"
#include "store/model.h"
#include "system/atomic_file.h"
#include "test_files.h"

namespace {

// Runs the store's batch calls on a real file in a temporary directory and judges them by what the
// file holds afterwards. What is expected comes mostly from the single-record calls, run on the
// same starting text by another store. The other tests give the store bad records, a damaged file
// or a disk that fails at a chosen step, and compare the file with its starting text. The fixture
// points the configuration at the directory, so a store is built only after SetUp has run.
AddressRecord address(RecordId id, const std::string& name) {
    return {{"record_id", id}, {"aktiv", "x"},  {"firma", "F"}, {"name", name},
            {"strasse", "S"},  {"plzort", "P"}, {"email", "E"}, {"anzahl", "1"}};
}

// The id is taken out because the store gives new records their ids itself.
AddressRecord new_address(const std::string& name) {
    AddressRecord record = address(0, name);
    record.erase("record_id");
    return record;
}

// A settings file under a private HOME whose data directory is `data`.
class BatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        config = std::make_unique<Config>();
        config->set("json", "path", data.path());
    }
    std::string file() const { return data.file(address_file_name); }

    // The file after `run` on a store of its own, starting from `text`.
    std::string after(const std::string& text, const std::function<void(JSONConnector&)>& run) {
        // The text is written before the store exists, and each run has a store of its own, so no
        // list kept from an earlier run can influence the result.
        write_text_file(file(), text);
        JSONConnector store(*config);
        run(store);
        return read_text_file(file());
    }
    // The list after `run`: records the file holds without some text keys
    // get them at the next rewrite, which one by one comes sooner.
    AddressList list_after(const std::string& text, const std::function<void(JSONConnector&)>& run) {
        after(text, run);
        // A second store reads the file from disk, so the result is what was really written and
        // not what the first store remembers.
        return JSONConnector(*config).get_all();
    }

    // The order of these members matters: scoped_home needs the path of home, and is in place
    // before SetUp creates the Config. They are destroyed in reverse, so both directories outlast
    // the configuration.
    TempDir home;
    ScopedHome scoped_home{home.path()};
    TempDir data;
    std::unique_ptr<Config> config;
};

// The ids are neither sorted nor without gaps, so an id cannot be mistaken for a position. The
// last record has no name, and the text is not laid out as the store writes it, so even a rewrite
// that changes no record shows.
const std::string three = R"([{"record_id": 0, "name": "a"}, {"record_id": 4, "name": "b"}, {"record_id": 2}])";

}  // namespace

TEST_F(BatchTest, UpdateRecordsIsUpdateRecordForEachInOneRewrite) {
    struct Case {
        const char* what;
        std::string text;
        AddressList records;
    };
    const std::vector<Case> cases = {
        {"none", three, {}},
        {"one", three, {address(4, "neu")}},
        {"first and last", three, {address(2, "zwei"), address(0, "null")}},
        {"every record", three, {address(0, "x"), address(4, "y"), address(2, "z")}},
        {"an id not in the file", three, {address(9, "niemand"), address(0, "null")}},
        {"the same id twice: the later wins", three, {address(4, "erst"), address(4, "dann")}},
        {"no file", "", {address(0, "a")}},
        {"escapes and Unicode", three, {address(0, "\"Zü\\rich\"\n\t\u00e9\U0001F600")}},
    };
    for (const Case& c : cases) {
        const std::string one_by_one = after(c.text, [&](JSONConnector& store) {
            for (const AddressRecord& record : c.records) store.update_record(record);
            // No record has the id -1, so nothing is deleted. Without this call the expected text
            // would still be the one-line original.
            if (c.records.empty()) store.delete_by_id(-1);  // the rewrite an empty batch makes too
        });
        // The bytes are compared, so layout and key order must agree too, not only the records.
        EXPECT_EQ(after(c.text, [&](JSONConnector& store) { store.update_records(c.records); }), one_by_one) << c.what;
    }
}

TEST_F(BatchTest, CreateRecordsAppendsAsCreateNewWouldOneAfterTheOther) {
    struct Case {
        const char* what;
        std::string text;
        AddressList records;
    };
    AddressRecord with_id = new_address("mit id");
    with_id["record_id"] = 77;
    const std::vector<Case> cases = {
        {"one", three, {new_address("neu")}},
        {"several", three, {new_address("a"), new_address("b"), new_address("c")}},
        {"into no file", "", {new_address("a"), new_address("b")}},
        {"into an empty list", "[]", {new_address("a"), new_address("b")}},
        {"an id brought along is replaced", three, {with_id, new_address("b")}},
        {"other keys and order", three, {{{"name", "n"}, {"telefon", "1"}}, {{"firma", "f"}}}},
    };
    for (const Case& c : cases) {
        AddressList expected;
        const AddressList one_by_one = list_after(c.text, [&](JSONConnector& store) {
            // A copy, since create_new puts the new id into the record it is given. It is stored
            // in expected only after the call and so carries that id, as the records returned by
            // create_records must.
            for (AddressRecord record : c.records) {
                store.create_new(record);
                expected.push_back(record);
            }
        });
        AddressList returned;
        EXPECT_EQ(list_after(c.text, [&](JSONConnector& store) { returned = store.create_records(c.records); }),
                  one_by_one)
            << c.what;
        EXPECT_EQ(returned, expected) << c.what;
    }
}

TEST_F(BatchTest, CreateRecordsWithNoRecordsWritesNothing) {
    JSONConnector store(*config);
    EXPECT_TRUE(store.create_records({}).empty());
    // An empty batch does not even create the file. Below, the unchanged text shows that an
    // existing one is not laid out anew either, unlike with an empty update_records.
    EXPECT_FALSE(path_exists(file()));
    write_text_file(file(), three);
    EXPECT_TRUE(store.create_records({}).empty());
    EXPECT_EQ(read_text_file(file()), three);
}

TEST_F(BatchTest, ARecordTheFileCouldNotHoldChangesNothing) {
    JSONConnector store(*config);
    write_text_file(file(), three);
    // The valid record stands first each time, so a store that checked and applied records one by
    // one would already have changed something. The bad ones lack an id, or hold a number where a
    // text belongs.
    EXPECT_THROW(store.update_records({address(0, "gut"), {{"name", "ohne id"}}}), std::invalid_argument);
    EXPECT_THROW(store.update_records({address(0, "gut"), {{"record_id", 4}, {"anzahl", 3}}}), std::invalid_argument);
    EXPECT_THROW(store.create_records({new_address("gut"), {{"name", 5}}}), std::invalid_argument);
    EXPECT_EQ(read_text_file(file()), three);
}

TEST_F(BatchTest, ADamagedFileIsNotWrittenOver) {
    JSONConnector store(*config);
    // Two records share the id 0, so an update could not tell which of them is meant.
    const std::string damaged = R"([{"record_id": 0}, {"record_id": 0}])";
    write_text_file(file(), damaged);
    EXPECT_THROW(store.update_records({address(0, "neu")}), AddressFileError);
    EXPECT_THROW(store.create_records({new_address("neu")}), AddressFileError);
    EXPECT_EQ(read_text_file(file()), damaged);
}

// Every step of the one write fails in turn: the error reaches the caller
// and the file is as it was, with nothing beside it.
TEST_F(BatchTest, AFailedWriteLeavesTheFileAsItWas) {
    using Operation = FaultyDisk::Operation;
    const std::vector<std::pair<const char*, std::function<void(JSONConnector&)>>> writes = {
        {"update_records",
         [](JSONConnector& store) {
             store.update_records({address(0, "x"), address(2, "y")});
         }},
        {"create_records",
         [](JSONConnector& store) {
             store.create_records({new_address("x"), new_address("y")});
         }},
    };
    // Four steps with two calls each make eight runs: creating the temporary file, writing it,
    // flushing it to disk and renaming it over the old one.
    for (const auto& [operation, error] : {std::pair{Operation::mkostemps, EACCES}, std::pair{Operation::write, ENOSPC},
                                           std::pair{Operation::fsync, EIO}, std::pair{Operation::rename, EIO}}) {
        for (const auto& [what, write] : writes) {
            // The starting file is written without the faulty disk, so the failure set up below
            // can only meet the store's own write.
            write_text_file(file(), three);
            FaultyDisk disk;
            disk.fail(operation, error);
            JSONConnector store(*config, disk);
            EXPECT_THROW(write(store), FileError) << what;
            // Shows that the chosen step was reached and failed once; otherwise the exception
            // could have had another cause.
            EXPECT_EQ(disk.failures(), 1) << what;
            EXPECT_EQ(read_text_file(file()), three) << what;
            // The address file must be alone in the directory, so a temporary file already created
            // has to be removed again when a later step fails.
            EXPECT_EQ(entries_of(data.path()), std::set<std::string>{address_file_name}) << what;
        }
    }
}

TEST_F(BatchTest, TheModelForwardsBoth) {
    JSONConnector store(*config);
    Model model(store);
    const AddressList added = model.create_records({new_address("a"), new_address("b")}, nullptr);
    ASSERT_EQ(added.size(), 2u);
    // In an empty store the ids start at 0, so the second record gets 1.
    EXPECT_EQ(id_of(added[1]), 1);
    // The updates come in reverse order, yet the list below keeps the order of the file: records
    // are matched by id, not by their place in the batch.
    model.update_records({address(1, "B"), address(0, "A")}, nullptr);
    EXPECT_EQ(store.get_all(), (AddressList{address(0, "A"), address(1, "B")}));
}

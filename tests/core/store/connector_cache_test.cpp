// The store keeps the list it read or wrote last: while the file's bytes
// stay the same it hands out the same list, any other bytes are read anew,
// and a change written over a file laid out as the store writes it gives
// the same bytes as a rewrite of the whole list.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "faulty_disk.h"
#include "settings/config.h"
#include "store/connector.h"
#include "store/model.h"
#include "system/atomic_file.h"
#include "test_files.h"

namespace {

AddressRecord address(RecordId id, const std::string& name) {
    return {{"record_id", id}, {"aktiv", "x"},  {"firma", "F"}, {"name", name},
            {"strasse", "S"},  {"plzort", "P"}, {"email", "E"}, {"anzahl", "1"}};
}

AddressList addresses(int count) {
    AddressList records;
    for (int i = 0; i < count; ++i) records.push_back(address(i, "Name " + std::to_string(i)));
    return records;
}

class CacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        config = std::make_unique<Config>();
        config->set("json", "path", data.path());
    }
    std::string file() const { return data.file(address_file_name); }

    TempDir home;
    ScopedHome scoped_home{home.path()};
    TempDir data;
    std::unique_ptr<Config> config;
};

}  // namespace

TEST_F(CacheTest, TheSameListWhileTheBytesStayTheSame) {
    JSONConnector store(*config);
    const std::shared_ptr<const AddressList> none = store.get_all_shared();
    EXPECT_TRUE(none->empty());
    EXPECT_EQ(store.get_all_shared(), none) << "no file, twice";

    write_text_file(file(), format_address_file(addresses(3)));
    const std::shared_ptr<const AddressList> read = store.get_all_shared();
    EXPECT_NE(read, none);
    EXPECT_EQ(*read, addresses(3));
    EXPECT_EQ(store.get_all_shared(), read);
    EXPECT_EQ(store.get_all(), *read);

    // Written by the store: the new list at once, and kept.
    store.update_records({address(1, "neu")});
    const std::shared_ptr<const AddressList> written = store.get_all_shared();
    EXPECT_NE(written, read);
    EXPECT_EQ(text_of((*written)[1], "name"), "neu");
    EXPECT_EQ(store.get_all_shared(), written);
    EXPECT_EQ(*written, JSONConnector(*config).get_all()) << "as reading the file gives it";
    EXPECT_EQ(text_of((*read)[1], "name"), "Name 1") << "a list handed out never changes";

    // The same bytes written again by another program: still the same list.
    write_text_file(file(), read_text_file(file()));
    EXPECT_EQ(store.get_all_shared(), written);
}

TEST_F(CacheTest, AChangeWithinTheSameSecondAndOfTheSameSizeIsSeen) {
    JSONConnector store(*config);
    write_text_file(file(), format_address_file({address(0, "Anne")}));
    struct stat before {};
    ASSERT_EQ(::stat(file().c_str(), &before), 0);
    EXPECT_EQ(text_of(store.get_all_shared()->front(), "name"), "Anne");

    write_text_file(file(), format_address_file({address(0, "Bert")}));
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file().c_str(), times, 0), 0);
    struct stat after {};
    ASSERT_EQ(::stat(file().c_str(), &after), 0);
    ASSERT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(text_of(store.get_all_shared()->front(), "name"), "Bert");
    EXPECT_EQ(text_of(*store.get_by_id(0), "name"), "Bert");
}

TEST_F(CacheTest, ADamagedFileIsAnErrorEachTimeAndNeverWritten) {
    JSONConnector store(*config);
    write_text_file(file(), format_address_file(addresses(2)));
    store.get_all_shared();
    const std::string damaged = R"([{"record_id": 0}, {"record_id": 0}])";
    write_text_file(file(), damaged);
    EXPECT_THROW(store.get_all_shared(), AddressFileError);
    EXPECT_THROW(store.get_all_shared(), AddressFileError);
    EXPECT_THROW(store.update_records({address(0, "x")}), AddressFileError);
    EXPECT_EQ(read_text_file(file()), damaged);
    write_text_file(file(), format_address_file(addresses(1)));
    EXPECT_EQ(*store.get_all_shared(), addresses(1));
}

// Each change twice from the same bytes: by a store that wrote them itself,
// and so copies the unchanged records from them, and by a fresh store that
// writes every record anew.
TEST_F(CacheTest, AChangeCopiedIntoTheOldTextIsTheWholeRewrite) {
    struct Case {
        const char* what;
        std::function<void(JSONConnector&)> change;
    };
    AddressRecord fancy = address(4, "\"Zü\\rich\"\n\t\x01 \u00e9\U0001F600");
    fancy["extra"] = {{"liste", {1, -2.5, true, nullptr}}, {"leer", AddressRecord::object()}};
    const std::vector<Case> cases = {
        {"the first updated", [](JSONConnector& s) { s.update_records({address(0, "erster")}); }},
        {"one in the middle updated", [](JSONConnector& s) { s.update_record(address(5, "mitte")); }},
        {"the last updated", [](JSONConnector& s) { s.update_records({address(9, "letzter")}); }},
        {"several updated",
         [](JSONConnector& s) {
             s.update_records({address(7, "a"), address(2, "b")});
         }},
        {"escapes, Unicode and more", [&](JSONConnector& s) { s.update_records({fancy}); }},
        {"the first deleted", [](JSONConnector& s) { s.delete_by_id(0); }},
        {"the last deleted", [](JSONConnector& s) { s.delete_by_id(9); }},
        {"nothing deleted", [](JSONConnector& s) { s.delete_by_id(42); }},
        {"appended",
         [](JSONConnector& s) {
             s.create_records({{{"name", "neu"}, {"firma", "ä\\"}}, {{"name", "zwei"}}});
         }},
        {"without text keys",
         [](JSONConnector& s) {
             s.update_records({{{"record_id", 3}, {"name", "kurz"}}});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(file());
        JSONConnector writer(*config);
        writer.create_records(addresses(10));
        writer.update_records({fancy});  // unchanged records in the file hold escapes too
        const std::string start = read_text_file(file());

        c.change(writer);
        const std::string copied = read_text_file(file());
        write_text_file(file(), start);
        JSONConnector fresh(*config);
        c.change(fresh);
        EXPECT_EQ(copied, read_text_file(file()));
        EXPECT_EQ(*writer.get_all_shared(), JSONConnector(*config).get_all()) << "the kept list is the file's";

        // A second change on the copied text.
        write_text_file(file(), copied);
        writer.update_records({address(1, "danach")});
        const std::string second = read_text_file(file());
        write_text_file(file(), copied);
        JSONConnector(*config).update_records({address(1, "danach")});
        EXPECT_EQ(second, read_text_file(file()));
    }
}

// A list lent to a change gives its records to the new list only when no
// one else holds it; the file is the same either way.
TEST_F(CacheTest, ALentListGivesItsRecordsOnlyWhenNoOneElseHoldsIt) {
    struct Case {
        const char* what;
        bool held_elsewhere;
        bool file_changed_meanwhile;
        bool records_taken;
    };
    const Case cases[] = {
        {"lent alone", false, false, true},
        {"held elsewhere too", true, false, false},
        {"the file changed by another program", false, true, false},
    };
    const AddressList change = {address(3, "neu"), address(7, "auch neu")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_text_file(file(), format_address_file(addresses(10)));
        JSONConnector store(*config);
        std::shared_ptr<const AddressList> lent = store.get_all_shared();
        const AddressList before = *lent;
        const AddressList* const lent_list = lent.get();
        std::shared_ptr<const AddressList> elsewhere;
        if (c.held_elsewhere) elsewhere = lent;
        if (c.file_changed_meanwhile) write_text_file(file(), format_address_file(addresses(12)));
        const std::string start = read_text_file(file());

        Model(store).update_records(change, &lent);

        if (c.records_taken) {
            EXPECT_EQ(lent, nullptr);
        } else {
            EXPECT_EQ(lent.get(), lent_list);
            EXPECT_EQ(*lent, before);
        }
        const std::string changed = read_text_file(file());
        EXPECT_EQ(*store.last_list(), JSONConnector(*config).get_all());
        write_text_file(file(), start);
        JSONConnector(*config).update_records(change);
        EXPECT_EQ(changed, read_text_file(file())) << "the same bytes as a fresh store's";
    }
}

// Whichever step of the write fails, the lent list comes back as the very
// list it was, with every record, and stays the store's list.
// Over a file the store read, or one it wrote itself and copies from.
TEST_F(CacheTest, AFailedChangeGivesTheLentListBackWhole) {
    using Operation = FaultyDisk::Operation;
    for (const bool written_by_store : {false, true}) {
        for (const Operation operation :
             {Operation::mkostemps, Operation::write, Operation::fsync, Operation::rename}) {
            SCOPED_TRACE(std::string(written_by_store ? "written by the store, " : "read by the store, ") +
                         std::to_string(static_cast<int>(operation)));
            std::filesystem::remove(file());
            FaultyDisk disk;
            JSONConnector store(*config, disk);
            if (written_by_store)
                store.create_records(addresses(10));
            else
                write_text_file(file(), format_address_file(addresses(10)));
            const std::string start = read_text_file(file());
            std::shared_ptr<const AddressList> lent = store.get_all_shared();
            const AddressList before = *lent;
            const AddressList* const lent_list = lent.get();
            disk.fail(operation, EIO);

            EXPECT_THROW(Model(store).update_records({address(0, "neu"), address(9, "neu")}, &lent), FileError);

            ASSERT_EQ(lent.get(), lent_list);
            EXPECT_EQ(*lent, before);
            EXPECT_EQ(store.last_list(), lent);
            EXPECT_EQ(read_text_file(file()), start);
            // The list given back serves the next change.
            Model(store).update_records({address(5, "danach")}, &lent);
            AddressList expected = before;
            expected[5] = address(5, "danach");
            EXPECT_EQ(*store.last_list(), expected);
            EXPECT_EQ(JSONConnector(*config).get_all(), expected);
        }
    }
}

// A store that wrote the file itself copies the unchanged records from the
// file as it reads it, and only its hash at the end tells whether it was the
// file written. Changed by another program since, it is read anew and the
// change is made to what that program wrote, as a fresh store makes it; a
// lent list then keeps its records.
TEST_F(CacheTest, AChangeOverAFileChangedSinceTheStoreWroteItKeepsTheOtherChange) {
    struct Other {
        const char* what;
        std::function<std::optional<std::string>(std::string written)> write;
        bool same_file;
    };
    const std::vector<Other> others = {
        {"the same bytes again", [](std::string written) { return written; }, true},
        {"a name changed, the size kept",
         [](std::string written) {
             written[written.find("Name 5")] = 'G';
             return written;
         },
         false},
        {"records added after the same ones", [](const std::string&) { return format_address_file(addresses(12)); },
         false},
        {"records taken away at the end", [](const std::string&) { return format_address_file(addresses(5)); }, false},
        {"laid out otherwise", [](const std::string&) { return AddressRecord(addresses(10)).dump(); }, false},
    };
    struct Change {
        const char* what;
        std::function<void(JSONConnector&, std::shared_ptr<const AddressList>*)> make;
    };
    const std::vector<Change> changes = {
        {"update", [](JSONConnector& s, auto* lent) { Model(s).update_records({address(3, "neu")}, lent); }},
        {"delete", [](JSONConnector& s, auto* lent) { Model(s).delete_by_id(7, lent); }},
        {"insert",
         [](JSONConnector& s, auto* lent) {
             AddressRecord record{{"name", "neu"}};
             Model(s).create_new(record, lent);
         }},
    };
    for (const Other& other : others) {
        for (const Change& change : changes) {
            SCOPED_TRACE(std::string(other.what) + ", " + change.what);
            std::filesystem::remove(file());
            FaultyDisk disk;
            JSONConnector writer(*config, disk);
            writer.create_records(addresses(10));
            std::shared_ptr<const AddressList> lent = writer.get_all_shared();
            const AddressList before = *lent;
            const AddressList* const lent_list = lent.get();
            const std::optional<std::string> start = other.write(read_text_file(file()));
            if (start)
                write_text_file(file(), *start);
            else
                std::filesystem::remove(file());
            // The same file is read once through: its bytes, then its end;
            // read again, as a changed one is, it would fail.
            if (other.same_file) disk.fail(FaultyDisk::Operation::read, EIO, FaultyDisk::path_is(file()), 3);

            change.make(writer, &lent);

            if (other.same_file) {
                EXPECT_EQ(lent, nullptr) << "the records went into the new list";
            } else {
                ASSERT_EQ(lent.get(), lent_list);
                EXPECT_EQ(*lent, before);
            }
            const std::string changed = read_text_file(file());
            EXPECT_EQ(*writer.last_list(), JSONConnector(*config).get_all()) << "the kept list is the file's";
            if (start)
                write_text_file(file(), *start);
            else
                std::filesystem::remove(file());
            JSONConnector fresh(*config);
            change.make(fresh, nullptr);
            EXPECT_EQ(changed, read_text_file(file())) << "the same bytes as a fresh store's";
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data.path()), {}), 1) << "no temporary file";
        }
    }
}

// A file that held addresses and is gone is no empty list: each change
// refuses, writes nothing and gives a lent list back; a file that was never
// there is created.
TEST_F(CacheTest, AChangeOverAFileGoneSinceTheStoreWroteItWritesNothing) {
    const std::vector<std::function<void(JSONConnector&, std::shared_ptr<const AddressList>*)>> changes = {
        [](JSONConnector& s, auto* lent) { Model(s).update_records({address(3, "neu")}, lent); },
        [](JSONConnector& s, auto* lent) { Model(s).delete_by_id(7, lent); },
        [](JSONConnector& s, auto* lent) {
            AddressRecord record{{"name", "neu"}};
            Model(s).create_new(record, lent);
        },
    };
    for (const auto& change : changes) {
        std::filesystem::remove(file());
        JSONConnector writer(*config);
        writer.create_records(addresses(10));
        std::shared_ptr<const AddressList> lent = writer.get_all_shared();
        const AddressList* const lent_list = lent.get();
        std::filesystem::remove(file());
        EXPECT_THROW(change(writer, &lent), AddressFileGone);
        EXPECT_EQ(lent.get(), lent_list);
        EXPECT_FALSE(path_exists(file()));
        EXPECT_THROW(change(writer, &lent), AddressFileGone) << "and again, until the user decides";
        // Read as gone, the file is no longer one that held addresses.
        EXPECT_TRUE(writer.get_all().empty());
        change(writer, nullptr);
        EXPECT_TRUE(path_exists(file()));
    }
}

// A file that cannot be read while its records are copied from it is an
// error, as for any read: the file stays as it was, and so do the store's
// list and a lent one.
TEST_F(CacheTest, AFileThatFailsWhileItsRecordsAreCopiedIsAnError) {
    using Operation = FaultyDisk::Operation;
    for (const auto& [operation, error] : {std::pair{Operation::open, EACCES}, std::pair{Operation::read, EIO}}) {
        SCOPED_TRACE(std::strerror(error));
        std::filesystem::remove(file());
        FaultyDisk disk;
        JSONConnector store(*config, disk);
        store.create_records(addresses(10));
        const std::string start = read_text_file(file());
        std::shared_ptr<const AddressList> lent = store.get_all_shared();
        const AddressList before = *lent;
        const AddressList* const lent_list = lent.get();
        disk.fail_every(operation, error, FaultyDisk::path_is(file()));
        try {
            Model(store).update_records({address(2, "neu")}, &lent);
            ADD_FAILURE() << "no FileError";
        } catch (const FileError& e) {
            EXPECT_EQ(std::string(e.what()), "Could not read file " + file() + ": " + std::strerror(error));
        }
        EXPECT_EQ(lent.get(), lent_list);
        EXPECT_EQ(*lent, before);
        EXPECT_EQ(store.last_list(), lent);
        EXPECT_EQ(read_text_file(file()), start);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data.path()), {}), 1) << "no temporary file";
    }
}

// Changes of the address file: an edit applied in one pass over the file's
// text must write what the same edit applied to the whole list holds, for
// the store's single changes and for edits that carry several.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "address_file.h"
#include "address_file_samples.h"
#include "atomic_file.h"
#include "config.h"
#include "connector.h"
#include "faulty_disk.h"
#include "test_files.h"

// Each round writes a random file, makes one random change through the store and repeats it by
// hand on `expected`. Comparing whole file texts also checks layout and key order, not just
// values.
TEST(AddressFileChanges, WriteWhatTheWholeListWouldHold) {
    // Insert, update and delete rewrite the file in one pass over its text;
    // the result must be the list read, changed and written whole.
    TempDir home, data;
    ::setenv("HOME", home.path().c_str(), 1);
    // HOME has to point into the temporary directory before the Config is built, so that the
    // settings used here are not those of the account running the tests.
    Config config;
    config.set("json", "path", data.path());
    const std::string file = data.file(address_file_name);
    RecordMaker maker(31);
    for (int round = 0; round < 600; ++round) {
        AddressList records = maker.records();
        if (maker.below(4) == 0) std::reverse(records.begin(), records.end());  // ids falling
        const std::string text = maker.below(2) ? library_layout(records) : hand_written(Json(records), maker);
        // One file in eight starts with a UTF-8 byte order mark. `expected` is parsed from the
        // text without it, and the rewritten file must not contain it either.
        write_text_file(file, (maker.below(8) == 0 ? "\xEF\xBB\xBF" : "") + text);
        AddressList expected = filled(Json::parse(text).get<AddressList>());
        // An id meant to be missing is used in a quarter of the rounds, and always for an empty
        // list, where `below` would otherwise be asked for a number below zero records. The `||`
        // binds tighter than `?:`, so both conditions choose 123456789.
        const RecordId some_id =
            records.empty() || maker.below(4) == 0 ? 123456789 : id_of(records[maker.below(records.size())]);
        JSONConnector store(config);
        switch (maker.below(3)) {
            case 0: {
                // With a missing id nothing is erased from `expected`, yet the final comparison
                // still wants the library's layout: the store rewrites a hand-formatted file even
                // when no record matched.
                store.delete_by_id(some_id);
                auto found =
                    std::find_if(expected.begin(), expected.end(), [&](const Json& r) { return id_of(r) == some_id; });
                if (found != expected.end()) expected.erase(found);
                break;
            }
            case 1: {
                Json changed = maker.record(some_id);
                store.update_record(changed);
                for (Json& r : expected) {
                    if (id_of(r) == some_id) {
                        r = changed;
                        break;
                    }
                }
                break;
            }
            default: {
                // The 7 is a decoy: create_new must replace it with the id after the largest one,
                // so a list with the ids 0, 5 and 2 gives 6, and an empty list gives 0.
                Json added = maker.record(7);
                Json copy = added;
                const RecordId id = store.create_new(added);
                RecordId largest = -1;
                for (const Json& r : expected) largest = std::max(largest, id_of(r));
                ASSERT_EQ(id, expected.empty() ? 0 : largest + 1);
                // Erasing the key first makes the assignment below a new insertion instead of an
                // overwrite in place. Where an object keeps insertion order, record_id therefore
                // comes last, and create_new must leave its argument in the same shape.
                copy.erase("record_id");
                copy["record_id"] = id;
                ASSERT_TRUE(same_tree(added, copy));
                expected.push_back(copy);
            }
        }
        ASSERT_EQ(read_text_file(file), library_layout(expected)) << "round " << round << "\n" << text;
    }
}

// Runs update, delete and create one after the other on the same store, so each change has to
// start from the file its predecessor wrote.
TEST(AddressFileChanges, LargeFilesAreWrittenInPiecesAndWhole) {
    // Several megabytes: the new text goes to the temporary file in pieces.
    TempDir home, data;
    ::setenv("HOME", home.path().c_str(), 1);
    Config config;
    config.set("json", "path", data.path());
    const std::string file = data.file(address_file_name);
    RecordMaker maker(43);
    maker.whole_numbers_only = true;
    AddressList records;
    // The ids are 0, 3, 6 and so on up to 35997, so the id differs from the position: the record
    // at index 6000 has the id 18000.
    for (RecordId id = 0; id < 12000; ++id) records.push_back(maker.record(id * 3));
    write_text_file(file, library_layout(records));
    ASSERT_GT(read_text_file(file).size(), 3u << 20);
    AddressList expected = filled(records);

    JSONConnector store(config);
    const Json changed = maker.record(6000 * 3);
    store.update_record(changed);
    expected[6000] = changed;
    // Each change stores what its load filled in, the updated record's gaps too.
    store.delete_by_id(0);
    expected = filled(expected);
    expected.erase(expected.begin());
    Json added = maker.record(1);
    store.create_new(added);
    expected = filled(expected);
    // create_new has put the new id into `added`, so the record can be appended as it is. Its id
    // is not checked separately here; the comparison of the texts covers it.
    expected.push_back(added);
    const std::string written = read_text_file(file), wanted = library_layout(expected);
    // The overload with both end iterators stops at the shorter text, so a truncated file is
    // reported as well and not read past its end.
    const auto differ = std::mismatch(written.begin(), written.end(), wanted.begin(), wanted.end());
    // A plain truth check, because EXPECT_EQ would print both texts of several megabytes; the
    // message shows only 80 bytes from the first difference on.
    EXPECT_TRUE(written == wanted) << "first difference at byte " << (differ.first - written.begin()) << ": \""
                                   << written.substr(differ.first - written.begin(), 80) << "\" instead of \""
                                   << wanted.substr(differ.second - wanted.begin(), 80) << "\"";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data.path()), {}), 1);  // no temporary file left
}

namespace {

// One change as the test hands it to an edit, and the same change done by
// hand to a list: the plain meaning of the edit.
struct Change {
    enum Kind { drop, replace, append } kind;
    // Names the record for drop and replace; unused for append. For replace it must equal the
    // record_id inside `record`, because the edit is given only the record while changed_by_hand
    // searches by this id.
    RecordId id = 0;
    Json record;
};

// Passes one change on to the edit under test. A replacement carries its target in its own
// record_id, so `change.id` matters only for a drop.
void add_to(AddressFileEdit& edit, const Change& change) {
    switch (change.kind) {
        case Change::drop:
            edit.drop(change.id);
            break;
        case Change::replace:
            edit.replace(change.record);
            break;
        case Change::append:
            edit.append(change.record);
            break;
    }
}

// The changes one after the other, the appended records at the end with the
// ids after the largest that remains.
AddressList changed_by_hand(AddressList records, const std::vector<Change>& changes) {
    // Drops and replacements go first, in their given order, so replacing a record after its drop
    // finds nothing and does not bring it back. Appends wait for the second loop, so a drop listed
    // after an append still influences the new ids.
    for (const Change& change : changes) {
        auto found = std::find_if(records.begin(), records.end(), [&](const Json& r) { return id_of(r) == change.id; });
        if (change.kind == Change::drop && found != records.end()) records.erase(found);
        if (change.kind == Change::replace && found != records.end()) *found = change.record;
    }
    // Empty as long as no record has been seen, which keeps an empty list apart from one with
    // negative ids: no records give the first new id 0, a single record with id -5 gives -4.
    std::optional<RecordId> largest;
    for (const Json& r : records) largest = std::max(largest.value_or(id_of(r)), id_of(r));
    for (const Change& change : changes) {
        if (change.kind != Change::append) continue;
        Json added = change.record;
        added.erase("record_id");
        largest = largest ? *largest + 1 : 0;
        added["record_id"] = *largest;
        records.push_back(added);
    }
    return records;
}

// A private data directory with the address file and a writer that counts
// how often it is opened.
class EditTest : public ::testing::Test {
protected:
    std::string file() const { return data.file("adressen.json"); }
    // The returned function keeps a pointer to the fixture, so it must not outlive the test. Each
    // call counts as one opening and starts a new atomic write of file(), readable and writable by
    // the owner only.
    OpenWriter open_writer() {
        return [this] {
            ++opened;
            return std::make_unique<AtomicFileWriter>(file(), 0600);
        };
    }

    TempDir data;
    // Starts at 0 for each test, since GoogleTest builds a new fixture object; a test that makes
    // several attempts resets it itself before each one.
    int opened = 0;
};

}  // namespace

// Checks both ways of applying an edit against changed_by_hand: on the parsed list, and straight
// from text to file. Both must give the same records and the same appended entries.
TEST_F(EditTest, SeveralChangesInOneRewriteAsIfMadeOneAfterTheOther) {
    RecordMaker maker(53);
    maker.whole_numbers_only = true;  // every text here takes the one pass
    for (int round = 0; round < 400; ++round) {
        const AddressList records = maker.records();
        const std::string text = maker.below(2) ? library_layout(records) : hand_written(Json(records), maker);
        const auto some_id = [&]() -> RecordId {
            return records.empty() || maker.below(5) == 0 ? 123456789 : id_of(records[maker.below(records.size())]);
        };
        std::vector<Change> changes;
        // One to six changes. They draw their ids from the same few records, so repeated drops and
        // replacements of one record occur, as do changes to a missing id.
        for (std::size_t i = 1 + maker.below(6); i > 0; --i) {
            switch (maker.below(3)) {
                case 0:
                    changes.push_back({Change::drop, some_id(), {}});
                    break;
                case 1: {
                    const RecordId id = some_id();
                    changes.push_back({Change::replace, id, maker.record(id)});
                    break;
                }
                default:
                    // The id -5 in the record must not survive: an append is numbered from the
                    // records that remain.
                    changes.push_back({Change::append, 0, maker.record(-5)});
            }
        }
        AddressFileEdit edit;
        for (const Change& change : changes) add_to(edit, change);
        const AddressList expected = changed_by_hand(filled(records), changes);
        // Appended records stand at the end of `expected`, so the last entries, as many as there
        // are appends, are what both functions must return. With two appends and seven records,
        // these are the entries at index 5 and 6.
        const AddressList expected_added(
            expected.end() -
                static_cast<std::ptrdiff_t>(std::count_if(changes.begin(), changes.end(),
                                                          [](const Change& c) { return c.kind == Change::append; })),
            expected.end());

        // Through the whole list.
        AddressList list = parse_address_file(text, "f");
        // apply_edit changes `list` in place and returns just the appended records with their
        // final ids; the next line checks the list itself.
        ASSERT_EQ(apply_edit(list, edit, "f"), expected_added) << "round " << round;
        ASSERT_EQ(list, expected) << "round " << round;

        // In one pass over the text, written once.
        opened = 0;
        // The old content comes from `text` alone; no address file is written for it beforehand.
        // An empty result would mean that the one pass declined the job, which it must not do for
        // these texts.
        const std::optional<AddressList> added = apply_edit_in_one_pass(text, edit, "f", open_writer());
        ASSERT_TRUE(added.has_value()) << "round " << round << "\n" << text;
        EXPECT_EQ(*added, expected_added) << "round " << round;
        EXPECT_EQ(opened, 1);
        ASSERT_EQ(read_text_file(file()), library_layout(expected)) << "round " << round << "\n" << text;
    }
}

// Dropping 5 leaves 0 and 2, so the two appends get 3 and 4; numbering before the drop would give
// 6 and 7. The record_id 0 carried by the second append is discarded.
TEST_F(EditTest, AppendedIdsFollowTheLargestIdThatRemains) {
    const std::string text = R"([{"record_id": 0}, {"record_id": 5}, {"record_id": 2}])";
    AddressFileEdit edit;
    edit.drop(5);
    edit.append({{"name", "a"}});
    edit.append({{"record_id", 0}, {"name", "b"}});
    const std::optional<AddressList> added = apply_edit_in_one_pass(text, edit, "f", open_writer());
    ASSERT_TRUE(added.has_value());
    ASSERT_EQ(added->size(), 2u);
    EXPECT_EQ((*added)[0], (Json{{"name", "a"}, {"record_id", 3}}));
    EXPECT_EQ((*added)[1], (Json{{"name", "b"}, {"record_id", 4}}));

    // A dropped record stays dropped; the last replacement counts.
    AddressFileEdit again;
    again.drop(0);
    again.replace({{"record_id", 0}, {"name", "zurück"}});
    again.replace({{"record_id", 2}, {"name", "erst"}});
    again.replace({{"record_id", 2}, {"name", "dann"}});
    AddressList list = parse_address_file(text, "f");
    // Record 0 is dropped and its later replacement ignored, record 5 is untouched, and record 2
    // takes the second of its two replacements while keeping its place after 5.
    apply_edit(list, again, "f");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(id_of(list[0]), 5);
    EXPECT_EQ(list[1], (Json{{"record_id", 2}, {"name", "dann"}}));
}

// The file's only id is one below the largest RecordId. One append still fits and gets the largest
// value; a second would overflow and must be refused with the same message by both ways of
// applying the edit.
TEST_F(EditTest, NoIdAfterTheLargestPossibleOneAndNothingWritten) {
    const std::string text = "[{\"record_id\": " + std::to_string(std::numeric_limits<RecordId>::max() - 1) + "}]";
    write_text_file(file(), text);
    AddressFileEdit one;
    one.append({{"name", "passt"}});
    AddressList list = parse_address_file(text, "f");
    EXPECT_EQ(id_of(apply_edit(list, one, "f").front()), std::numeric_limits<RecordId>::max());

    AddressFileEdit two = one;
    two.append({{"name", "zu viel"}});
    const std::string message =
        "Die Adressdatei f enthält schon die größte mögliche record_id 9223372036854775807; "
        "es kann keine Adresse mehr angelegt werden.";
    for (const bool one_pass : {true, false}) {
        try {
            if (one_pass) {
                apply_edit_in_one_pass(text, two, "f", open_writer());
            } else {
                // Parsed afresh, because the successful append above has already changed `list`.
                list = parse_address_file(text, "f");
                apply_edit(list, two, "f");
            }
            ADD_FAILURE() << "no error";
        } catch (const AddressFileError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
    // The refusal has to come before the writer is opened, so no temporary file is even begun.
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(read_text_file(file()), text);
}

// For each of these texts or edits the one pass must return nothing, without throwing and without
// opening the writer. The caller can then still take the way through the whole list, with the file
// as it was.
TEST_F(EditTest, OnePassLeavesToTheWholeListWhatOnlyItCanDo) {
    AddressFileEdit drop;
    drop.drop(0);
    AddressFileEdit ill_formed;
    // The lone byte 0xFC is ü in Latin-1 but not valid UTF-8. The edit accepts the record all the
    // same; it is the one pass that declines to write it.
    ill_formed.replace({{"record_id", 0}, {"name", "M\xfcller"}});
    struct Case {
        const char* what;
        std::string text;
        // A reference, so the edits must outlive the table; `drop` and `ill_formed` are declared
        // before it for that reason.
        const AddressFileEdit& edit;
    };
    for (const Case& c : {
             Case{"a number that is not whole", R"([{"record_id": 0}, {"record_id": 1, "x": 2.5}])", drop},
             Case{"a repeated id", R"([{"record_id": 1}, {"record_id": 0}, {"record_id": 1}])", drop},
             Case{"a record without id", R"([{"record_id": 0}, {"name": "x"}])", drop},
             Case{"no JSON", R"([{"record_id": 0},])", drop},
             Case{"blanks only", " \n", drop},
             Case{"a replacement only the library can write, or refuse", R"([{"record_id": 0}])", ill_formed},
         }) {
        SCOPED_TRACE(c.what);
        write_text_file(file(), c.text);
        opened = 0;
        EXPECT_FALSE(apply_edit_in_one_pass(c.text, c.edit, "f", open_writer()).has_value());
        EXPECT_EQ(opened, 0);
        EXPECT_EQ(read_text_file(file()), c.text);
    }
}

// The same failure to open is treated in two ways. While part of the text is still unchecked, the
// one pass gives up with an empty result; once all of it has been read, the FileError reaches the
// caller.
TEST_F(EditTest, AWriteThatFailsBeforeTheEndLeavesItToTheWholeList) {
    // More than a megabyte: the writer is opened before the end, and fails.
    AddressList records;
    for (RecordId id = 0; id < 5000; ++id) records.push_back({{"record_id", id}, {"name", std::string(300, 'n')}});
    const std::string text = library_layout(records);
    AddressFileEdit edit;
    edit.drop(7);
    const OpenWriter failing = [this]() -> std::unique_ptr<AtomicFileWriter> {
        ++opened;
        throw FileError("open", file(), ENOSPC);
    };
    EXPECT_FALSE(apply_edit_in_one_pass(text, edit, "f", failing).has_value());
    // Opened once and not tried again within the one pass.
    EXPECT_EQ(opened, 1);

    // At the end the text is known to be good: the failure is the caller's.
    const std::string small = R"([{"record_id": 7}])";
    // The small text is read to its end before the writer is needed, so the same `failing` now
    // strikes at the point where the error must pass through.
    opened = 0;
    EXPECT_THROW(apply_edit_in_one_pass(small, edit, "f", failing), FileError);
    EXPECT_EQ(opened, 1);
}

// append and replace check a record as it is handed over and throw std::invalid_argument, before
// any file is involved. Replace needs a whole-number record_id that fits RecordId, and it checks
// that before the texts; append ignores the id.
TEST(AddressFileEditRecords, AreRefusedWithTheirProblemWhenTheFileCouldNotHoldThem) {
    struct Case {
        Json record;
        bool append;
        std::string message;  // "" for a record that is taken
    };
    // The limits are tried from both sides: 1.0 is refused although its value is whole, the
    // largest unsigned 64-bit number does not fit, but an unsigned number equal to the largest
    // RecordId does. A number under the key "extra" is accepted, since only the known text keys
    // must hold text.
    const std::vector<Case> cases = {
        {Json::array(), false, "Die Adresse ist kein JSON-Objekt."},
        {"text", true, "Die Adresse ist kein JSON-Objekt."},
        {{{"name", "ohne id"}}, false, "Die Adresse hat keine gültige record_id."},
        {{{"record_id", "0"}}, false, "Die Adresse hat keine gültige record_id."},
        {{{"record_id", 1.0}}, false, "Die Adresse hat keine gültige record_id."},
        {{{"record_id", nullptr}}, false, "Die Adresse hat keine gültige record_id."},
        {{{"record_id", std::numeric_limits<std::uint64_t>::max()}}, false, "Die Adresse hat keine gültige record_id."},
        {{{"record_id", std::numeric_limits<RecordId>::min()}}, false, ""},
        {{{"record_id", static_cast<std::uint64_t>(std::numeric_limits<RecordId>::max())}}, false, ""},
        // The text keys in their own order, whatever the record's.
        {{{"anzahl", 3}, {"record_id", 0}, {"aktiv", true}},
         false,
         "Der Wert von \"aktiv\" in der Adresse ist kein Text."},
        {{{"record_id", "x"}, {"name", 5}}, false, "Die Adresse hat keine gültige record_id."},
        // An appended record gets its id from the store.
        {{{"record_id", "x"}, {"name", 5}}, true, "Der Wert von \"name\" in der Adresse ist kein Text."},
        {{{"record_id", "x"}, {"extra", 5}}, true, ""},
    };
    for (const Case& c : cases) {
        AddressFileEdit edit;
        try {
            if (c.append) {
                edit.append(c.record);
            } else {
                edit.replace(c.record);
            }
            // Reached only if the record was taken, so a case that expects a message fails here; a
            // case that expects none fails in the handler, where the text is not empty.
            EXPECT_EQ(c.message, "") << c.record.dump();
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.record.dump();
        }
    }
}

namespace {

// A disk with room for `room` bytes in each temporary file: a write beyond
// it writes what fits and the next fails with ENOSPC, as on a full disk.
// Counts what went into temporary files.
class SmallDisk : public FaultyDisk {
public:
    explicit SmallDisk(std::size_t room) : room_(room) {}

    int mkostemps(std::string& pattern, int suffix_length, int flags) override {
        const int fd = FaultyDisk::mkostemps(pattern, suffix_length, flags);
        // Only descriptors entered here are limited. The count starts at 0 again because the
        // system hands out closed descriptor numbers anew.
        if (fd >= 0) written_[fd] = 0;
        return fd;
    }
    ssize_t write(int fd, const void* data, std::size_t size) override {
        const auto temporary = written_.find(fd);
        if (temporary == written_.end()) return FaultyDisk::write(fd, data, size);
        // Never wraps below zero, because each write is cut to what is left. With room for 100
        // bytes and 90 written, a request for 30 writes 10, and the next one fails with ENOSPC.
        const std::size_t left = room_ - temporary->second;
        if (left == 0) {
            errno = ENOSPC;
            return -1;
        }
        const ssize_t n = FaultyDisk::write(fd, data, std::min(size, left));
        if (n > 0) {
            // Counts what was really written, which may be less than requested.
            temporary->second += static_cast<std::size_t>(n);
            most_written = std::max(most_written, temporary->second);
        }
        return n;
    }
    int close(int fd) override {
        // Forgotten on closing, so that another file opened later under the same number is not
        // limited by mistake.
        written_.erase(fd);
        return FaultyDisk::close(fd);
    }

    // Outlives the closing of the files and covers all changes tried on this disk: 0 means that no
    // temporary file received a byte.
    std::size_t most_written = 0;  // the most bytes one temporary file took

private:
    std::size_t room_;
    std::map<int, std::size_t> written_;
};

// A file of three megabytes, each record on a line of its own; `damaged`
// gives the record at that place a number for a name.
std::string large_address_file(std::optional<int> damaged = std::nullopt) {
    std::string text = "[";
    for (int i = 0; i < 9000; ++i) {
        text += i ? ",\n" : "\n";
        // An empty `damaged` equals no index, so by default every name is a text of 300 letters.
        // Otherwise the chosen record gets the bare number 5, which is valid JSON but not a valid
        // name.
        const std::string name = i == damaged ? "5" : "\"" + std::string(300, 'n') + "\"";
        text += R"({"record_id": )" + std::to_string(i) + R"(, "name": )" + name + "}";
    }
    return text + "\n]";
}

// Runs the store's three changes on a file too large for one piece, over a disk the test chooses.
// The old file must survive each failure unchanged.
class LargeRewriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The home directory is switched before the Config is constructed; both are optionals so
        // that this order can be set here. Destruction goes the other way round, with the
        // temporary directories last.
        scoped_home.emplace(home.path());
        config.emplace();
        config->set("json", "path", data.path());
    }

    // Each change the store makes, tried on the file as `disk` has it; the
    // error it gives, the same for each.
    std::string each_change_fails(const std::string& text, Disk& disk) {
        std::string message;
        for (int change = 0; change < 3; ++change) {
            SCOPED_TRACE(change);
            // Every change starts from a freshly written file and a new store, so one failure
            // cannot influence the next.
            write_text_file(file(), text);
            JSONConnector store(*config, disk);
            AddressRecord added = {{"name", "Neu"}};
            try {
                if (change == 0) store.delete_by_id(7);
                if (change == 1) store.update_record({{"record_id", 7}, {"name", "Geändert"}});
                if (change == 2) store.create_new(added);
                ADD_FAILURE() << "no error";
            } catch (const std::runtime_error& e) {
                if (change > 0) {
                    EXPECT_EQ(e.what(), message);
                }
                // Kept for comparison with the next change: delete, update and create must all
                // report the same problem in the same words.
                message = e.what();
            }
            EXPECT_TRUE(read_text_file(file()) == text) << "the old file changed";
            EXPECT_EQ(entries_of(data.path()), std::set<std::string>{address_file_name});
        }
        return message;
    }

    std::string file() const { return data.file(address_file_name); }

    TempDir home, data;
    std::optional<ScopedHome> scoped_home;
    std::optional<Config> config;
};

}  // namespace

// The damaged record has index 8000 and is called entry 8001 in the message, which counts from 1.
// It lies more than two megabytes into the text, well after the point where a rewrite in pieces
// could have begun.
TEST_F(LargeRewriteTest, DamageAfterTheFirstMegabyteKeepsTheOldFile) {
    const std::string text = large_address_file(8000);
    ASSERT_GT(text.find(R"("name": 5)"), 2u << 20);
    // Room for 2 to the power of 40 bytes, so that space cannot run out and the damage is the only
    // possible cause of the error.
    SmallDisk disk(std::size_t(1) << 40);
    EXPECT_EQ(each_change_fails(text, disk),
              "Die Adressdatei " + file() + " ist beschädigt: der Wert von \"name\" in Eintrag 8001 ist kein Text.");
    // The whole file is read and checked before any of the new text is written.
    EXPECT_EQ(disk.most_written, 0u);
}

TEST_F(LargeRewriteTest, DiskFullHalfWayKeepsTheOldFile) {
    const std::string text = large_address_file();
    // The room applies to each temporary file separately, so a second attempt with a new file gets
    // the same half and fails in the same way.
    SmallDisk disk(text.size() / 2);
    EXPECT_EQ(each_change_fails(text, disk), "Could not write file " + file() + ": " + std::strerror(ENOSPC));
    // Exactly the room: the writer went on after the shortened write and gave up only when nothing
    // more fitted.
    EXPECT_EQ(disk.most_written, text.size() / 2);
}

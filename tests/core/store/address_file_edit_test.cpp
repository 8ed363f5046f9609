// Changes of the address file: an edit rewritten in one pass over the new
// list must write what the same edit applied to the whole list holds, for
// the store's single changes and for edits that carry several.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "address_file_samples.h"
#include "faulty_disk.h"
#include "settings/config.h"
#include "store/address_file.h"
#include "store/connector.h"
#include "test_files.h"

TEST(AddressFileChanges, WriteWhatTheWholeListWouldHold) {
    // Insert, update and delete rewrite the file in one pass over its text;
    // the result must be the list read, changed and written whole.
    TempDir home, data;
    ::setenv("HOME", home.path().c_str(), 1);
    Config config;
    config.set("json", "path", data.path());
    const std::string file = data.file(address_file_name);
    RecordMaker maker(31);
    for (int round = 0; round < 600; ++round) {
        AddressList records = maker.records();
        if (maker.below(4) == 0) std::reverse(records.begin(), records.end());  // ids falling
        const std::string text = maker.below(2) ? library_layout(records) : hand_written(Json(records), maker);
        write_text_file(file, (maker.below(8) == 0 ? "\xEF\xBB\xBF" : "") + text);
        AddressList expected = filled(Json::parse(text).get<AddressList>());
        const RecordId some_id =
            records.empty() || maker.below(4) == 0 ? 123456789 : id_of(records[maker.below(records.size())]);
        JSONConnector store(config);
        switch (maker.below(3)) {
            case 0: {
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
                Json added = maker.record(7);
                Json copy = added;
                const RecordId id = store.create_new(added);
                RecordId largest = -1;
                for (const Json& r : expected) largest = std::max(largest, id_of(r));
                ASSERT_EQ(id, expected.empty() ? 0 : largest + 1);
                copy.erase("record_id");
                copy["record_id"] = id;
                ASSERT_TRUE(same_tree(added, copy));
                expected.push_back(copy);
            }
        }
        ASSERT_EQ(read_text_file(file), library_layout(expected)) << "round " << round << "\n" << text;
    }
}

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
    for (RecordId id = 0; id < 12000; ++id) records.push_back(maker.record(id * 3));
    write_text_file(file, library_layout(records));
    ASSERT_GT(read_text_file(file).size(), 3u << 20);
    AddressList expected = filled(records);

    JSONConnector store(config);
    const Json changed = maker.record(RecordId{6000} * 3);
    store.update_record(changed);
    expected[6000] = changed;
    // Each change stores what its load filled in, the updated record's gaps too.
    store.delete_by_id(0);
    expected = filled(expected);
    expected.erase(expected.begin());
    Json added = maker.record(1);
    store.create_new(added);
    expected = filled(expected);
    expected.push_back(added);
    const std::string written = read_text_file(file), wanted = library_layout(expected);
    const auto differ = std::mismatch(written.begin(), written.end(), wanted.begin(), wanted.end());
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
    RecordId id = 0;
    Json record;
};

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
    for (const Change& change : changes) {
        auto found = std::find_if(records.begin(), records.end(), [&](const Json& r) { return id_of(r) == change.id; });
        if (change.kind == Change::drop && found != records.end()) records.erase(found);
        if (change.kind == Change::replace && found != records.end()) *found = change.record;
    }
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

// The edit written by rewrite_edited as the store writes it: the text its
// sink was handed, and how often.
struct Rewrite {
    std::optional<RewrittenList> list;
    std::string text;
    int pieces = 0;
};

Rewrite rewrite_by(RecordTransfer transfer, AddressList& records, const LaidOutText* laid_out,
                   const AddressFileEdit& edit) {
    Rewrite result;
    result.list = rewrite_edited(records, transfer, laid_out, edit, "f", [&](std::string_view piece) {
        result.text += piece;
        ++result.pieces;
    });
    return result;
}

// Copying the unchanged records and moving them out of the old list give the
// same text and the same new list; the moved ones go back whole.
Rewrite rewrite(const AddressList& records, const LaidOutText* laid_out, const AddressFileEdit& edit) {
    AddressList copied = records;
    Rewrite result = rewrite_by(RecordTransfer::copy, copied, laid_out, edit);
    EXPECT_EQ(copied, records);
    AddressList moved = records;
    Rewrite by_move = rewrite_by(RecordTransfer::move, moved, laid_out, edit);
    EXPECT_EQ(by_move.text, result.text);
    EXPECT_EQ(by_move.list.has_value(), result.list.has_value());
    if (by_move.list && result.list) {
        EXPECT_EQ(by_move.list->records, result.list->records);
        give_back(*by_move.list, moved);
    }
    EXPECT_EQ(moved, records);
    return result;
}

}  // namespace

TEST(AddressFileRewrite, SeveralChangesInOneRewriteAsIfMadeOneAfterTheOther) {
    RecordMaker maker(53);
    for (int round = 0; round < 400; ++round) {
        const AddressList records = maker.records();
        const std::string text = maker.below(2) ? library_layout(records) : hand_written(Json(records), maker);
        const auto some_id = [&]() -> RecordId {
            return records.empty() || maker.below(5) == 0 ? 123456789 : id_of(records[maker.below(records.size())]);
        };
        std::vector<Change> changes;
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
                    changes.push_back({Change::append, 0, maker.record(-5)});
            }
        }
        AddressFileEdit edit;
        for (const Change& change : changes) add_to(edit, change);
        const AddressList expected = changed_by_hand(filled(records), changes);
        const AddressList expected_added(
            expected.end() -
                static_cast<std::ptrdiff_t>(std::count_if(changes.begin(), changes.end(),
                                                          [](const Change& c) { return c.kind == Change::append; })),
            expected.end());

        // Through the whole list.
        const AddressList read = parse_address_file(text, "f");
        AddressList list = read;
        ASSERT_EQ(apply_edit(list, edit, "f"), expected_added) << "round " << round;
        ASSERT_EQ(list, expected) << "round " << round;

        // Rewritten, each record written anew, and with the unchanged ones
        // copied from the text the writer laid out for the list read.
        const Rewrite unchanged = rewrite(read, nullptr, AddressFileEdit());
        ASSERT_TRUE(unchanged.list && unchanged.list->ends) << "round " << round;
        const std::string_view old_text_bytes = unchanged.text;
        const LaidOutText laid_out{
            [&](std::size_t begin, std::size_t end) { return old_text_bytes.substr(begin, end - begin); },
            *unchanged.list->ends};
        for (const LaidOutText* old_text : {static_cast<const LaidOutText*>(nullptr), &laid_out}) {
            SCOPED_TRACE(old_text ? "copied" : "written anew");
            const Rewrite rewritten = rewrite(read, old_text, edit);
            ASSERT_TRUE(rewritten.list.has_value()) << "round " << round << "\n" << text;
            EXPECT_EQ(rewritten.list->added, expected_added) << "round " << round;
            // The list as reading the new text gives it.
            EXPECT_EQ(rewritten.list->records, filled(expected)) << "round " << round;
            ASSERT_EQ(rewritten.text, library_layout(expected)) << "round " << round << "\n" << text;
        }
    }
}

TEST(AddressFileRewrite, AppendedIdsFollowTheLargestIdThatRemains) {
    const AddressList records = parse_address_file(R"([{"record_id": 0}, {"record_id": 5}, {"record_id": 2}])", "f");
    AddressFileEdit edit;
    edit.drop(5);
    edit.append({{"name", "a"}});
    edit.append({{"record_id", 0}, {"name", "b"}});
    const Rewrite rewritten = rewrite(records, nullptr, edit);
    ASSERT_TRUE(rewritten.list.has_value());
    const AddressList& added = rewritten.list->added;
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0], (Json{{"name", "a"}, {"record_id", 3}}));
    EXPECT_EQ(added[1], (Json{{"name", "b"}, {"record_id", 4}}));

    // A dropped record stays dropped; the last replacement counts.
    AddressFileEdit again;
    again.drop(0);
    again.replace({{"record_id", 0}, {"name", "zurück"}});
    again.replace({{"record_id", 2}, {"name", "erst"}});
    again.replace({{"record_id", 2}, {"name", "dann"}});
    AddressList list = records;
    apply_edit(list, again, "f");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(id_of(list[0]), 5);
    EXPECT_EQ(list[1], (Json{{"record_id", 2}, {"name", "dann"}}));
}

TEST(AddressFileRewrite, NoIdAfterTheLargestPossibleOneAndNothingWritten) {
    const std::string text = "[{\"record_id\": " + std::to_string(std::numeric_limits<RecordId>::max() - 1) + "}]";
    const AddressList records = parse_address_file(text, "f");
    AddressFileEdit one;
    one.append({{"name", "passt"}});
    AddressList list = records;
    EXPECT_EQ(id_of(apply_edit(list, one, "f").front()), std::numeric_limits<RecordId>::max());

    AddressFileEdit two = one;
    two.append({{"name", "zu viel"}});
    const std::string message =
        "Die Adressdatei f enthält schon die größte mögliche record_id 9223372036854775807; "
        "es kann keine Adresse mehr angelegt werden.";
    for (const bool rewritten : {true, false}) {
        Rewrite written;
        try {
            if (rewritten) {
                list = records;
                written.list = rewrite_edited(list, RecordTransfer::move, nullptr, two, "f",
                                              [&](std::string_view) { ++written.pieces; });
            } else {
                list = records;
                apply_edit(list, two, "f");
            }
            ADD_FAILURE() << "no error";
        } catch (const AddressFileError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
        EXPECT_EQ(written.pieces, 0);  // the error comes before anything is written
        if (rewritten) {
            EXPECT_EQ(list, records) << "the records moved out are back";
        }
    }
}

TEST(AddressFileRewrite, ARecordOnlyTheLibraryCanWriteOrRefuseIsLeftToTheWholeList) {
    const AddressList records = parse_address_file(R"([{"record_id": 0}])", "f");
    AddressFileEdit ill_formed;
    ill_formed.replace({{"record_id", 0}, {"name", "M\xfcller"}});
    const Rewrite rewritten = rewrite(records, nullptr, ill_formed);
    EXPECT_FALSE(rewritten.list.has_value());
    EXPECT_EQ(rewritten.pieces, 0);
}

TEST(AddressFileEditRecords, AreRefusedWithTheirProblemWhenTheFileCouldNotHoldThem) {
    struct Case {
        Json record;
        bool append;
        std::string message;  // "" for a record that is taken
    };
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
        if (fd >= 0) written_[fd] = 0;
        return fd;
    }
    ssize_t write(int fd, const void* data, std::size_t size) override {
        const auto temporary = written_.find(fd);
        if (temporary == written_.end()) return FaultyDisk::write(fd, data, size);
        const std::size_t left = room_ - temporary->second;
        if (left == 0) {
            errno = ENOSPC;
            return -1;
        }
        const ssize_t n = FaultyDisk::write(fd, data, std::min(size, left));
        if (n > 0) {
            temporary->second += static_cast<std::size_t>(n);
            most_written = std::max(most_written, temporary->second);
        }
        return n;
    }
    int close(int fd) override {
        written_.erase(fd);
        return FaultyDisk::close(fd);
    }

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
        const std::string name = i == damaged ? "5" : "\"" + std::string(300, 'n') + "\"";
        text += R"({"record_id": )" + std::to_string(i) + R"(, "name": )" + name + "}";
    }
    return text + "\n]";
}

class LargeRewriteTest : public ::testing::Test {
protected:
    void SetUp() override {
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

TEST_F(LargeRewriteTest, DamageAfterTheFirstMegabyteKeepsTheOldFile) {
    const std::string text = large_address_file(8000);
    ASSERT_GT(text.find(R"("name": 5)"), 2u << 20);
    SmallDisk disk(std::size_t(1) << 40);
    EXPECT_EQ(each_change_fails(text, disk),
              "Die Adressdatei " + file() + " ist beschädigt: der Wert von \"name\" in Eintrag 8001 ist kein Text.");
    // The whole file is read and checked before any of the new text is written.
    EXPECT_EQ(disk.most_written, 0u);
}

TEST_F(LargeRewriteTest, DiskFullHalfWayKeepsTheOldFile) {
    const std::string text = large_address_file();
    SmallDisk disk(text.size() / 2);
    EXPECT_EQ(each_change_fails(text, disk), "Could not write file " + file() + ": " + std::strerror(ENOSPC));
    EXPECT_EQ(disk.most_written, text.size() / 2);
}

/*
 * Checks how the address store turns a JSON file into records and back, working on real files in
 * temporary directories. The tests mostly write the file's text by hand, call the connector and
 * compare the returned records, the thrown error or the exact bytes then on disk. The connector is
 * usually built anew for each call, so what one call leaves for the next has to pass through the
 * file. Reads fill in missing text keys in memory, while inserts, updates and deletes write the
 * whole list again, or throw and leave the old text as it was.
 */
#include "store/connector.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "refused_address_files.h"
#include "settings/config.h"
#include "system/atomic_file.h"
#include "test_files.h"

namespace {

// Lists the keys in the order the record holds them. The tests compare these lists position by
// position, so they also fail if the record type starts to sort its members by name.
std::vector<std::string> keys_of(const AddressRecord& record) {
    std::vector<std::string> keys;
    for (const auto& item : record.items()) keys.push_back(item.key());
    return keys;
}

// Keeps the order of the list, so one comparison covers which records are there, how many there
// are and how they are arranged.
std::vector<RecordId> ids_of(const AddressList& records) {
    std::vector<RecordId> ids;
    for (const auto& record : records) ids.push_back(id_of(record));
    return ids;
}

const std::vector<std::string> filled_key_order = {"aktiv", "firma", "name", "strasse", "plzort", "email", "anzahl"};

// A record as a caller passes it to an insert: seven text members, "anzahl" being the text "1" and
// not a number, and no record_id, which create_new has to add.
AddressRecord inserted_record() {
    AddressRecord record = AddressRecord::object();
    record["aktiv"] = "x";
    record["firma"] = "Firma";
    record["name"] = "Name";
    record["strasse"] = "Strasse";
    record["plzort"] = "Plz/Ort";
    record["email"] = "E-Mail";
    record["anzahl"] = "1";
    return record;
}

// A settings file under a private HOME whose data directory is `data`.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("HOME", home.path().c_str(), 1);
        // HOME already points into the temporary directory here, so the path set below does not
        // end up in the settings of whoever runs the tests.
        config = std::make_unique<Config>();
        config->set("json", "path", data.path());
    }

    // Builds a new connector on each call, which reads the data directory from the settings at
    // that moment. A test that changes the path must do so before calling this.
    JSONConnector store() { return JSONConnector(*config); }
    std::string file() const { return data.file(address_file_name); }

    TempDir home;
    TempDir data;
    std::unique_ptr<Config> config;
};

}  // namespace

// An empty path leaves the bare file name, with no slash in front that would make it absolute. A
// trailing slash is not doubled, and "~" stays as written instead of becoming the home directory.
TEST_F(StoreTest, FileIsTheDataDirectoryJoinedWithTheFileNameReadOnce) {
    for (auto [path, expected] : std::initializer_list<std::pair<std::string, std::string>>{
             {"", "quendal-adress-etiketten-verwaltung-v7.json"},
             {"/srv/daten/", "/srv/daten/quendal-adress-etiketten-verwaltung-v7.json"},
             {"/srv/daten", "/srv/daten/quendal-adress-etiketten-verwaltung-v7.json"},
             {"~/daten", "~/daten/quendal-adress-etiketten-verwaltung-v7.json"}}) {
        config->set("json", "path", path);
        JSONConnector connector(*config);
        EXPECT_EQ(connector.json_file(), expected);
        config->set("json", "path", "/elsewhere");
        EXPECT_EQ(connector.json_file(), expected) << "the setting is read only by the constructor";
    }
}

TEST_F(StoreTest, NoFileMeansNoRecordsAndTheFirstInsertWritesRecordZero) {
    auto connector = store();
    EXPECT_TRUE(connector.get_all().empty());
    EXPECT_TRUE(connector.get_all_sorted_by("name", true).empty());
    EXPECT_EQ(connector.get_by_id(0), std::nullopt);

    AddressRecord record = inserted_record();
    // The caller's record is changed as well: the id is returned and also stored in the record as
    // its last member, which the two checks below rely on.
    EXPECT_EQ(connector.create_new(record), 0);
    EXPECT_EQ(record["record_id"], 0);
    EXPECT_EQ(keys_of(record).back(), "record_id");
    // Fixes the layout byte by byte: four spaces per level, keys in the record's own order, the id
    // as a bare number and no newline after the closing bracket.
    EXPECT_EQ(read_text_file(file()),
              "[\n"
              "    {\n"
              "        \"aktiv\": \"x\",\n"
              "        \"firma\": \"Firma\",\n"
              "        \"name\": \"Name\",\n"
              "        \"strasse\": \"Strasse\",\n"
              "        \"plzort\": \"Plz/Ort\",\n"
              "        \"email\": \"E-Mail\",\n"
              "        \"anzahl\": \"1\",\n"
              "        \"record_id\": 0\n"
              "    }\n"
              "]");
    // The address file must be the sole entry, so a helper file left behind by a write would fail
    // here.
    EXPECT_EQ(entries_of(data.path()), std::set<std::string>{address_file_name});
}

// The new id comes from the largest id, not from the number of records or the last one: "5,0"
// holds two records and ends with 0, yet gives 6. Negative ids count too, so "-3" gives -2, and
// just an empty list starts at 0.
TEST_F(StoreTest, NewIdIsTheLargestIdPlusOneAndGoesLast) {
    struct Case {
        std::string ids_in_file;
        RecordId expected;
    };
    for (const Case& c : {Case{"", 0}, Case{"0,5", 6}, Case{"5,0", 6}, Case{"-3", -2}, Case{"7,-10", 8},
                          Case{"9223372036854775806", INT64_MAX}}) {
        std::string text = "[";
        std::string rest = c.ids_in_file;
        std::vector<RecordId> before;
        // Turns the comma list into file text and into the expected ids. For "0,5" the first round
        // takes "0" and leaves "5"; the second finds no comma, so substr takes the whole rest and
        // the loop ends with [{"record_id":0},{"record_id":5}].
        while (!rest.empty()) {
            auto comma = rest.find(',');
            std::string id = rest.substr(0, comma);
            before.push_back(std::stoll(id));
            // A length above 1 means that a record already follows the opening bracket, so a comma
            // is needed first.
            text += (text.size() > 1 ? "," : "") + std::string("{\"record_id\":") + id + "}";
            rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
        }
        write_text_file(file(), text + "]");

        // A record id the caller's record brings along is replaced and moved last.
        AddressRecord record = {{"record_id", 99}, {"name", "Neu"}};
        EXPECT_EQ(store().create_new(record), c.expected) << c.ids_in_file;
        EXPECT_EQ(keys_of(record), (std::vector<std::string>{"name", "record_id"})) << c.ids_in_file;
        EXPECT_EQ(record["record_id"], c.expected);

        // Read back through a new connector. The new record stands at the end of the file whatever
        // the other ids are, so the expected list is the old order plus one.
        AddressList after = store().get_all();
        before.push_back(c.expected);
        EXPECT_EQ(ids_of(after), before) << c.ids_in_file;
        EXPECT_EQ(text_of(after.back(), "name"), "Neu");
    }
}

// 9223372036854775807 is the largest signed 64-bit value, so adding one would overflow. The insert
// has to throw before it writes, which leaves the text with its original spacing.
TEST_F(StoreTest, NoIdAfterTheLargestPossibleOne) {
    const std::string text = "[{\"record_id\": 9223372036854775807}]";
    write_text_file(file(), text);
    AddressRecord record = inserted_record();
    EXPECT_THROW(store().create_new(record), AddressFileError);
    EXPECT_EQ(read_text_file(file()), text);
}

// Keys that are present stay where they are, even with record_id in the middle. Missing ones
// follow in the fixed order aktiv, firma, name, strasse, plzort, email, anzahl, skipping those
// already there, each with an empty text.
TEST_F(StoreTest, MissingTextKeysAreAddedAtTheEndAndStoredByTheNextRewrite) {
    write_text_file(file(), R"([{"name": "N", "record_id": 1, "firma": "F"}, {"record_id": 2}])");
    AddressList records = store().get_all();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(keys_of(records[0]), (std::vector<std::string>{"name", "record_id", "firma", "aktiv", "strasse", "plzort",
                                                             "email", "anzahl"}));
    EXPECT_EQ(text_of(records[0], "email"), "");
    EXPECT_EQ(records[0]["email"], "");

    // Record 2 exists just to be deleted: that forces a rewrite, which shows record 1 stored with
    // its filled keys.
    store().delete_by_id(2);
    EXPECT_EQ(read_text_file(file()),
              "[\n"
              "    {\n"
              "        \"name\": \"N\",\n"
              "        \"record_id\": 1,\n"
              "        \"firma\": \"F\",\n"
              "        \"aktiv\": \"\",\n"
              "        \"strasse\": \"\",\n"
              "        \"plzort\": \"\",\n"
              "        \"email\": \"\",\n"
              "        \"anzahl\": \"\"\n"
              "    }\n"
              "]");
}

// Members the program does not know must pass through a rewrite, nested ones included.
// 18446744073709551615 fits an unsigned 64-bit integer but not a signed one, and a detour through
// a double would round it. Empty objects and arrays stay on one line.
TEST_F(StoreTest, UnknownMembersSurviveARewriteInTheirPlace) {
    write_text_file(file(),
                    R"([{"record_id": 3, "telefon": "0123", "aktiv": "x", "firma": "", "name": "A", "strasse": "",)"
                    R"( "plzort": "", "email": "", "anzahl": "2", "extra": {"liste": [1, -2.5, true, null, {}, []],)"
                    R"( "gross": 18446744073709551615, "klein": 1e100}}, {"record_id": 4}])");
    store().delete_by_id(4);
    EXPECT_EQ(read_text_file(file()),
              "[\n"
              "    {\n"
              "        \"record_id\": 3,\n"
              "        \"telefon\": \"0123\",\n"
              "        \"aktiv\": \"x\",\n"
              "        \"firma\": \"\",\n"
              "        \"name\": \"A\",\n"
              "        \"strasse\": \"\",\n"
              "        \"plzort\": \"\",\n"
              "        \"email\": \"\",\n"
              "        \"anzahl\": \"2\",\n"
              "        \"extra\": {\n"
              "            \"liste\": [\n"
              "                1,\n"
              "                -2.5,\n"
              "                true,\n"
              "                null,\n"
              "                {},\n"
              "                []\n"
              "            ],\n"
              "            \"gross\": 18446744073709551615,\n"
              "            \"klein\": 1e+100\n"
              "        }\n"
              "    }\n"
              "]");
}

TEST_F(StoreTest, NumbersInUnknownMembersComeBackWithTheirValue) {
    // Read as the JSON reader holds them: the text may change, the value not.
    const std::vector<std::pair<std::string, std::string>> numbers = {
        {"1e2", "100.0"},
        {"1E+2", "100.0"},
        {"0.50", "0.5"},
        {"2.5e-3", "0.0025"},
        {"-0", "0"},
        {"-0.0", "-0.0"},
        {"0e999999999999999999999", "0.0"},
        {"100000000000000000000.0", "1e+20"},
        {"1.7976931348623157e308", "1.7976931348623157e+308"},
        {"5e-324", "5e-324"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"18446744073709551615", "18446744073709551615"},
    };
    // Numbers with a fraction or exponent come back as floating point, so "1e2" turns into
    // "100.0". "-0" is read as an integer and loses its sign, while "-0.0" keeps it. A huge
    // exponent on zero is still zero and not an overflow, and "5e-324", the smallest positive
    // double, is not flushed to zero.
    for (const auto& [read, written] : numbers) {
        write_text_file(file(), R"([{"record_id": 0, "zahl": )" + read + R"(}, {"record_id": 1}])");
        store().delete_by_id(1);
        EXPECT_EQ(read_text_file(file()), "[\n    {\n        \"record_id\": 0,\n        \"zahl\": " + written +
                                              ",\n        \"aktiv\": \"\",\n        \"firma\": \"\",\n"
                                              "        \"name\": \"\",\n        \"strasse\": \"\",\n"
                                              "        \"plzort\": \"\",\n        \"email\": \"\",\n"
                                              "        \"anzahl\": \"\"\n    }\n]")
            << read;
    }
}

// With a repeated key the later value wins but takes the position of the first: record_id stays in
// front although its value 7 was read last.
TEST_F(StoreTest, RepeatedMemberNameKeepsTheLastValueAtTheFirstPlace) {
    write_text_file(file(), R"([{"record_id": 1, "name": "erster", "firma": "F", "name": "letzter", "record_id": 7}])");
    AddressList records = store().get_all();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(id_of(records[0]), 7);
    EXPECT_EQ(text_of(records[0], "name"), "letzter");
    EXPECT_EQ(keys_of(records[0]), (std::vector<std::string>{"record_id", "name", "firma", "aktiv", "strasse", "plzort",
                                                             "email", "anzahl"}));
    // The id check sees only the surviving id: 1 is free, 7 is taken.
    EXPECT_EQ(store().get_by_id(1), std::nullopt);
    EXPECT_NE(store().get_by_id(7), std::nullopt);
}

// Values compare as text, so "10" comes before "2" and "9". "ä" starts with byte 0xC3 in UTF-8 and
// sorts after "z" (0x7A); a comparison of signed chars would put it first. Equal values keep file
// order in both directions: B, A, B, A gives 0, 2, 1, 3 descending, which is not the ascending
// list 1, 3, 0, 2 reversed.
TEST_F(StoreTest, SortsStablyByUnsignedBytesInBothDirections) {
    struct Case {
        std::string field;
        std::vector<std::string> values;  // ids 0, 1, 2, ... in file order
        std::vector<RecordId> ascending, descending;
    };
    const std::vector<Case> cases = {
        {"anzahl", {"2", "10", "9"}, {1, 0, 2}, {2, 0, 1}},
        {"firma", {"B", "A", "B", "A"}, {1, 3, 0, 2}, {0, 2, 1, 3}},
        {"name", {"a", "B"}, {1, 0}, {0, 1}},
        {"name", {"ä", "z", "Z"}, {2, 1, 0}, {0, 1, 2}},
        {"plzort", {"ab", "", "a"}, {1, 2, 0}, {0, 2, 1}},
        {"email", {"x", "x", "x"}, {0, 1, 2}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        std::string text = "[";
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            // The id is the position in the values list, so the expected id lists can be read as
            // indexes into it. Values go in unescaped and must not contain quotes or backslashes.
            text += (i ? ", " : "") + std::string("{\"record_id\": ") + std::to_string(i) + ", \"" + c.field +
                    "\": \"" + c.values[i] + "\"}";
        }
        text += "]";
        write_text_file(file(), text);

        EXPECT_EQ(ids_of(store().get_all_sorted_by(c.field)), c.ascending) << c.field << " " << c.values[0];
        EXPECT_EQ(ids_of(store().get_all_sorted_by(c.field, true)), c.descending) << c.field << " " << c.values[0];
        EXPECT_EQ(read_text_file(file()), text) << "sorting never writes";
    }
}

// Record 1 sorts first, and its unknown member "x" stays ahead of the keys that are filled in.
TEST_F(StoreTest, SortedRecordsComeWithTheirKeysFilled) {
    write_text_file(file(), R"([{"record_id": 0, "name": "b"}, {"record_id": 1, "name": "a", "x": 1}])");
    AddressList records = store().get_all_sorted_by("name");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(keys_of(records[0]), (std::vector<std::string>{"record_id", "name", "x", "aktiv", "firma", "strasse",
                                                             "plzort", "email", "anzahl"}));
}

TEST_F(StoreTest, GetByIdFindsTheRecordWithItsKeysFilled) {
    write_text_file(file(), R"([{"record_id": 4, "name": "vier"}, {"record_id": -1, "name": "minus"}])");
    // A negative id is an ordinary id and not a marker for "not found"; a missing record is
    // reported by an empty optional, as for id 5 below.
    auto found = store().get_by_id(-1);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(text_of(*found, "name"), "minus");
    // Eight keys: record_id and name from the file plus the six missing text keys.
    EXPECT_EQ(keys_of(*found).size(), 8u);
    EXPECT_EQ(text_of(*store().get_by_id(4), "name"), "vier");
    EXPECT_EQ(store().get_by_id(5), std::nullopt);
}

TEST_F(StoreTest, DeleteRemovesOnlyThatRecordAndKeepsTheOrder) {
    write_text_file(file(), R"([{"record_id": 5}, {"record_id": 1}, {"record_id": 3}])");
    store().delete_by_id(1);
    EXPECT_EQ(ids_of(store().get_all()), (std::vector<RecordId>{5, 3}));
    store().delete_by_id(5);
    store().delete_by_id(3);
    // Removing the last record leaves a file with an empty list; the file itself is not deleted.
    EXPECT_EQ(read_text_file(file()), "[]");
}

TEST_F(StoreTest, UpdatePutsTheNewRecordInPlaceWithItsOwnKeyOrder) {
    write_text_file(file(), R"([{"record_id": 0, "name": "a"}, {"name": "b", "alt": true, "record_id": 1},)"
                            R"( {"record_id": 2, "name": "c"}])");
    AddressRecord changed = {{"record_id", 1}, {"aktiv", ""},  {"firma", "F"}, {"name", "neu"},
                             {"strasse", ""},  {"plzort", ""}, {"email", ""},  {"anzahl", "3"}};
    // The record is replaced as a whole, not merged, so "alt" disappears with the old one.
    // `changed` carries all seven text keys, so the next read has nothing to fill in and the two
    // can be compared directly.
    store().update_record(changed);
    AddressList records = store().get_all();
    EXPECT_EQ(ids_of(records), (std::vector<RecordId>{0, 1, 2}));
    EXPECT_EQ(records[1], changed);
    EXPECT_EQ(keys_of(records[1]), keys_of(changed));
    EXPECT_FALSE(records[1].contains("alt"));
}

TEST_F(StoreTest, UpdateOrDeleteWithoutMatchStillRewritesTheFile) {
    const std::string compact = R"([{"record_id":0,"name":"ü"}])";
    // In the file's layout, with the missing text keys filled in.
    const std::string rewritten =
        "[\n"
        "    {\n"
        "        \"record_id\": 0,\n"
        "        \"name\": \"ü\",\n"
        "        \"aktiv\": \"\",\n"
        "        \"firma\": \"\",\n"
        "        \"strasse\": \"\",\n"
        "        \"plzort\": \"\",\n"
        "        \"email\": \"\",\n"
        "        \"anzahl\": \"\"\n"
        "    }\n"
        "]";

    write_text_file(file(), compact);
    // An update whose id is not found does not insert the record: "niemand" appears nowhere in the
    // rewritten text.
    store().update_record({{"record_id", 9}, {"name", "niemand"}});
    EXPECT_EQ(read_text_file(file()), rewritten);

    // Back to the compact text, because the update has already rewritten the file and the delete
    // could not be seen to do so.
    write_text_file(file(), compact);
    store().delete_by_id(9);
    EXPECT_EQ(read_text_file(file()), rewritten);
}

TEST_F(StoreTest, UpdateOrDeleteWithoutFileCreateAnEmptyList) {
    store().delete_by_id(0);
    EXPECT_EQ(read_text_file(file()), "[]");
    // The delete has just created the file, so it has to go before the update can be tested
    // without one.
    std::filesystem::remove(file());
    store().update_record({{"record_id", 0}, {"name", "x"}});
    EXPECT_EQ(read_text_file(file()), "[]");
}

// The address file holds other people's addresses: a new one is the user's
// alone, while an existing one keeps the mode the user gave it.
TEST_F(StoreTest, NewAddressFileIsPrivateAndAnOldOneKeepsItsMode) {
    // Under this mask a file created with the usual 0666 would end up as 0644. Finding 0600
    // therefore shows that the store picks the mode itself, whatever mask the test was started
    // with.
    UmaskGuard mask(022);
    const std::vector<std::pair<const char*, std::function<void(JSONConnector&)>>> writes = {
        {"create_new",
         [](JSONConnector& connector) {
             AddressRecord record = inserted_record();
             connector.create_new(record);
         }},
        {"update_record",
         [](JSONConnector& connector) {
             connector.update_record({{"record_id", 0}});
         }},
        {"delete_by_id", [](JSONConnector& connector) { connector.delete_by_id(0); }},
    };
    for (const auto& [what, write] : writes) {
        std::filesystem::remove(file());
        auto connector = store();
        write(connector);
        EXPECT_EQ(mode_of(file()), 0600u) << what;
        // The mode is widened between two writes by the same connector. If the second write puts a
        // new file in place of the old one, it has to carry 0644 over and not fall back to 0600.
        ASSERT_EQ(::chmod(file().c_str(), 0644), 0);
        write(connector);
        EXPECT_EQ(mode_of(file()), 0644u) << what;
    }
}

// A data directory without read permission takes the new file but cannot be
// opened to sync it: each insert has happened, and says so, exactly once.
TEST_F(StoreTest, InsertIntoADirectoryThatCannotBeSyncedHappensOnce) {
    hand_to_ordinary_user(home.path());
    hand_to_ordinary_user(data.path());
    // Write and search permission without read: files can be created and renamed inside, but the
    // directory cannot be opened for reading. Root is not held back by such bits, hence the
    // ordinary user.
    ASSERT_EQ(::chmod(data.path().c_str(), 0333), 0);
    // Problems are collected as text and returned, so that the expectation on them is checked
    // outside the block run as the other user.
    const std::string result = as_ordinary_user([&]() -> std::string {
        CapturedStderr captured;
        std::string failures;
        // The first insert creates the file, the second rewrites it.
        for (RecordId expected : {0, 1}) {
            AddressRecord record = inserted_record();
            try {
                // An exception after the file was written would tell the user that the insert
                // failed, and trying again would store the address twice. The ids 0 and then 1
                // show that each insert counted once.
                if (store().create_new(record) != expected) failures += "wrong id; ";
            } catch (const std::exception& e) {
                failures += std::string("create_new threw: ") + e.what() + "; ";
            }
        }
        // The note is compared up to the colon; the reason that follows it is left open.
        const std::string note =
            "Note: wrote file " + file() + ", but its directory " + data.path() + " could not be synced: ";
        if (captured.text().find(note) == std::string::npos)
            failures += "no note on standard error, only \"" + captured.text() + "\"";
        return failures;
    });
    ::chmod(data.path().c_str(), 0700);
    EXPECT_EQ(result, "");
    EXPECT_EQ(ids_of(store().get_all()), (std::vector<RecordId>{0, 1}));
    // Listing the directory needs read permission, so this has to come after the mode is set back
    // to 0700.
    EXPECT_EQ(entries_of(data.path()), std::set<std::string>{address_file_name});
}

// Reading treats a missing directory like a missing file, but a write must not create it: a
// mistyped path then shows up as an error instead of a new, empty address list.
TEST_F(StoreTest, MissingDataDirectoryReadsAsEmptyButWritesFail) {
    const std::string missing = data.file("fehlt");
    config->set("json", "path", missing);
    auto connector = store();
    EXPECT_TRUE(connector.get_all().empty());
    EXPECT_EQ(connector.get_by_id(0), std::nullopt);

    AddressRecord record = inserted_record();
    EXPECT_THROW(connector.create_new(record), FileError);
    EXPECT_THROW(connector.delete_by_id(0), FileError);
    EXPECT_THROW(connector.update_record({{"record_id", 0}}), FileError);
    EXPECT_FALSE(path_exists(missing));
    EXPECT_TRUE(entries_of(data.path()).empty());
}

// Unlike a missing file, a directory under the file's name does not count as an empty list.
// Reading and inserting both throw, and the directory stays in place with nothing beside it.
TEST_F(StoreTest, DirectoryInTheFilesPlaceIsAnError) {
    std::filesystem::create_directory(file());
    EXPECT_THROW(store().get_all(), FileError);
    AddressRecord record = inserted_record();
    EXPECT_THROW(store().create_new(record), FileError);
    EXPECT_TRUE(std::filesystem::is_directory(file()));
    EXPECT_EQ(entries_of(data.path()), std::set<std::string>{address_file_name});
}

TEST_F(StoreTest, EmptyFilesAndByteOrderMarkAreAccepted) {
    struct Case {
        std::string text;
        std::vector<RecordId> ids;
    };
    // Text with nothing but white space, with or without a byte-order mark, counts as an empty
    // list. Windows line ends around and inside the array are accepted as well.
    for (const Case& c : {Case{"", {}}, Case{" \r\n\t\n", {}}, Case{"\xEF\xBB\xBF", {}}, Case{"\xEF\xBB\xBF  \n", {}},
                          Case{"\xEF\xBB\xBF[]", {}}, Case{"\xEF\xBB\xBF[{\"record_id\": 2}]\r\n", {2}},
                          Case{"\n[\r\n{\"record_id\": 0}\r\n]\n", {0}}}) {
        write_text_file(file(), c.text);
        EXPECT_EQ(ids_of(store().get_all()), c.ids) << c.text;
    }
    // A rewrite drops the byte-order mark.
    store().delete_by_id(0);
    EXPECT_EQ(read_text_file(file()), "[]");
}

TEST_F(StoreTest, DamagedFilesAreRefusedAndNeverWrittenOver) {
    std::vector<RefusedFile> cases = refused_files_the_library_reads();
    for (RefusedFile& c : refused_files_the_library_refuses()) cases.push_back(std::move(c));
    for (const RefusedFile& c : cases) {
        SCOPED_TRACE(c.what);
        write_text_file(file(), c.text);
        // The whole message is compared, so it has to name the file's path and the exact problem,
        // not just have the right exception type.
        const std::string expected = "Die Adressdatei " + file() + " ist beschädigt: " + c.problem;
        try {
            store().get_all();
            ADD_FAILURE() << "accepted";
        } catch (const AddressFileError& e) {
            EXPECT_EQ(std::string(e.what()), expected);
        }
        // The other two reads and all three writes must refuse the file too. An insert that took a
        // damaged file for an empty list would replace the user's addresses with a single record.
        EXPECT_THROW(store().get_all_sorted_by("name"), AddressFileError);
        EXPECT_THROW(store().get_by_id(0), AddressFileError);

        AddressRecord record = inserted_record();
        EXPECT_THROW(store().create_new(record), AddressFileError);
        EXPECT_THROW(store().delete_by_id(0), AddressFileError);
        EXPECT_THROW(store().update_record({{"record_id", 0}, {"name", "neu"}}), AddressFileError);
        EXPECT_EQ(read_text_file(file()), c.text);
        EXPECT_EQ(entries_of(data.path()), std::set<std::string>{address_file_name});
    }
}

// These errors lie in the caller's record and not in the file, hence std::invalid_argument instead
// of AddressFileError. Text members must be strings, and an update needs an integer record_id, so
// the text "0" is refused.
TEST_F(StoreTest, RecordsThatWouldDamageTheFileAreNotWritten) {
    write_text_file(file(), "[{\"record_id\": 0}]");
    AddressRecord not_text = {{"name", 5}};
    EXPECT_THROW(store().create_new(not_text), std::invalid_argument);
    EXPECT_THROW(store().update_record({{"name", "ohne id"}}), std::invalid_argument);
    EXPECT_THROW(store().update_record({{"record_id", "0"}}), std::invalid_argument);
    EXPECT_THROW(store().update_record({{"record_id", 0}, {"anzahl", 3}}), std::invalid_argument);
    // The compact text is still there, so the checks come before the write: an update that merely
    // finds no match would have rewritten it in the indented layout.
    EXPECT_EQ(read_text_file(file()), "[{\"record_id\": 0}]");
}

// Strange and damaged files as a user may have them, and what the program
// makes of them: the records or values it reads, or the error it shows. A
// file that cannot be used is never written over. (Refused address files are
// in refused_address_files.h, checked with the store's other refusals.)

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "faulty_disk.h"
#include "settings/config.h"
#include "settings/ini.h"
#include "store/connector.h"
#include "test_files.h"

namespace {

// The address file's text from its records, one JSON object each, on one line.
std::string compact_file(int count, const std::string& name = "Muster") {
    std::string text = "[";
    for (int i = 0; i < count; ++i) {
        if (i) text += ",";
        text += R"({"record_id":)" + std::to_string(i) + R"(,"aktiv":"x","firma":"","name":")" + name +
                std::to_string(i) + R"(","strasse":"Weg 1","plzort":"8000 Zürich","email":"","anzahl":"1"})";
    }
    return text + "]";
}

std::string repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// The real disk, counting the files opened and the bytes read.
class CountingDisk : public FaultyDisk {
public:
    int open(const std::string& path, int flags) override {
        ++opens;
        return FaultyDisk::open(path, flags);
    }
    ssize_t read(int fd, void* buffer, std::size_t size) override {
        const ssize_t n = FaultyDisk::read(fd, buffer, size);
        if (n > 0) bytes_read += static_cast<std::size_t>(n);
        return n;
    }

    std::size_t opens = 0, bytes_read = 0;
};

class HostileFileTest : public testing::Test {
protected:
    void SetUp() override {
        scoped_home.emplace(home.path());
        config = std::make_unique<Config>();
        config->set("json", "path", data.path());
    }

    std::string address_file() const { return data.file(address_file_name); }
    std::string settings_file() const { return config->config_file(); }

    TempDir home, data;
    std::optional<ScopedHome> scoped_home;
    std::unique_ptr<Config> config;
};

// Address files that load: what the table then shows.
struct LoadCase {
    const char* what;
    std::string text;
    std::size_t records;
    std::function<void(const AddressList&)> check;
};

TEST_F(HostileFileTest, AddressFilesThatLoad) {
    const std::string long_name(5'000'000, 'L');
    const std::vector<LoadCase> cases = {
        {"100000 records on one line", compact_file(100000), 100000,
         [](const AddressList& records) {
             EXPECT_EQ(text_of(records[99999], "name"), "Muster99999");
             EXPECT_EQ(id_of(records[99999]), 99999);
         }},
        {"a 5 MB line in one value", R"([{"record_id": 1, "name": ")" + long_name + R"("}])", 1,
         [&](const AddressList& records) { EXPECT_EQ(text_of(records[0], "name"), long_name); }},
        {"the smallest 64-bit id", R"([{"record_id": -9223372036854775808}])", 1,
         [](const AddressList& records) { EXPECT_EQ(id_of(records[0]), INT64_MIN); }},
        {"escaped NUL and controls in a name", R"([{"record_id": 0, "name": "a\u0000b\u001fc"}])", 1,
         [](const AddressList& records) {
             EXPECT_EQ(text_of(records[0], "name"), std::string("a\0b\x1f"
                                                                "c",
                                                                5));
         }},
        {"nulls and numbers in members the program does not know",
         R"([{"record_id": 0, "telefon": null, "kunde_seit": 1999, "rabatt": 2.5}])", 1,
         [](const AddressList& records) {
             EXPECT_TRUE(records[0]["telefon"].is_null());
             EXPECT_EQ(records[0]["kunde_seit"], 1999);
         }},
        {"an unknown member 200 levels deep",
         R"([{"record_id": 0, "x": )" + repeated("[", 200) + repeated("]", 200) + "}]", 1,
         [](const AddressList& records) { EXPECT_TRUE(records[0]["x"].is_array()); }},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.what);
        write_text_file(address_file(), c.text);
        JSONConnector store(*config);
        const AddressList records = store.get_all();
        ASSERT_EQ(records.size(), c.records);
        c.check(records);

        // It is rewritten whole and reads back the same.
        AddressRecord added = {{"name", "Neu"}};
        const RecordId id = store.create_new(added);
        AddressList after = store.get_all();
        ASSERT_EQ(after.size(), c.records + 1);
        EXPECT_EQ(text_of(*store.get_by_id(id), "name"), "Neu");
        after.pop_back();
        EXPECT_EQ(after, records);
    }
}

// Settings files that read: the values the program gets.
struct SettingsCase {
    const char* what;
    std::string text;
    std::string section, key, value;
};

TEST_F(HostileFileTest, SettingsFilesThatRead) {
    std::string many_keys = "[absender]\n";
    for (int i = 0; i < 100000; ++i) many_keys += "zeile" + std::to_string(i) + " = Text " + std::to_string(i) + "\n";
    std::string many_sections;
    for (int i = 0; i < 100000; ++i) many_sections += "[s" + std::to_string(i) + "]\nk = " + std::to_string(i) + "\n";
    const std::string long_value(1'000'000, 'v');

    const std::vector<SettingsCase> cases = {
        {"an empty file", "", "json", "path", ""},
        {"only comments and blank lines", "# Einstellungen\n\n; leer\n   \n", "json", "path", ""},
        {"a raw NUL byte in a value", std::string("[json]\npath = /da\0ten\n", 22), "json", "path",
         std::string("/da\0ten", 7)},
        {"a 1 MB line", "[absender]\n0 = " + long_value + "\n", "absender", "0", long_value},
        {"100000 keys in one section", many_keys, "absender", "zeile99999", "Text 99999"},
        {"100000 sections", many_sections, "s99999", "k", "99999"},
        {"a reference to a 1 MB value", "[absender]\n0 = " + long_value + "\n1 = %(0)s\n", "absender", "1", long_value},
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.what);
        write_text_file(settings_file(), c.text);
        CountingDisk disk;
        Config settings(settings_file_name, disk);
        disk.opens = disk.bytes_read = 0;
        EXPECT_EQ(settings.get(c.section, c.key), c.value);
        // Every access reads the file again: once, and no byte of it twice.
        EXPECT_EQ(disk.opens, 1u);
        EXPECT_EQ(disk.bytes_read, c.text.size());
    }
}

// References that repeat at every level: a few hundred bytes that would
// expand to 100 GB. Reading the key fails at once instead.
TEST_F(HostileFileTest, SettingsReferencesThatExplode) {
    std::string text = "[absender]\n";
    for (int level = 0; level < 10; ++level) {
        text += "k" + std::to_string(level) + " = " + repeated("%(k" + std::to_string(level + 1) + ")s", 10) + "\n";
    }
    text += "k10 = 0123456789\nfine = ok\n";
    write_text_file(settings_file(), text);
    ASSERT_LT(text.size(), 1000u);

    Config settings;
    try {
        settings.get("absender", "k0");
        ADD_FAILURE() << "no IniError";
    } catch (const IniError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find(settings_file()), std::string::npos) << message;
        EXPECT_NE(message.find("Verweise ergeben mehr als 1048576 Bytes"), std::string::npos) << message;
    }
    // Five levels stay within bounds; other keys are unaffected.
    EXPECT_EQ(settings.get("absender", "k5").size(), 1'000'000u);
    EXPECT_EQ(settings.get("absender", "fine"), "ok");
    EXPECT_EQ(read_text_file(settings_file()), text);
}

}  // namespace

/*
 * Runs Config against real files below a temporary HOME and compares both the values it returns
 * and the exact text it leaves on disk. The tests show the cycle behind each access: get, set and
 * add_section read the file again and merge it into memory, and a change then writes the whole
 * document back. HOME has to be in place before a Config is constructed, because the constructor
 * works out the path, creates the directory and reads the file. A damaged file ends any of these
 * steps with an IniError and stays as it is.
 */
#include "settings/config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "system/atomic_file.h"
#include "test_files.h"

namespace {

// HOME points to a fresh temporary directory for each test.
class ConfigTest : public testing::Test {
protected:
    void SetUp() override {
        // Copied into a string before setenv, which may make the pointer from getenv invalid.
        if (const char* home = std::getenv("HOME")) saved_home_ = home;
        setenv("HOME", home_.path().c_str(), 1);
    }
    void TearDown() override {
        // An unset HOME is restored as unset, not as empty. The two differ for Config: unset is an
        // error, empty means the working directory.
        if (saved_home_) {
            setenv("HOME", saved_home_->c_str(), 1);
        } else {
            unsetenv("HOME");
        }
    }

    // Spelled out here and not taken from Config, so that config_file() is checked against an
    // independent path.
    std::string directory() const { return home_.path() + "/.config/quendal-adress-etiketten"; }
    std::string file() const { return directory() + "/config.ini"; }
    void write_file(const std::string& content) {
        // A test may write its file before any Config has created the directory.
        std::filesystem::create_directories(directory());
        write_text_file(file(), content);
    }

    TempDir home_;
    // Stays empty if HOME was not set when the test began.
    std::optional<std::string> saved_home_;
};

TEST_F(ConfigTest, FirstStartCreatesTheDirectoryAndWritesNothing) {
    // Makes sure that the directory found below was created by Config.
    ASSERT_FALSE(path_exists(home_.path() + "/.config"));
    Config config;
    EXPECT_EQ(config.config_file(), file());
    EXPECT_TRUE(std::filesystem::is_directory(directory()));
    // Neither section exists yet; a missing value reads as an empty text and is no error.
    EXPECT_EQ(config.get("json", "path"), "");
    EXPECT_EQ(config.get("csv", "path"), "");
    EXPECT_EQ(config.get("absender", "0"), "");
    EXPECT_FALSE(path_exists(file()));
    EXPECT_TRUE(std::filesystem::is_empty(directory()));
}

TEST_F(ConfigTest, OtherFileName) {
    Config config("other.ini");
    config.set("s", "k", "v");
    // The name is taken relative to the config directory. Each section is followed by a blank
    // line, also the last one.
    EXPECT_EQ(read_text_file(directory() + "/other.ini"), "[s]\nk = v\n\n");
}

TEST_F(ConfigTest, HomeUnsetFails) {
    unsetenv("HOME");
    try {
        Config config;
        // FAIL records the failure and returns from the test; it throws nothing, so the catch
        // below does not see it.
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("HOME"), std::string::npos) << e.what();
    }
}

TEST_F(ConfigTest, EmptyHomeIsTheWorkingDirectory) {
    const auto saved_cwd = std::filesystem::current_path();
    // The working directory belongs to the whole process, so it is put back on both ways out,
    // before anything is compared. Otherwise later tests would run in a directory that is gone.
    std::filesystem::current_path(home_.path());
    setenv("HOME", "", 1);
    std::string config_file;
    try {
        Config config;
        config.set("s", "k", "v");
        config_file = config.config_file();
    } catch (...) {
        std::filesystem::current_path(saved_cwd);
        throw;
    }
    std::filesystem::current_path(saved_cwd);
    // The path has no leading slash: an empty HOME must not lead to "/.config" in the root
    // directory.
    EXPECT_EQ(config_file, ".config/quendal-adress-etiketten/config.ini");
    // file() is built from home_, so this shows that the relative path ended up there.
    EXPECT_EQ(read_text_file(file()), "[s]\nk = v\n\n");
}

TEST_F(ConfigTest, DirectoryThatCannotBeCreatedFails) {
    // A plain file named .config makes it impossible to create a directory below it.
    write_text_file(home_.path() + "/.config", "a file in the way");
    try {
        Config config;
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(directory()), std::string::npos) << e.what();
    }
}

// Files as a person may write them, and the values the program reads.
TEST_F(ConfigTest, ReadsTheValuesOfHandWrittenFiles) {
    struct Lookup {
        std::string section, key, value;
    };
    struct Case {
        const char* what;
        std::string text;
        std::vector<Lookup> lookups;
    };
    // In the case with references, names are looked up in lower case, so %(BASIS)s finds basis in
    // DEFAULT and %(ordner)s finds export in [csv], which together give /home/anna/export. A key
    // that only DEFAULT has can be read through [json], which exists, but not through [fehlt],
    // which does not.
    const std::vector<Case> cases = {
        {"missing and empty keys in existing sections",
         "[csv]\nother = 1\n[json]\npath = \n",
         {{"csv", "path", ""}, {"json", "path", ""}, {"csv", "other", "1"}}},
        {"a key in capitals", "[json]\nPATH = /daten\n", {{"json", "path", "/daten"}}},
        {"blanks around values, and comment signs within them",
         "[absender]\n0 =    Anna Muster   \n1 = Firma ; Abteilung\n2 = # Hausnummer\n",
         {{"absender", "0", "Anna Muster"}, {"absender", "1", "Firma ; Abteilung"}, {"absender", "2", "# Hausnummer"}}},
        {"CRLF line ends",
         "[json]\r\npath = /daten\r\n\r\n[csv]\r\npath = /export\r\n",
         {{"json", "path", "/daten"}, {"csv", "path", "/export"}}},
        {"a byte-order mark", "\xEF\xBB\xBF[json]\npath = /daten\n", {{"json", "path", "/daten"}}},
        // DEFAULT gives fallbacks, but no section of its own.
        {"references, to DEFAULT too",
         "[DEFAULT]\nbasis = /home/anna\n"
         "[json]\npath = %(basis)s/daten\n"
         "[csv]\nordner = export\npath = %(BASIS)s/%(ordner)s\n"
         "[absender]\n0 = 100%% Kaffee\n",
         {{"json", "path", "/home/anna/daten"},
          {"csv", "path", "/home/anna/export"},
          {"absender", "0", "100% Kaffee"},
          {"json", "basis", "/home/anna"},
          {"fehlt", "basis", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(c.text);
        // A new Config for each case: reading merges into memory, so a shared one would still hold
        // keys of the cases before.
        Config config;
        for (const Lookup& lookup : c.lookups)
            EXPECT_EQ(config.get(lookup.section, lookup.key), lookup.value) << lookup.section << "/" << lookup.key;
        EXPECT_EQ(read_text_file(file()), c.text) << "reading never writes";
    }
}

TEST_F(ConfigTest, SetIntoNewSectionAppendsAtTheEnd) {
    const std::string before = "[json]\npath = /daten\n\n[csv]\npath = /export\n\n";
    write_file(before);
    Config config;
    // The section need not exist, set creates it. The text before it comes out unchanged because
    // it already has the layout Config writes.
    config.set("absender", "2", "Musterstraße 1");
    EXPECT_EQ(read_text_file(file()), before + "[absender]\n2 = Musterstraße 1\n\n");
    EXPECT_EQ(config.get("absender", "2"), "Musterstraße 1");
}

TEST_F(ConfigTest, SettingsDialogOrderGivesTheDocumentedFile) {
    Config config;
    config.set("json", "path", "/a");
    config.set("csv", "path", "/b");
    // The second line is set to an empty text and must still be written, as "1 = " with a blank at
    // the end, so that the numbering has no gap.
    for (int i = 0; i < 4; ++i) config.set("absender", std::to_string(i), i == 1 ? "" : "Zeile " + std::to_string(i));
    EXPECT_EQ(read_text_file(file()),
              "[json]\npath = /a\n\n"
              "[csv]\npath = /b\n\n"
              "[absender]\n0 = Zeile 0\n1 = \n2 = Zeile 2\n3 = Zeile 3\n\n");
}

TEST_F(ConfigTest, AddSectionWritesOnlyWhenNew) {
    Config config;
    config.add_section("json");
    EXPECT_EQ(read_text_file(file()), "[json]\n\n");
    // An existing section is not written again: a hand edit stays as it is.
    write_text_file(file(), "# edited\n[json]\n");
    config.add_section("json");
    EXPECT_EQ(read_text_file(file()), "# edited\n[json]\n");
}

TEST_F(ConfigTest, EveryAccessSeesHandEdits) {
    Config config;
    config.set("json", "path", "/alt");
    // The edit happens while config is alive and holds /alt, so get has to read the file again to
    // return /neu.
    write_text_file(file(), "[json]\npath = /neu\n");
    EXPECT_EQ(config.get("json", "path"), "/neu");
}

// Reading adds and changes keys but removes none. The deleted path therefore stays in memory, and
// setting a key in another section brings it back, because the whole document is written.
TEST_F(ConfigTest, KeyDeletedByHandIsWrittenBackOnNextSet) {
    write_file("[json]\npath = /daten\n\n[csv]\npath = /export\n\n");
    Config config;
    write_text_file(file(), "[json]\n\n[csv]\npath = /export\n\n");
    // Still in memory from the first read.
    EXPECT_EQ(config.get("json", "path"), "/daten");
    config.set("csv", "path", "/anders");
    EXPECT_EQ(read_text_file(file()), "[json]\npath = /daten\n\n[csv]\npath = /anders\n\n");
}

TEST_F(ConfigTest, SetWithCapitalsStoresTheLowerCaseKey) {
    write_file("[json]\nPATH = /daten\n");
    Config config;
    // PATH from the file and Path from the call are the same key, path, so the file ends up with
    // one line and not two.
    config.set("json", "Path", "/neu");
    EXPECT_EQ(read_text_file(file()), "[json]\npath = /neu\n\n");
}

// The parameter is a pair: the text as set, and the same text as it must stand in the file.
class ConfigPercentTest : public ConfigTest, public testing::WithParamInterface<std::pair<std::string, std::string>> {};

// Any text set comes back exactly; in the file every "%" is doubled.
TEST_P(ConfigPercentTest, RoundTrip) {
    const auto& [value, in_file] = GetParam();
    {
        Config config;
        config.set("absender", "0", value);
        EXPECT_EQ(config.get("absender", "0"), value);
    }
    EXPECT_EQ(read_text_file(file()), "[absender]\n0 = " + in_file + "\n\n");
    // Starts with empty memory, so its value can only come from the file.
    Config fresh;
    EXPECT_EQ(fresh.get("absender", "0"), value);
    // Saving what was read gives the same file again.
    fresh.set("absender", "0", fresh.get("absender", "0"));
    EXPECT_EQ(read_text_file(file()), "[absender]\n0 = " + in_file + "\n\n");
}

// "%(path)s" has the form of a reference but is meant as text; stored as "%%(path)s" it is not
// expanded. "%%" checks that signs already doubled are doubled once more, to four.
INSTANTIATE_TEST_SUITE_P(Values, ConfigPercentTest,
                         testing::Values(std::pair{"10% Rabatt", "10%% Rabatt"}, std::pair{"%", "%%"},
                                         std::pair{"%%", "%%%%"}, std::pair{"%(path)s", "%%(path)s"},
                                         std::pair{"50%(x)s%", "50%%(x)s%%"}, std::pair{"no percent", "no percent"}));

TEST_F(ConfigTest, ValueSetWithBlanksReadsTrimmed) {
    Config config;
    config.set("absender", "3", "  mit Blanks  ");
    // get reads the file again, and there blanks around a value do not count, so the trimmed text
    // replaces the one just set.
    EXPECT_EQ(config.get("absender", "3"), "mit Blanks");
}

TEST_F(ConfigTest, CrlfFileIsRewrittenWithLineFeeds) {
    write_file("[json]\r\npath = /daten\r\n\r\n[csv]\r\npath = /export\r\n");
    Config config;
    config.set("csv", "path", "/neu");
    // Only the csv path was set, yet the lines of [json] lose their carriage returns too, since
    // the file is written as a whole.
    EXPECT_EQ(read_text_file(file()), "[json]\npath = /daten\n\n[csv]\npath = /neu\n\n");
}

TEST_F(ConfigTest, MultiLineValueRoundTrip) {
    Config config;
    config.set("absender", "0", "Zeile eins\nZeile zwei\n\nZeile vier");
    config.set("absender", "1", "danach");
    // Further lines of a value begin with a tab, which marks them as its continuation. The empty
    // third line gets one as well, and the key after it shows where the value ends.
    EXPECT_EQ(read_text_file(file()), "[absender]\n0 = Zeile eins\n\tZeile zwei\n\t\n\tZeile vier\n1 = danach\n\n");
    Config fresh;
    EXPECT_EQ(fresh.get("absender", "0"), "Zeile eins\nZeile zwei\n\nZeile vier");
    EXPECT_EQ(fresh.get("absender", "1"), "danach");
}

// name also becomes part of the test name, where GoogleTest allows only letters, digits and
// underscores.
struct DamagedCase {
    const char* name;
    std::string text;
    const char* expected;  // in the message, besides the file
};

class ConfigDamagedFileTest : public ConfigTest, public testing::WithParamInterface<DamagedCase> {};

// A damaged file fails every access and is never written over.
TEST_P(ConfigDamagedFileTest, ReportsFileAndLineAndWritesNothing) {
    Config config;
    config.set("json", "path", "/daten");
    // The file is damaged only after config has read and written it, because constructing a Config
    // on a damaged file already throws. Memory holds /daten by now, and get must fail all the
    // same.
    write_text_file(file(), GetParam().text);
    // Runs one access and expects an IniError that names file and problem, with the file left
    // alone. FAIL returns only from this lambda, so the remaining accesses are still tried.
    const auto check = [&](auto&& operation) {
        try {
            operation();
            FAIL() << "no error";
        } catch (const IniError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(file()), std::string::npos) << message;
            EXPECT_NE(message.find(GetParam().expected), std::string::npos) << message;
        }
        EXPECT_EQ(read_text_file(file()), GetParam().text);
    };
    check([&] { config.get("json", "path"); });
    check([&] { config.set("json", "path", "/neu"); });
    check([&] { config.add_section("neu"); });
    EXPECT_THROW(Config{}, IniError);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ConfigDamagedFileTest,
    testing::Values(
        DamagedCase{"LineBeforeSection", "path = /x\n[json]\n",
                    "Zeile 1: eine Zeile vor der ersten Abschnittsüberschrift"},
        DamagedCase{"Junk", "[json]\npath = /x\n\nunsinn\n", "Zeile 4: weder Abschnittsüberschrift"},
        DamagedCase{"EmptyKey", "[json]\n= /x\n", "Zeile 2: ein Schlüssel ohne Namen"},
        DamagedCase{"SectionTwice", "[json]\n[csv]\n[json]\n", "Zeile 3: der Abschnitt [json] steht zweimal"},
        DamagedCase{"KeyTwice", "[json]\npath = 1\nPath = 2\n", "Zeile 3: der Schlüssel \"path\" steht zweimal"},
        DamagedCase{"NotUtf8", "[absender]\n0 = M\xFCller\n", "Zeile 2: kein gültiger UTF-8-Text"}),
    [](const testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

TEST_F(ConfigTest, FailedReadLeavesMemoryUnchanged) {
    write_file("[json]\npath = /daten\n[csv]\npath = /export\n");
    Config config;
    // Fails on its last line, after a changed and a new key.
    write_text_file(file(), "[json]\npath = /kaputt\nneu = 1\n[csv]\n[json]\n");
    EXPECT_THROW(config.get("json", "path"), IniError);
    // Repaired by hand, without [json]: memory still holds the old values.
    write_text_file(file(), "[csv]\npath = /export\n");
    // The repaired file says nothing of [json], so this value comes from the first read.
    EXPECT_EQ(config.get("json", "path"), "/daten");
    EXPECT_EQ(config.get("json", "neu"), "");
}

TEST_F(ConfigTest, BadInterpolationFailsOnlyThatKey) {
    write_file("[json]\npath = 100%\n[csv]\npath = %(fehlt)s\nok = ja\n");
    // Constructing succeeds although two values are bad: references and percent signs are worked
    // out only when a key is read.
    Config config;
    try {
        config.get("json", "path");
        FAIL() << "no error";
    } catch (const IniError& e) {
        EXPECT_NE(std::string(e.what()).find(file()), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("[json]"), std::string::npos) << e.what();
    }
    EXPECT_THROW(config.get("csv", "path"), IniError);
    EXPECT_EQ(config.get("csv", "ok"), "ja");
    // set never refuses; it replaces the bad value.
    config.set("json", "path", "100%");
    // set stored the text as "100%%", which reads back as "100%".
    EXPECT_EQ(config.get("json", "path"), "100%");
}

TEST_F(ConfigTest, DirectoryInPlaceOfTheFile) {
    // Makes config.ini itself a directory, so its path exists but holds no text to read.
    std::filesystem::create_directories(file());
    Config config;  // reading skips it
    EXPECT_EQ(config.get("json", "path"), "");
    // Reading passes over the directory, but set must not lose the value silently and throws.
    EXPECT_THROW(config.set("json", "path", "/x"), FileError);
}

TEST_F(ConfigTest, UnreadableFileIsSkipped) {
    write_file("[json]\npath = /daten\n");
    ASSERT_EQ(chmod(file().c_str(), 0), 0);
    hand_to_ordinary_user(home_.path());
    // Root may read a file whatever its mode, so the check goes through as_ordinary_user. The
    // function returns an empty text on success and otherwise says what it could read.
    EXPECT_EQ(as_ordinary_user([]() -> std::string {
                  Config config;
                  const std::string path = config.get("json", "path");
                  return path.empty() ? "" : "read \"" + path + "\" from the unreadable file";
              }),
              "");
}

}  // namespace

// What the user reads when a file cannot be read or written: German, with
// the file, the reason in the user's language and what to do.

#include "settings/user_messages.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "settings/config.h"
#include "settings/file_names.h"
#include "settings/ini.h"
#include "system/disk.h"
#include "test_files.h"

namespace {

// One error and the text expected for it. Both sides are functions of the temporary directory,
// because the table is built before a test has made one and the paths in the texts depend on it.
struct MessageCase {
    const char* name;
    std::function<std::string(const TempDir&)> message;  // from the error built in the directory
    std::function<std::string(const TempDir&)> expected;
};

// GoogleTest prints a failing parameter through this operator; without it the struct would appear
// as raw bytes. It has to stay in the namespace of MessageCase to be found.
std::ostream& operator<<(std::ostream& out, const MessageCase& c) { return out << c.name; }

const MessageCase message_cases[] = {
    {"address file in a missing data directory",
     [](const TempDir& d) {
         // Same operation and error number as the next case; only the file's name differs. For the
         // address file the expected text speaks of the data folder and the settings, and leaves
         // out the system's reason.
         return user_message(FileError("write", d.file(std::string("fehlt/") + address_file_name), ENOENT));
     },
     [](const TempDir& d) {
         return "Der Datenordner " + d.file("fehlt") +
                " existiert nicht. Lege ihn an oder wähle in den Einstellungen einen anderen Ordner.";
     }},
    {"settings file in a missing directory",
     [](const TempDir& d) { return user_message(FileError("write", d.file("fehlt/config.ini"), ENOENT)); },
     [](const TempDir& d) {
         return "Die Datei " + d.file("fehlt/config.ini") +
                " konnte nicht geschrieben werden: No such file or directory. Der Ordner " + d.file("fehlt") +
                " existiert nicht.";
     }},
    {"no permission to write",
     [](const TempDir& d) { return user_message(FileError("write", d.file(address_file_name), EACCES)); },
     [](const TempDir& d) {
         return "Die Datei " + d.file(address_file_name) +
                " konnte nicht geschrieben werden: Permission denied. Prüfe, ob du die Datei und ihren Ordner "
                "ändern darfst.";
     }},
    {"no permission to read",
     [](const TempDir& d) { return user_message(FileError("read", d.file("config.ini"), EACCES)); },
     [](const TempDir& d) {
         return "Die Datei " + d.file("config.ini") +
                " konnte nicht gelesen werden: Permission denied. Prüfe, ob du die Datei lesen darfst.";
     }},
    {"full disk", [](const TempDir& d) { return user_message(FileError("write", d.file(address_file_name), ENOSPC)); },
     [](const TempDir& d) {
         return "Die Datei " + d.file(address_file_name) +
                " konnte nicht geschrieben werden: No space left on device. Schaffe Platz auf dem Datenträger und "
                "versuche es noch einmal.";
     }},
    {"read error without a remedy",
     [](const TempDir& d) { return user_message(FileError("read", d.file(address_file_name), EIO)); },
     [](const TempDir& d) {
         return "Die Datei " + d.file(address_file_name) + " konnte nicht gelesen werden: Input/output error.";
     }},
    {"a FIFO in the file's place",
     [](const TempDir& d) {
         ::mkfifo(d.file("config.ini").c_str(), 0600);
         // The error is built by hand, with no attempt to open the FIFO. ENXIO is what a
         // non-blocking open for writing reports when a FIFO has no reader.
         return user_message(FileError("write", d.file("config.ini"), ENXIO));
     },
     [](const TempDir& d) {
         return "Die Datei " + d.file("config.ini") +
                " konnte nicht geschrieben werden: No such device or address. Dort steht keine gewöhnliche Datei, "
                "sondern ein Gerät, eine Pipe oder ein Socket.";
     }},
    {"settings directory that cannot be created",
     [](const TempDir& d) {
         // The third argument must not reach the user: the expected message has only the
         // directory, the reason and the parent directory to check.
         return user_message(FileError::directory_not_created(d.file("datei/.config/x"), ENOTDIR, "technisch"));
     },
     [](const TempDir& d) {
         return "Der Ordner für die Einstellungen " + d.file("datei/.config/x") +
                " konnte nicht angelegt werden: Not a directory. Prüfe, ob du in " + d.file("datei/.config") +
                " Ordner anlegen darfst.";
     }},
    {"HOME not set", [](const TempDir&) { return user_message(HomeNotSet()); },
     [](const TempDir&) {
         return std::string(
             "Die Umgebungsvariable HOME ist nicht gesetzt, deshalb findet das Programm seine Einstellungen nicht. "
             "Starte es aus deiner Sitzung heraus, in der HOME gesetzt ist.");
     }},
    {"a damaged settings file",
     [](const TempDir&) {
         IniDocument settings;
         try {
             settings.read("[json]\n[json]\n", "/x/config.ini");
         } catch (const IniError& error) {
             return user_message(error);
         }
         return std::string("no error");
     },
     [](const TempDir&) {
         return std::string(
             "/x/config.ini, Zeile 2: der Abschnitt [json] steht zweimal in der Datei. Korrigiere die Datei mit "
             "einem Texteditor.");
     }},
    {"an error that already speaks to the user",
     [](const TempDir&) { return user_message(std::runtime_error("Die Adressdatei ist beschädigt")); },
     [](const TempDir&) { return std::string("Die Adressdatei ist beschädigt"); }},
};

class UserMessageTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(UserMessageTest, SaysWhatHappenedAndWhatToDo) {
    const MessageCase& c = GetParam();
    // Made before the child starts, so that both functions get the same directory and their paths
    // agree.
    const TempDir dir;
    // The reasons in English: the user's locale is the C library's own.
    EXPECT_EQ(run_in_child([&] {
                  setenv("LC_ALL", "C.UTF-8", 1);
                  const std::string got = c.message(dir);
                  const std::string want = c.expected(dir);
                  // An empty string means agreement; otherwise both whole texts come back and the
                  // outer comparison with the empty string prints them.
                  return got == want ? std::string() : "got:  " + got + "\nwant: " + want;
              }),
              "");
}

// Without a name generator the tests are numbered from 0 in table order, so a case added at the
// end leaves the other test names as they are.
INSTANTIATE_TEST_SUITE_P(Cases, UserMessageTest, ::testing::ValuesIn(message_cases));

// Under a German desktop the reason is the C library's German text, in UTF-8.
// The German locale is compiled into a directory of the test's own (LOCPATH),
// so the machine needs its source and libc's translations, not a generated
// system locale.
TEST(ReasonInUsersLanguage, GermanDesktopGetsTheGermanReason) {
    const TempDir locales;
    // The output name contains a slash, so localedef writes a directory there instead of adding to
    // the system's locale archive. Its last part has to equal the LANG value below, which is the
    // name looked up under LOCPATH.
    const std::string command = "localedef -i de_DE -f UTF-8 " + locales.file("de_DE.UTF-8") + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "localedef could not build de_DE.UTF-8";
    EXPECT_EQ(run_in_child([&] {
                  setenv("LOCPATH", locales.path().c_str(), 1);
                  // LC_ALL and LC_MESSAGES outrank LANG, so a value inherited from the machine
                  // running the test would hide the German locale.
                  unsetenv("LC_ALL");
                  unsetenv("LC_MESSAGES");
                  setenv("LANG", "de_DE.UTF-8", 1);
                  const std::string reason = reason_in_users_language(ENOSPC);
                  const std::string message = user_message(FileError("read", "/x/config.ini", EIO));
                  std::string wrong;
                  if (reason != "Auf dem Gerät ist kein Speicherplatz mehr verfügbar") wrong += "reason: " + reason;
                  if (message != "Die Datei /x/config.ini konnte nicht gelesen werden: Eingabe-/Ausgabefehler.") {
                      wrong += " message: " + message;
                  }
                  return wrong;
              }),
              "");
}

TEST(ReasonInUsersLanguage, ALocaleThatIsNotInstalledGivesTheEnglishReason) {
    EXPECT_EQ(run_in_child([] {
                  setenv("LC_ALL", "xx_YY.UTF-8", 1);
                  // No locale has this name, so there is no translation to find and the C
                  // library's English text must come through. On a mismatch the reason itself is
                  // returned, so the failure shows it.
                  const std::string reason = reason_in_users_language(ENOSPC);
                  return reason == "No space left on device" ? std::string() : reason;
              }),
              "");
}

struct BreakCase {
    const char* text;
    std::size_t line;  // characters that fit on a line
    const char* expected;
};

class BreakLongPathsTest : public ::testing::TestWithParam<BreakCase> {};

TEST_P(BreakLongPathsTest, BreaksOnlyBeforeASlashAndOnlyWhereAWordDoesNotFit) {
    const BreakCase& c = GetParam();
    // Counts bytes, which equals characters because the case texts are plain ASCII. The limit is
    // inclusive: with 10, /aaaa/bbbb fits exactly and the break comes before /cccc.
    const auto fits = [&](std::string_view piece) { return piece.size() <= c.line; };
    EXPECT_EQ(break_long_paths(c.text, fits), c.expected);
}

// The limit applies to a word, not to the whole text: the first case has 27 characters and stays
// as it is. In the second, /a/bb/ccc has 9 and /dddd would make 14, so the break falls between
// them. /einsehrlangername has 18 but no slash inside, so it overflows uncut, as does the word
// without a slash. Newlines already in the text are kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, BreakLongPathsTest,
    ::testing::Values(BreakCase{"Die Datei /a/b konnte nicht", 10, "Die Datei /a/b konnte nicht"},
                      BreakCase{"Die Datei /a/bb/ccc/dddd konnte", 10, "Die Datei /a/bb/ccc\n/dddd konnte"},
                      BreakCase{"/aaaa/bbbb/cccc/dddd", 10, "/aaaa/bbbb\n/cccc/dddd"},
                      BreakCase{"/einsehrlangername/x", 10, "/einsehrlangername\n/x"},
                      BreakCase{"einsehrlangerwortohnepfad", 10, "einsehrlangerwortohnepfad"},
                      BreakCase{"Pfad:\n\n/aaaa/bbbb/cccc ende", 10, "Pfad:\n\n/aaaa/bbbb\n/cccc ende"},
                      BreakCase{"", 10, ""}));

}  // namespace

/*
 * Exercises the first two steps of an import: reading a file's bytes and telling from them whether
 * they hold vCards or CSV. The reading tests build their files in a temporary directory and
 * compare either the exact bytes or the full German error text, path included. The format tests
 * need no file, since detection works on a byte string taken from a table of cases.
 */
#include "import/import_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "import/import_error.h"
#include "test_files.h"

namespace {

// Runs the action and hands back the message of the ImportError it throws, or "(no error)" if it
// returns normally. Another type of exception passes through and fails the test.
std::string error_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const ImportError& error) {
        return error.what();
    }
    return "(no error)";
}

TEST(ReadImportFileTest, GivesTheBytesAsTheyAre) {
    TempDir dir;
    using namespace std::string_literals;
    // The s suffix keeps the NUL inside the string; a plain literal would end the text after
    // "ler".
    const std::string bytes = "Firma;Name\r\nM\xFCller\0;x\r\n"s;
    write_text_file(dir.file("a.csv"), bytes);
    EXPECT_EQ(read_import_file(dir.file("a.csv")), bytes);
}

TEST(ReadImportFileTest, SaysWhyAFileCannotBeRead) {
    TempDir dir;
    const std::string missing = dir.file("fehlt.csv");
    EXPECT_EQ(error_of([&] { read_import_file(missing); }), "Die Datei \"" + missing + "\" gibt es nicht.");
    EXPECT_EQ(error_of([&] { read_import_file(dir.path()); }), "\"" + dir.path() + "\" ist ein Ordner, keine Datei.");

    write_text_file(dir.file("leer.csv"), "");
    EXPECT_EQ(error_of([&] { read_import_file(dir.file("leer.csv")); }),
              "Die Datei \"" + dir.file("leer.csv") + "\" ist leer.");

    // A plain open of a FIFO for reading waits for a writer, and there is none here, so the file
    // type must be settled without such a wait or the test hangs.
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    EXPECT_EQ(error_of([&] { read_import_file(dir.file("fifo")); }),
              "\"" + dir.file("fifo") + "\" ist keine gewöhnliche Datei.");

    // A sparse file: large, but nothing is written to disk.
    write_text_file(dir.file("gross.csv"), "");
    ASSERT_EQ(::truncate(dir.file("gross.csv").c_str(), static_cast<off_t>(max_import_file_size) + 1), 0);
    EXPECT_EQ(error_of([&] { read_import_file(dir.file("gross.csv")); }),
              "Die Datei \"" + dir.file("gross.csv") + "\" ist zu groß für einen Adressimport (mehr als 64 MB).");
}

struct FormatCase {
    const char* what;
    std::string bytes;
    ImportFormat format;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.what; }

class DetectFormatTest : public testing::TestWithParam<FormatCase> {};

TEST_P(DetectFormatTest, TellsVcardFromCsv) { EXPECT_EQ(detect_import_format(GetParam().bytes), GetParam().format); }

// The UTF-16 bytes need an explicit length because the literal holds NULs: 2 for the mark plus 11
// letters of 2 bytes make 24.
INSTANTIATE_TEST_SUITE_P(Table, DetectFormatTest,
                         testing::Values(FormatCase{"a vCard", "BEGIN:VCARD\r\nVERSION:3.0\r\n", ImportFormat::vcard},
                                         FormatCase{"lower case after mark and blank lines",
                                                    "\xEF\xBB\xBF\r\n  \tbegin:vcard\n", ImportFormat::vcard},
                                         FormatCase{"UTF-16 with mark",
                                                    std::string("\xFF\xFE"
                                                                "B\0E\0G\0I\0N\0:\0V\0C\0A\0R\0D\0",
                                                                24),
                                                    ImportFormat::vcard},
                                         FormatCase{"a CSV file", "Firma;Name\r\n", ImportFormat::csv},
                                         FormatCase{"a CSV file that mentions vCards later",
                                                    "Name,Notiz\nA,BEGIN:VCARD\n", ImportFormat::csv},
                                         FormatCase{"cut short", "BEGIN:VCAR", ImportFormat::csv},
                                         FormatCase{"nothing", "", ImportFormat::csv}));

}  // namespace

/*
 * Runs the label export against real files in a temporary directory and compares the result byte
 * for byte. A label is two CSV rows ending in CRLF, the sender's four fields and then the address,
 * and the pair is repeated as often as the address's count says. The fixture supplies a private
 * home, a Config over it and the target path; tests store sender lines through Config, export, and
 * read the file back. The CountLabelsTest cases need no files and check the total, the error for a
 * bad count and the question asked before very large exports.
 */
#include "export/label_export.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "record/record_order.h"
#include "settings/config.h"
#include "system/atomic_file.h"
#include "test_files.h"

namespace {

AddressRecord address(const std::string& aktiv, const std::string& firma, const std::string& name,
                      const std::string& strasse, const std::string& plzort, const std::string& anzahl) {
    // Runs on across all tests of the process, so two records with the same texts still differ in
    // their record_id.
    static RecordId next_id = 0;
    AddressRecord record = AddressRecord::object();
    record["record_id"] = next_id++;
    record["aktiv"] = aktiv;
    record["firma"] = firma;
    record["name"] = name;
    record["strasse"] = strasse;
    record["plzort"] = plzort;
    record["email"] = "";
    record["anzahl"] = anzahl;
    return record;
}

// Gives bare file names as a set, because directory_iterator promises no order. Comparing the
// whole set also reveals a temporary file left beside the label file.
std::set<std::string> names_in(const std::string& directory) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// A private HOME, so Config reads and writes a settings file of the test's own.
class LabelExportTest : public testing::Test {
protected:
    // The order matters: the home must be switched before Config is constructed, or Config would
    // work on the settings of whoever runs the tests. The optionals exist to delay both
    // constructions until here.
    void SetUp() override {
        scoped_home_.emplace(home_.path());
        config_.emplace();
        csv_file_ = out_.file(label_file_name);
    }

    void set_sender(const std::string& l0, const std::string& l1, const std::string& l2, const std::string& l3) {
        config_->set("absender", "0", l0);
        config_->set("absender", "1", l1);
        config_->set("absender", "2", l2);
        config_->set("absender", "3", l3);
    }

    // An exception from export_labels passes straight through, so tests that expect one call
    // export_labels themselves inside a try block.
    std::string export_and_read(const AddressList& addresses) {
        export_labels(addresses, *config_, csv_file_);
        return read_text_file(csv_file_);
    }

    // Members are destroyed in reverse order: Config goes first, then the switched home, and the
    // directories they rely on go last. Keep the directories declared above the optionals.
    TempDir home_;
    TempDir out_;
    std::optional<ScopedHome> scoped_home_;
    std::optional<Config> config_;
    std::string csv_file_;
};

// A complete row including its line end, so it can be put directly before an address row. Blanks
// and umlauts do not cause quoting.
const std::string quendal_sender = "Quendal AG,Postfach 12,8000 Zürich,Schweiz\r\n";

// An empty company drops its field altogether instead of leaving a leading comma, so the second
// address has three fields. Its name is quoted because of the comma inside, and the count of 2
// repeats sender and address together.
TEST_F(LabelExportTest, CompanyAddressHasFourFieldsOthersThree) {
    set_sender("Quendal AG", "Postfach 12", "8000 Zürich", "Schweiz");
    const AddressList addresses = {
        address("x", "Firma", "Max Muster", "Hauptstr. 1", "12345 Ort", "2"),
        address("x", "", "Muster, Erika", "Weg 2", "54321 Dorf", "1"),
    };
    EXPECT_EQ(export_and_read(addresses),
              quendal_sender + "Firma,Max Muster,Hauptstr. 1,12345 Ort\r\n" +  //
                  quendal_sender + "Firma,Max Muster,Hauptstr. 1,12345 Ort\r\n" + quendal_sender +
                  "\"Muster, Erika\",Weg 2,54321 Dorf\r\n");
}

// A quote inside a field is doubled and the field put in quotes. The empty third sender line stays
// as an empty field, unlike an empty company in an address row.
TEST_F(LabelExportTest, SenderLinesWithCommasAndQuotesAreQuoted) {
    set_sender("Muster, GmbH", "Das \"Haus\" am See", "", "CH");
    const AddressList addresses = {address("x", "", "A", "B", "C", "1")};
    EXPECT_EQ(export_and_read(addresses), "\"Muster, GmbH\",\"Das \"\"Haus\"\" am See\",,CH\r\nA,B,C\r\n");
}

TEST_F(LabelExportTest, SenderLinesNeverSetGiveEmptyFields) {
    const AddressList addresses = {address("x", "", "A", "B", "C", "1")};
    // Three commas are four empty fields: the sender row is written even when no sender line
    // exists.
    EXPECT_EQ(export_and_read(addresses), ",,,\r\nA,B,C\r\n");

    config_->set("absender", "0", "Eins");
    config_->set("absender", "1", "Zwei");
    config_->set("absender", "2", "Drei");
    EXPECT_EQ(export_and_read(addresses), "Eins,Zwei,Drei,\r\nA,B,C\r\n");
}

TEST_F(LabelExportTest, EachExportReadsTheSettingsFileAgain) {
    set_sender("Alt", "", "", "");
    const AddressList addresses = {address("x", "", "A", "B", "C", "1")};
    EXPECT_EQ(export_and_read(addresses), "Alt,,,\r\nA,B,C\r\n");

    // Changed behind Config's back, as by hand or by a second program.
    write_text_file(config_->config_file(), "[absender]\n0 = Neu\n3 = Ende\n");
    // Keys 1 and 2 are absent from the new file and come out empty. A value kept from before would
    // show up as "Alt" in the first field.
    EXPECT_EQ(export_and_read(addresses), "Neu,,,Ende\r\nA,B,C\r\n");
}

// Only "Gilt" gets labels: its count " +002 " is read as 2, with blanks, plus sign and leading
// zeros accepted. Active means exactly "x", so "X", " x" and "ja" are passed over. The count
// "drei" raises no error because its address is inactive.
TEST_F(LabelExportTest, OnlyActiveAddressesWithPositiveCountsWriteLabels) {
    set_sender("S", "", "", "");
    const AddressList addresses = {
        address("x", "", "Null", "s", "o", "0"),      address("x", "", "Minus", "s", "o", "-3"),
        address("x", "", "Leer", "s", "o", ""),       address("", "", "Inaktiv", "s", "o", "1"),
        address("X", "", "Gross", "s", "o", "1"),     address(" x", "", "Blank", "s", "o", "1"),
        address("ja", "", "Ja", "s", "o", "1"),       address("", "", "InaktivUngueltig", "s", "o", "drei"),
        address("x", "", "Gilt", "s", "o", " +002 "),
    };
    EXPECT_EQ(export_and_read(addresses), "S,,,\r\nGilt,s,o\r\nS,,,\r\nGilt,s,o\r\n");
}

// Having nothing to print is no error: an empty list, or one with only an inactive address, still
// produces a file, without any sender row.
TEST_F(LabelExportTest, NoLabelsGiveAnEmptyFileReplacingTheOld) {
    write_text_file(csv_file_, "alter Inhalt\r\n");
    EXPECT_EQ(export_and_read({}), "");
    EXPECT_EQ(export_and_read({address("", "F", "N", "S", "O", "5")}), "");
}

// Neither company nor name is sorted: Beta stays before Alpha and Zoe before Max, and the repeated
// labels of one address stay together.
TEST_F(LabelExportTest, LabelsFollowTheListOrder) {
    set_sender("S", "", "", "");
    const AddressList addresses = {
        address("x", "Beta", "Anna", "s", "o", "1"),
        address("x", "Alpha", "Zoe", "s", "o", "2"),
        address("x", "Alpha", "Max", "s", "o", "1"),
    };
    EXPECT_EQ(export_and_read(addresses),
              "S,,,\r\nBeta,Anna,s,o\r\n"
              "S,,,\r\nAlpha,Zoe,s,o\r\nS,,,\r\nAlpha,Zoe,s,o\r\n"
              "S,,,\r\nAlpha,Max,s,o\r\n");
}

TEST_F(LabelExportTest, InvalidCountStopsBeforeAnythingIsWritten) {
    const std::string old_content = "alter Inhalt\r\n";
    // A count of blanks alone is invalid, whereas an empty one means no labels.
    // 9223372036854775808 is one more than the largest signed 64-bit number.
    for (const std::string bad : {"drei", "  ", "1_000", "9223372036854775808", "2.5"}) {
        SCOPED_TRACE(bad);
        write_text_file(csv_file_, old_content);
        // The valid first address would leave a label behind if rows were written before all
        // counts were checked. The third is invalid too, so the error has to name the first bad
        // one, addresses[1].
        const AddressList addresses = {
            address("x", "Gut", "Erster", "s", "o", "1"),
            address("x", "Firma GmbH", "Max Muster", "s", "o", bad),
            address("x", "Auch", "Schlecht", "s", "o", "vier"),
        };
        try {
            export_labels(addresses, *config_, csv_file_);
            // ADD_FAILURE does not leave the test, so the file checks below and the remaining bad
            // counts still run.
            ADD_FAILURE() << "no InvalidCountError";
        } catch (const InvalidCountError& e) {
            EXPECT_EQ(e.record(), addresses[1]);
            EXPECT_EQ(std::string(e.what()), "Ungültige Anzahl \"" + bad + "\" bei Adresse \"Firma GmbH, Max Muster\"");
        }
        EXPECT_EQ(read_text_file(csv_file_), old_content);
        EXPECT_EQ(names_in(out_.path()), std::set<std::string>{label_file_name});
    }
}

TEST_F(LabelExportTest, CheckedCountsWriteWhatTheCheckingExportWrites) {
    set_sender("Quendal AG", "Das \"Haus\", am See", "", "CH");
    // The labels number 3 + 2 + 1 = 6; zero, negative, empty and inactive entries add none. The
    // line break inside the name "Muster\r\nErika" is kept within quotes, so that address row
    // spans two lines of text.
    const AddressList addresses = {
        address("x", "Firma, GmbH", "Max Muster", "Hauptstr. 1", "12345 Ort", "3"),
        address("", "Inaktiv", "I", "s", "o", "kaputt"),
        address("x", "", "Muster\r\nErika", "Weg 2", "54321 Dorf", " +2 "),
        address("x", "", "Null", "s", "o", "0"),
        address("x", "", "Minus", "s", "o", "-4"),
        address("x", "", "Leer", "s", "o", ""),
        address("x", "Letzte", "L", "s", "o", "1"),
    };
    const std::string sender = "Quendal AG,\"Das \"\"Haus\"\", am See\",,CH\r\n";
    const std::string firma = sender + "\"Firma, GmbH\",Max Muster,Hauptstr. 1,12345 Ort\r\n";
    const std::string erika = sender + "\"Muster\r\nErika\",Weg 2,54321 Dorf\r\n";
    const std::string expected = firma + firma + firma + erika + erika + sender + "Letzte,L,s,o\r\n";
    EXPECT_EQ(export_and_read(addresses), expected);

    // Overwrites the first result, so the second comparison cannot pass on what the first export
    // left there.
    write_text_file(csv_file_, "alter Inhalt\r\n");
    const RecordOrder order = list_order(addresses);
    // This form takes the order and the total worked out beforehand by count_labels, and must give
    // the same bytes as the form that starts from the plain list.
    export_labels(order, count_labels(order), *config_, csv_file_);
    EXPECT_EQ(read_text_file(csv_file_), expected);
}

TEST_F(LabelExportTest, ACountFoundInvalidAfterAllLeavesTheLabelFileUnchanged) {
    // Counts that were not those checked: the export stops at the first one
    // it reaches, after it has begun to write.
    const std::string old_content = "alter Inhalt\r\n";
    write_text_file(csv_file_, old_content);
    const AddressList addresses = {
        address("x", "Gut", "Erster", "s", "o", "5000"),
        address("x", "Firma GmbH", "Max Muster", "s", "o", "zwei"),
        address("x", "Auch", "Schlecht", "s", "o", "vier"),
    };
    try {
        // 5000 is the count of the first address alone, given by hand because count_labels would
        // already throw at "zwei". With no sender set a label takes 5 + 16 bytes, so 105000 bytes
        // precede the bad count.
        export_labels(list_order(addresses), 5000, *config_, csv_file_);
        ADD_FAILURE() << "no InvalidCountError";
    } catch (const InvalidCountError& e) {
        EXPECT_EQ(e.record(), addresses[1]);
    }
    EXPECT_EQ(read_text_file(csv_file_), old_content);
    EXPECT_EQ(names_in(out_.path()), std::set<std::string>{label_file_name});
}

struct LabelTotalCase {
    const char* what;
    AddressList addresses;
    // The expected sum, in the type count_labels returns, since two of the cases' largest counts
    // together exceed a signed 64-bit number.
    CountSum labels;
};

TEST(CountLabelsTest, SumsThePositiveCountsOfActiveAddressesExactly) {
    const std::string max = "9223372036854775807";
    // Converted to CountSum before any adding: max64 + max64 on plain 64-bit integers would
    // overflow.
    const CountSum max64 = INT64_MAX;
    // Negative counts add zero and are not subtracted. The smallest 64-bit number is still a valid
    // count, so the last case must neither throw nor lower the total.
    const std::vector<LabelTotalCase> cases = {
        {"no addresses", {}, 0},
        {"empty, zero and negative counts",
         {address("x", "", "A", "", "", ""), address("x", "", "B", "", "", "0"), address("x", "", "C", "", "", "-5"),
          address("x", "", "D", "", "", "2")},
         2},
        {"inactive ones, also with counts that are no number",
         {address("", "", "A", "", "", "7"), address("X", "", "B", "", "", "viele"),
          address("x", "", "C", "", "", " 3 ")},
         3},
        {"two of the largest count",
         {address("x", "", "A", "", "", max), address("x", "", "B", "", "", max)},
         max64 + max64},
        {"the smallest count takes nothing away",
         {address("x", "", "A", "", "", max), address("x", "", "B", "", "", "-9223372036854775808")},
         max64},
    };
    for (const LabelTotalCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The message prints the total as decimal digits, which a bare EXPECT_TRUE would not show.
        EXPECT_TRUE(count_labels(c.addresses) == c.labels) << decimal_text(count_labels(c.addresses));
    }
}

// "nie" belongs to an inactive address and is skipped, and 9223372036854775807 is just within
// range. The next count is one too large, so addresses[2] is reported and "zwei" is not.
TEST(CountLabelsTest, TheFirstActiveAddressWithAnInvalidCountIsNamed) {
    const AddressList addresses = {
        address("", "", "Inaktiv", "", "", "nie"), address("x", "", "Riesig", "", "", "9223372036854775807"),
        address("x", "", "Erste", "", "", "9223372036854775808"), address("x", "", "Zweite", "", "", "zwei")};
    try {
        count_labels(addresses);
        ADD_FAILURE() << "no InvalidCountError";
    } catch (const InvalidCountError& e) {
        EXPECT_EQ(e.record(), addresses[2]);
    }
}

// The limit itself asks nothing: 1000000 gives nullopt and 1000001 gives the question.
TEST(CountLabelsTest, MoreThanAMillionLabelsAreAskedFor) {
    EXPECT_EQ(many_labels_question(0), std::nullopt);
    EXPECT_EQ(many_labels_question(1'000'000), std::nullopt);
    EXPECT_EQ(many_labels_question(1'000'001), "Es werden 1000001 Etiketten exportiert. Fortfahren?");
    // The cast comes before the multiplication, so doubling happens in CountSum and gives
    // 18446744073709551614 without overflow.
    EXPECT_EQ(many_labels_question(static_cast<CountSum>(INT64_MAX) * 2),
              "Es werden 18446744073709551614 Etiketten exportiert. Fortfahren?");
}

// With only a company or only a name, the message shows that one alone, without the ", " that
// joins the two when both are present.
TEST_F(LabelExportTest, InvalidCountMessageNamesWhatTheAddressHas) {
    EXPECT_STREQ(InvalidCountError(address("x", "", "Max Muster", "", "", "x")).what(),
                 "Ungültige Anzahl \"x\" bei Adresse \"Max Muster\"");
    EXPECT_STREQ(InvalidCountError(address("x", "Firma", "", "", "", "?")).what(),
                 "Ungültige Anzahl \"?\" bei Adresse \"Firma\"");
}

// Paths the label file cannot be written to: the error names the path and
// its reason, and nothing on the way is created or changed.
TEST_F(LabelExportTest, PathsThatCannotTakeTheFileAreReportedAndNothingChanges) {
    struct Case {
        const char* what;
        std::string relative_path;
        int expected_errno;
    };
    for (const Case& c :
         {Case{"missing directory on the path", std::string("fehlt/") + label_file_name, ENOENT},
          Case{"plain file in place of the directory", std::string("datei/") + label_file_name, ENOTDIR},
          Case{"directory in place of the file", "ordner", EISDIR}}) {
        SCOPED_TRACE(c.what);
        // A new directory for each case, so the comparison of names below sees only what this one
        // export did.
        TempDir out;
        write_text_file(out.file("datei"), "kein Verzeichnis");
        std::filesystem::create_directory(out.file("ordner"));
        const std::string path = out.file(c.relative_path);
        try {
            // The address is active and its count valid, so the path is the only thing that can
            // make the export fail.
            export_labels({address("x", "", "A", "B", "C", "1")}, *config_, path);
            ADD_FAILURE() << "no FileError";
        } catch (const FileError& e) {
            EXPECT_EQ(e.error_number(), c.expected_errno);
            // The error carries the path the caller asked for, not the name of some intermediate
            // file.
            EXPECT_EQ(e.path(), path);
        }
        EXPECT_EQ(names_in(out.path()), (std::set<std::string>{"datei", "ordner"}));
        EXPECT_EQ(read_text_file(out.file("datei")), "kein Verzeichnis");
        EXPECT_TRUE(names_in(out.file("ordner")).empty());
    }
}

TEST_F(LabelExportTest, LargeCountWritesEveryLabel) {
    set_sender("Quendal AG", "Postfach 12", "8000 Zürich", "Schweiz");
    const int count = 200000;
    const std::string pair = quendal_sender + "Firma,Max Muster,Hauptstr. 1,12345 Ort\r\n";
    const AddressList addresses = {
        address("x", "Firma", "Max Muster", "Hauptstr. 1", "12345 Ort", std::to_string(count)),
        address("x", "", "Letzte", "Gasse", "Ort", "1"),
    };
    const std::string content = export_and_read(addresses);

    const std::string last = quendal_sender + "Letzte,Gasse,Ort\r\n";
    // An ASSERT, because the offsets used below rest on this size: on shorter content, compare and
    // substr could throw out_of_range.
    ASSERT_EQ(content.size(), pair.size() * count + last.size());
    std::size_t rows = 0;
    for (std::size_t at = content.find("\r\n"); at != std::string::npos; at = content.find("\r\n", at + 2)) {
        ++rows;
    }
    // Two rows per label: 200000 + 1 labels make 400002 line ends.
    EXPECT_EQ(rows, 2u * count + 2);
    // Every label whole, also where the writes were split.
    for (int i = 0; i < count; ++i) {
        // Stops at the first damaged label, where an EXPECT could report up to 200000 failures.
        ASSERT_EQ(content.compare(pair.size() * i, pair.size(), pair), 0) << "label " << i;
    }
    EXPECT_EQ(content.substr(pair.size() * count), last);
}

}  // namespace

// The label file holds people's addresses: a new one is the user's alone,
// whatever the umask lets through; one the user opened to others keeps
// its mode.
TEST_F(LabelExportTest, ANewLabelFileIsPrivateAndAReplacedOneKeepsItsMode) {
    const AddressList addresses = {address("x", "", "Anna", "Weg 1", "8000 Zürich", "1")};
    // With a umask of 0 nothing is masked out, so the 0600 expected below has to come from the
    // export itself.
    UmaskGuard mask(0);
    export_labels(addresses, *config_, csv_file_);
    EXPECT_EQ(mode_of(csv_file_), 0600u);
    std::filesystem::permissions(csv_file_, std::filesystem::perms(0644));
    export_labels(addresses, *config_, csv_file_);
    EXPECT_EQ(mode_of(csv_file_), 0644u);
}

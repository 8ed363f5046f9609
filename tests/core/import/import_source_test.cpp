/*
 * Tests the whole way from a path to usable addresses: the file is read, its kind is told from the
 * content, and the source yields addresses and a note for the user. For CSV the addresses are
 * worked out through the table's column mapping, for vCards they come from the cards. The files
 * are fixtures or small ones written into a temporary directory, among them very wide tables and
 * files that must be refused.
 */
#include "import/import_source.h"

#include <gtest/gtest.h>

#include <string>

#include "fixture_path.h"
#include "import/import_error.h"
#include "test_files.h"

namespace {

std::string fixture_file(const std::string& name) { return std::string(IMPORT_FIXTURES) + "/" + name; }

TEST(ReadImportSourceTest, TellsTheKindByTheContent) {
    TempDir dir;
    // A vCard file under a CSV name is read as vCards.
    write_text_file(dir.file("karten.csv"), fixture("contacts_v40.vcf"));
    const ImportSource cards = read_import_source(dir.file("karten.csv"));
    EXPECT_EQ(cards.format, ImportFormat::vcard);
    ASSERT_FALSE(cards.addresses().empty());
    EXPECT_EQ(cards.addresses().front().name, "Erika Mustermann");

    const ImportSource table = read_import_source(fixture_file("kunden_excel_cp1252.csv"));
    EXPECT_EQ(table.format, ImportFormat::csv);
    EXPECT_TRUE(table.table.has_header);
    ASSERT_EQ(table.addresses().size(), table.table.data_row_count());
    EXPECT_EQ(table.addresses().front().firma, "Bäckerei Müller GmbH");
}

TEST(ReadImportSourceTest, TheAddressesFollowTheMapping) {
    ImportSource source = read_import_source(fixture_file("kunden_excel_cp1252.csv"));
    // Points the e-mail field at column 0, which holds the company. As the mapping is changed
    // after reading, addresses() has to apply it at the call and not return a list made earlier.
    source.table.mapping[ImportField::email] = {0, std::nullopt};
    EXPECT_EQ(source.addresses().front().email, "Bäckerei Müller GmbH");
}

TEST(ReadImportSourceTest, AFileWithoutAUsableAddressIsRefused) {
    TempDir dir;
    // A header without rows, rows with neither company nor name, and a card with nothing but an
    // e-mail address: each parses, yet leaves no address to import.
    const struct {
        const char* name;
        const char* content;
    } cases[] = {
        {"kopf.csv", "Firma;Name;Ort\n"},
        {"ohne_namen.csv", "Firma;Name;Ort\n;;Berlin\n;;Köln\n"},
        {"leer.vcf", "BEGIN:VCARD\nVERSION:3.0\nEMAIL:a@b.example\nEND:VCARD\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_text_file(dir.file(c.name), c.content);
        EXPECT_THROW(read_import_source(dir.file(c.name)), ImportError);
    }
    EXPECT_THROW(read_import_source(dir.file("fehlt.csv")), ImportError);
}

// The shapes that once froze the program or took gigabytes, small: each
// is read, and what is left out is said.
TEST(ReadImportSourceTest, AHeaderOfThousandsOfColumnsKeepsTheFirstOnes) {
    TempDir dir;
    std::string text = "Name;Straße;PLZ;Ort";
    // Four named columns plus 5000 repeated ones give the 5004 that columns_in_file() reports,
    // while column_count() stops at 200.
    for (int i = 0; i < 5000; ++i) text += ";PLZ";
    text += "\nAnna Muster;Weg 1;1067;Dresden\nBert;Gasse 2;01069;Dresden;01234\n";
    write_text_file(dir.file("breit.csv"), text);
    const ImportSource source = read_import_source(dir.file("breit.csv"));
    EXPECT_EQ(source.table.table.column_count(), 200u);
    EXPECT_EQ(source.table.table.columns_in_file(), 5004u);
    EXPECT_EQ(source.note(),
              "Die Datei hat 5004 Spalten; angeboten werden die ersten 200, weitere Spalten werden nicht importiert.");
    const auto addresses = source.addresses();
    ASSERT_EQ(addresses.size(), 2u);
    EXPECT_EQ(addresses[0].strasse, "Weg 1");
    // The file says 1067; the lost leading zero is put back.
    EXPECT_EQ(addresses[0].plzort, "01067 Dresden");
}

TEST(ReadImportSourceTest, ARowOfSeparatorsKeepsNothingOfThem) {
    TempDir dir;
    // One separator stands between the two filled cells and 200000 follow, so the row has 200002
    // cells, of which the table keeps two columns.
    std::string text = "Name;Ort\nAnna;Dresden" + std::string(200000, ';') + "\nBert;Leipzig\n";
    write_text_file(dir.file("trenner.csv"), text);
    const ImportSource source = read_import_source(dir.file("trenner.csv"));
    EXPECT_EQ(source.table.table.column_count(), 2u);
    EXPECT_EQ(source.table.table.columns_in_file(), 200002u);
    const auto addresses = source.addresses();
    ASSERT_EQ(addresses.size(), 2u);
    EXPECT_EQ(addresses[0].plzort, "Dresden");
    EXPECT_EQ(addresses[1].name, "Bert");
}

TEST(ReadImportSourceTest, TheNoteOfAVcardFileCountsItsCards) {
    TempDir dir;
    // Anna's card has no END:VCARD and is closed by the next BEGIN, hence two cards read and one
    // without its end.
    write_text_file(dir.file("karten.vcf"),
                    "BEGIN:VCARD\nFN:Anna\nADR:;;Weg 1;Bonn;;53111;\nBEGIN:VCARD\nFN:Bert\nADR:;;Weg 2;Bonn;;53111;\n"
                    "END:VCARD\n");
    const ImportSource source = read_import_source(dir.file("karten.vcf"));
    EXPECT_EQ(source.note(), "2 Karten gelesen, davon 1 ohne END:VCARD.");
    EXPECT_EQ(source.addresses().size(), 2u);
    EXPECT_EQ(read_import_source(fixture_file("kunden_excel_cp1252.csv")).note(), "");
}

}  // namespace

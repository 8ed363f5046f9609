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
    source.table.mapping[ImportField::email] = {0, std::nullopt};
    EXPECT_EQ(source.addresses().front().email, "Bäckerei Müller GmbH");
}

TEST(ReadImportSourceTest, AFileWithoutAUsableAddressIsRefused) {
    TempDir dir;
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

}  // namespace

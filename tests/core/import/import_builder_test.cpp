#include "import/import_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/import_error.h"

namespace {

ImportedAddress named(std::string name) {
    ImportedAddress address;
    address.name = std::move(name);
    return address;
}

AddressRecord stored(const std::string& firma, const std::string& name, const std::string& strasse,
                     const std::string& plzort) {
    AddressRecord record = AddressRecord::object();
    record["record_id"] = 7;
    record["aktiv"] = "";
    record["firma"] = firma;
    record["name"] = name;
    record["strasse"] = strasse;
    record["plzort"] = plzort;
    record["email"] = "alt@example.de";
    record["anzahl"] = "4";
    return record;
}

TEST(BuildImportTest, BuildsRecordsAsInsertDoesWithoutId) {
    const std::vector<ImportedAddress> candidates = {
        {" Meier GmbH ", "Hans Meier", "Weg 1\r\nHinterhaus", "01067 Dresden", " hm@example.de ", " 3 "}};
    const ImportResult result = build_import(candidates, {});
    ASSERT_EQ(result.records.size(), 1u);
    EXPECT_EQ(result.records[0].dump(),
              R"({"aktiv":"x","firma":"Meier GmbH","name":"Hans Meier","strasse":"Weg 1, Hinterhaus",)"
              R"("plzort":"01067 Dresden","email":"hm@example.de","anzahl":"3"})");
}

struct CountCase {
    std::string in_file;
    std::string stored;
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << testing::PrintToString(c.in_file); }

class ImportedCountTest : public testing::TestWithParam<CountCase> {};

TEST_P(ImportedCountTest, IsTheFilesWholeNumberElseOne) {
    ImportedAddress address = named("X");
    address.anzahl = GetParam().in_file;
    const ImportResult result = build_import(std::vector{address}, {});
    ASSERT_EQ(result.records.size(), 1u);
    EXPECT_EQ(result.records[0]["anzahl"], GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Table, ImportedCountTest,
                         testing::Values(CountCase{"", "1"}, CountCase{"2", "2"}, CountCase{" 12 ", "12"},
                                         CountCase{"007", "7"}, CountCase{"+3", "3"}, CountCase{"0", "0"},
                                         CountCase{"-1", "-1"}, CountCase{"zwei", "1"}, CountCase{"1,5", "1"},
                                         CountCase{"2 Stück", "1"},
                                         CountCase{"9223372036854775807", "9223372036854775807"},
                                         CountCase{"9223372036854775808", "1"}));

struct SameCase {
    const char* what;
    ImportedAddress candidate;
    bool already_present;
};

void PrintTo(const SameCase& c, std::ostream* os) { *os << c.what; }

class AlreadyPresentTest : public testing::TestWithParam<SameCase> {};

// Against the stored address "Bäckerei Müller" / "Jürgen Müller" /
// "Straße 1" / "01067 Dresden".
TEST_P(AlreadyPresentTest, ComparesCompanyNameStreetAndTownCaseIgnored) {
    const AddressList existing = {stored("Bäckerei Müller", "Jürgen Müller", "Straße 1", "01067 Dresden")};
    const ImportResult result = build_import(std::vector{GetParam().candidate}, existing);
    EXPECT_EQ(result.already_present, GetParam().already_present ? 1u : 0u);
    EXPECT_EQ(result.imported(), GetParam().already_present ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AlreadyPresentTest,
    testing::Values(
        SameCase{"the same", {"Bäckerei Müller", "Jürgen Müller", "Straße 1", "01067 Dresden", "", ""}, true},
        SameCase{
            "other case, umlauts too", {"BÄCKEREI MÜLLER", "jürgen müller", "STRAẞE 1", "01067 DRESDEN", "", ""}, true},
        SameCase{
            "blanks around", {" Bäckerei Müller", "Jürgen Müller ", " Straße 1 ", "01067 Dresden\t", "", ""}, true},
        SameCase{"other e-mail and count",
                 {"Bäckerei Müller", "Jürgen Müller", "Straße 1", "01067 Dresden", "x@y.de", "9"},
                 true},
        SameCase{"ß is not ss", {"Bäckerei Müller", "Jürgen Müller", "Strasse 1", "01067 Dresden", "", ""}, false},
        SameCase{"ü is not ue", {"Bäckerei Mueller", "Jürgen Müller", "Straße 1", "01067 Dresden", "", ""}, false},
        SameCase{
            "blanks inside count", {"Bäckerei  Müller", "Jürgen Müller", "Straße 1", "01067 Dresden", "", ""}, false},
        SameCase{"the postcode's zero counts",
                 {"Bäckerei Müller", "Jürgen Müller", "Straße 1", "1067 Dresden", "", ""},
                 false},
        SameCase{"another street", {"Bäckerei Müller", "Jürgen Müller", "Straße 2", "01067 Dresden", "", ""}, false},
        SameCase{"no company", {"", "Jürgen Müller", "Straße 1", "01067 Dresden", "", ""}, false},
        SameCase{"texts shifted between fields",
                 {"Bäckerei", "Müller Jürgen Müller", "Straße 1", "01067 Dresden", "", ""},
                 false}));

TEST(BuildImportTest, LaterCopiesInTheFileAreAlreadyPresent) {
    const std::vector<ImportedAddress> candidates = {named("Eva Schulz"), named("Hans Meier"), named("EVA SCHULZ"),
                                                     named("Eva Schulz ")};
    const ImportResult result = build_import(candidates, {});
    ASSERT_EQ(result.records.size(), 2u);
    EXPECT_EQ(result.records[0]["name"], "Eva Schulz");  // the first one is kept
    EXPECT_EQ(result.records[1]["name"], "Hans Meier");
    EXPECT_EQ(result.already_present, 2u);
}

TEST(BuildImportTest, AddressesWithoutNameAndCompanyAreSkipped) {
    ImportedAddress company_only;
    company_only.firma = "Stadtbibliothek";
    ImportedAddress blank;
    blank.name = " \t ";
    blank.strasse = "Weg 1";
    blank.email = "x@y.de";
    const ImportResult result = build_import(std::vector{company_only, blank, named("Eva"), ImportedAddress{}}, {});
    ASSERT_EQ(result.records.size(), 2u);
    EXPECT_EQ(result.records[0]["firma"], "Stadtbibliothek");
    EXPECT_EQ(result.records[1]["name"], "Eva");
    EXPECT_EQ(result.without_name, 2u);
    EXPECT_EQ(import_message(result), "2 Adressen importiert, 0 schon vorhanden, 2 ohne Namen übersprungen");
}

TEST(BuildImportTest, EverythingAlreadyPresentIsNoError) {
    const AddressList existing = {stored("", "Eva", "", "")};
    const ImportResult result = build_import(std::vector{named("eva"), ImportedAddress{}}, existing);
    EXPECT_TRUE(result.records.empty());
    EXPECT_EQ(import_message(result), "0 Adressen importiert, 1 schon vorhanden, 1 ohne Namen übersprungen");
}

TEST(BuildImportTest, NoAddressWithANameIsAnError) {
    ImportedAddress street_only;
    street_only.strasse = "Weg 1";
    try {
        build_import(std::vector{street_only, ImportedAddress{}}, {});
        FAIL() << "no error";
    } catch (const ImportError& error) {
        EXPECT_STREQ(error.what(), "Keine Adresse in der Datei hat einen Namen oder eine Firma.");
    }
    try {
        build_import(std::vector<ImportedAddress>{}, {});
        FAIL() << "no error";
    } catch (const ImportError& error) {
        EXPECT_STREQ(error.what(), "Die Datei enthält keine Adressen.");
    }
}

TEST(BuildImportTest, StoredRecordsWithMissingOrExtraKeysCompareByTheirTexts) {
    AddressRecord sparse = AddressRecord::object();
    sparse["record_id"] = 1;
    sparse["name"] = "Eva";
    sparse["notiz"] = "von Hand";
    const ImportResult result = build_import(std::vector{named("EVA"), named("Hans")}, {sparse});
    EXPECT_EQ(result.already_present, 1u);
    ASSERT_EQ(result.records.size(), 1u);
    EXPECT_EQ(result.records[0]["name"], "Hans");
}

}  // namespace

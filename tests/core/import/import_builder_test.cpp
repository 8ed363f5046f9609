/*
 * Checks how build_import turns addresses read from a file into records for the address list. A
 * candidate is either taken in or counted as already present, without a name, or without an
 * address, and the treatments list says which. The tests pass candidates and the stored list
 * directly, so no file is parsed, and they also check the German messages built from the counts.
 */
#include "import/import_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/import_error.h"
#include "import_samples.h"

namespace {

// An address with a name and a street, which the builder takes in.
ImportedAddress named(std::string name) { return imported("", std::move(name), "Weg 1"); }

// The e-mail, the count and the inactive state differ from what the candidates bring, so a match
// can only come from the four texts passed in.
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
    // Several fields carry blanks, and the street has a line break, to show that the texts are
    // cleaned before they are stored.
    const std::vector<ImportedAddress> candidates = {
        imported(" Meier GmbH ", "Hans Meier", "Weg 1\r\nHinterhaus", "01067 Dresden", " hm@example.de ", " 3 ")};
    const ImportResult result = build_import(candidates, {});
    ASSERT_EQ(result.records.size(), 1u);
    // The dumped text also fixes the order of the keys and shows that there is no record_id; an
    // address with a street or town starts out active.
    EXPECT_EQ(result.records[0].dump(),
              R"({"aktiv":"x","firma":"Meier GmbH","name":"Hans Meier","strasse":"Weg 1, Hinterhaus",)"
              R"("plzort":"01067 Dresden","email":"hm@example.de","anzahl":"3"})");
}

// The count stays text on both sides: what the file says, and what the record holds.
struct CountCase {
    std::string in_file;
    std::string stored;
};

// Prints the quoted text rather than a description, so that the blanks in " 12 " can be seen in a
// failure.
void PrintTo(const CountCase& c, std::ostream* os) { *os << testing::PrintToString(c.in_file); }

class ImportedCountTest : public testing::TestWithParam<CountCase> {};

TEST_P(ImportedCountTest, IsTheFilesWholeNumberElseOne) {
    // Name and street are given, so the address is sure to be taken in and only its count varies.
    ImportedAddress address = named("X");
    address.anzahl = GetParam().in_file;
    const ImportResult result = build_import(std::vector{address}, {});
    ASSERT_EQ(result.records.size(), 1u);
    EXPECT_EQ(result.records[0]["anzahl"], GetParam().stored);
}

// A whole number is stored in its plain form, so "007" becomes "7" and "+3" becomes "3". Anything
// else after trimming gives "1", also when it begins with a number, as in "2 Stück".
// 9223372036854775807 is the largest signed 64-bit value; one more no longer fits and counts as no
// number.
INSTANTIATE_TEST_SUITE_P(Table, ImportedCountTest,
                         testing::Values(CountCase{"", "1"}, CountCase{"2", "2"}, CountCase{" 12 ", "12"},
                                         CountCase{"007", "7"}, CountCase{"+3", "3"}, CountCase{"0", "0"},
                                         CountCase{"-1", "-1"}, CountCase{"zwei", "1"}, CountCase{"1,5", "1"},
                                         CountCase{"2 Stück", "1"},
                                         CountCase{"9223372036854775807", "9223372036854775807"},
                                         CountCase{"9223372036854775808", "1"}));

struct SameCase {
    const char* what;
    // Compared with the one stored address that the test sets up.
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
    // Both counts are checked, so a candidate that was skipped for another reason cannot pass as a
    // new address or as a copy.
    EXPECT_EQ(result.already_present, GetParam().already_present ? 1u : 0u);
    EXPECT_EQ(result.imported(), GetParam().already_present ? 0u : 1u);
}

// The capital ẞ matches ß because only the case differs, but "ss" does not. The postcode 1067 is
// completed to 01067 before the comparison and therefore matches. In the last case the company and
// name joined with a blank give the same text as the stored ones, so the fields have to be
// compared one by one.
INSTANTIATE_TEST_SUITE_P(
    Table, AlreadyPresentTest,
    testing::Values(
        SameCase{"the same", imported("Bäckerei Müller", "Jürgen Müller", "Straße 1", "01067 Dresden", "", ""), true},
        SameCase{"other case, umlauts too",
                 imported("BÄCKEREI MÜLLER", "jürgen müller", "STRAẞE 1", "01067 DRESDEN", "", ""), true},
        SameCase{"blanks around",
                 imported(" Bäckerei Müller", "Jürgen Müller ", " Straße 1 ", "01067 Dresden\t", "", ""), true},
        SameCase{"other e-mail and count",
                 imported("Bäckerei Müller", "Jürgen Müller", "Straße 1", "01067 Dresden", "x@y.de", "9"), true},
        SameCase{"ß is not ss", imported("Bäckerei Müller", "Jürgen Müller", "Strasse 1", "01067 Dresden", "", ""),
                 false},
        SameCase{"ü is not ue", imported("Bäckerei Mueller", "Jürgen Müller", "Straße 1", "01067 Dresden", "", ""),
                 false},
        SameCase{"blanks inside count",
                 imported("Bäckerei  Müller", "Jürgen Müller", "Straße 1", "01067 Dresden", "", ""), false},
        SameCase{"a German postcode without its zero",
                 imported("Bäckerei Müller", "Jürgen Müller", "Straße 1", "1067 Dresden", "", ""), true},
        SameCase{"another postcode", imported("Bäckerei Müller", "Jürgen Müller", "Straße 1", "01068 Dresden", "", ""),
                 false},
        SameCase{"another street", imported("Bäckerei Müller", "Jürgen Müller", "Straße 2", "01067 Dresden", "", ""),
                 false},
        SameCase{"no company", imported("", "Jürgen Müller", "Straße 1", "01067 Dresden", "", ""), false},
        SameCase{"texts shifted between fields",
                 imported("Bäckerei", "Müller Jürgen Müller", "Straße 1", "01067 Dresden", "", ""), false}));

TEST(BuildImportTest, LaterCopiesInTheFileAreAlreadyPresent) {
    // The stored list is empty, so a copy can only be found among the earlier candidates. The
    // third differs in case and the fourth by a blank at its end.
    const std::vector<ImportedAddress> candidates = {named("Eva Schulz"), named("Hans Meier"), named("EVA SCHULZ"),
                                                     named("Eva Schulz ")};
    const ImportResult result = build_import(candidates, {});
    ASSERT_EQ(result.records.size(), 2u);
    EXPECT_EQ(result.records[0]["name"], "Eva Schulz");  // the first one is kept
    EXPECT_EQ(result.records[1]["name"], "Hans Meier");
    EXPECT_EQ(result.already_present, 2u);
}

TEST(BuildImportTest, AddressesWithoutNameAndCompanyAreSkipped) {
    // A company can stand in for the name, and a town without a street is enough for an address.
    ImportedAddress company_only = imported("Stadtbibliothek", "", "", "28195 Bremen");
    ImportedAddress blank;
    // Blanks and a tab are cleaned to nothing, so this counts as no name, although a street and an
    // e-mail are there.
    blank.name = " \t ";
    blank.strasse = "Weg 1";
    blank.email = "x@y.de";
    const ImportResult result = build_import(std::vector{company_only, blank, named("Eva"), ImportedAddress{}}, {});
    ASSERT_EQ(result.records.size(), 2u);
    EXPECT_EQ(result.records[0]["firma"], "Stadtbibliothek");
    EXPECT_EQ(result.records[1]["name"], "Eva");
    // The wholly empty address lacks both name and address but is counted once, as without a name.
    // The message below therefore reports 0 without an address.
    EXPECT_EQ(result.without_name, 2u);
    EXPECT_EQ(import_message(result),
              "2 Adressen importiert, 0 schon vorhanden, 2 ohne Namen übersprungen, 0 ohne Anschrift übersprungen");
}

TEST(BuildImportTest, EverythingAlreadyPresentIsNoError) {
    const AddressList existing = {stored("", "Eva", "Weg 1", "")};
    // The empty address adds a skipped entry, but the one already present shows that the file did
    // contain a usable address. That is what separates this case from the error in the next test.
    const ImportResult result = build_import(std::vector{named("eva"), ImportedAddress{}}, existing);
    EXPECT_TRUE(result.records.empty());
    EXPECT_EQ(import_message(result),
              "0 Adressen importiert, 1 schon vorhanden, 1 ohne Namen übersprungen, 0 ohne Anschrift übersprungen");
    // The heading uses "ist" for exactly one entry already present, and puts entries without a
    // name and without an address into one number.
    EXPECT_EQ(preview_heading(result), "0 werden importiert, 1 ist schon vorhanden, 1 ohne Namen oder Anschrift");
}

TEST(BuildImportTest, NoAddressWithANameIsAnError) {
    ImportedAddress street_only;
    street_only.strasse = "Weg 1";
    try {
        // Neither candidate has a name or company, so there is nothing to take in and nothing
        // already present.
        build_import(std::vector{street_only, ImportedAddress{}}, {});
        FAIL() << "no error";
    } catch (const ImportError& error) {
        EXPECT_STREQ(error.what(), "Keine Adresse in der Datei hat einen Namen oder eine Firma.");
    }
    try {
        // An empty list has a message of its own, as there is no address whose name could be
        // missing.
        build_import(std::vector<ImportedAddress>{}, {});
        FAIL() << "no error";
    } catch (const ImportError& error) {
        EXPECT_STREQ(error.what(), "Die Datei enthält keine Adressen.");
    }
}

// "Nur Email": a name without street and postcode/town is no address.
TEST(BuildImportTest, EntriesWithoutAddressAreSkippedUnlessAskedFor) {
    // The fourth entry repeats the first, to show how a copy without an address is treated under
    // each option. The fifth has an address but no name, so the option cannot bring it in.
    const std::vector<ImportedAddress> candidates = {
        imported("", "Nur Email", "", "", "nur@example.de"),
        imported("", "Anna", "", "01067 Dresden"),
        imported("", "Bert", "Weg 1", ""),
        imported("", "Nur Email", "", "", "nur@example.de"),
        imported("", "", "Weg 2", "Bonn"),
    };
    // By default the two "Nur Email" entries are skipped, while a town alone or a street alone is
    // enough for Anna and Bert.
    const ImportResult skipped = build_import(candidates, {});
    ASSERT_EQ(skipped.records.size(), 2u);
    EXPECT_EQ(skipped.records[0]["name"], "Anna");
    EXPECT_EQ(skipped.records[1]["name"], "Bert");
    // There is one treatment for each candidate, in the order of the input. The repeated entry
    // counts as without an address, not as already present, because its first copy was not taken
    // in.
    EXPECT_EQ(skipped.treatments,
              (std::vector{ImportTreatment::without_address, ImportTreatment::imported, ImportTreatment::imported,
                           ImportTreatment::without_address, ImportTreatment::without_name}));
    EXPECT_EQ(import_message(skipped),
              "2 Adressen importiert, 0 schon vorhanden, 1 ohne Namen übersprungen, 2 ohne Anschrift übersprungen");
    // The 3 is the sum of 1 without a name and 2 without an address, which the message above lists
    // apart.
    EXPECT_EQ(preview_heading(skipped), "2 werden importiert, 0 sind schon vorhanden, 3 ohne Namen oder Anschrift");

    // With the option the first entry is taken in, so the fourth now meets a copy of itself and
    // becomes already present.
    const ImportResult taken = build_import(candidates, {}, {.include_without_address = true});
    ASSERT_EQ(taken.records.size(), 3u);
    // A record without an address is stored with an empty "aktiv", unlike the "x" of the complete
    // ones.
    EXPECT_EQ(taken.records[0].dump(),
              R"({"aktiv":"","firma":"","name":"Nur Email","strasse":"","plzort":"","email":"nur@example.de",)"
              R"("anzahl":"1"})");
    EXPECT_EQ(taken.records[1]["aktiv"], "x");
    EXPECT_EQ(taken.treatments,
              (std::vector{ImportTreatment::imported_inactive, ImportTreatment::imported, ImportTreatment::imported,
                           ImportTreatment::already_present, ImportTreatment::without_name}));
    // The part in brackets counts within the 3 imported entries, not in addition to them.
    EXPECT_EQ(import_message(taken),
              "3 Adressen importiert (davon 1 ohne Anschrift, nicht aktiv), 1 schon vorhanden, 1 ohne Namen "
              "übersprungen, 0 ohne Anschrift übersprungen");
    EXPECT_EQ(preview_heading(taken), "3 werden importiert, 1 ist schon vorhanden, 1 ohne Namen oder Anschrift");
}

TEST(BuildImportTest, StoredRecordsWithMissingOrExtraKeysCompareByTheirTexts) {
    // The record lacks firma and plzort, which must compare as empty texts for "EVA" to match. The
    // additional key notiz takes no part in the comparison.
    AddressRecord sparse = AddressRecord::object();
    sparse["record_id"] = 1;
    sparse["name"] = "Eva";
    sparse["strasse"] = "Weg 1";
    sparse["notiz"] = "von Hand";
    const ImportResult result = build_import(std::vector{named("EVA"), named("Hans")}, {sparse});
    EXPECT_EQ(result.already_present, 1u);
    ASSERT_EQ(result.records.size(), 1u);
    EXPECT_EQ(result.records[0]["name"], "Hans");
}

}  // namespace

/*
 * Checks the way from the bytes of a CSV file to addresses, stage by stage: splitting text into
 * rows, finding the separator, recognising a header, suggesting columns for the fields, grouping
 * address columns and picking one address per row. Most stages have a table of cases that runs
 * through one parameterised test. Mappings and address groups are turned into short texts by the
 * two describe functions, so a failed comparison can be read. The later tests start at read_csv
 * and pass its result to addresses_from_csv, for the two fixture files on to build_import.
 */
#include "import/csv_import.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fixture_path.h"
#include "import/import_builder.h"
#include "import/import_error.h"
#include "import_samples.h"

namespace {

using Columns = FieldColumns;

// A mapping written as the six fields' columns in table order.
ColumnMapping mapping_of(std::initializer_list<Columns> columns) {
    // Columns go to fields by position, so the list follows import_fields: firma, name, strasse,
    // plzort, email, anzahl. The index is not checked, so a list must not be longer than
    // import_fields. An entry written {} leaves its field without a column.
    ColumnMapping mapping;
    std::size_t i = 0;
    for (const Columns& c : columns) mapping[import_fields[i++]] = c;
    return mapping;
}

// Writes each field as key=columns: {0} becomes "0", {1, 2} becomes "1+2", a field left to the
// row-by-row choice "auto" and one without a column "-". Both sides of a comparison go through
// here, so a new member of FieldColumns goes unchecked until it is written out too.
std::string describe(const ColumnMapping& mapping) {
    std::string out;
    for (ImportField field : import_fields) {
        const auto& c = mapping[field];
        out += std::string(key_of(field)) + "=";
        if (c.automatic) out += "auto";
        // A set column is printed even after "auto". Without one, "auto" stands alone and "-" is
        // kept for a field that is not mapped.
        out += c.first ? std::to_string(*c.first) : c.automatic ? "" : "-";
        if (c.second) out += "+" + std::to_string(*c.second);
        out += " ";
    }
    return out;
}

// Catches ImportError only, so an exception of another type leaves the helper and fails the test.
// The text for the case without an error differs from the expected messages, so a missing error
// shows up as a plain mismatch.
std::string error_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const ImportError& error) {
        return error.what();
    }
    return "(no error)";
}

// --- Reading rows -----------------------------------------------------------

struct ParseCase {
    const char* what;
    // The text uses the semicolon as separator, since the test passes that one to parse_csv.
    std::string text;
    Rows rows;
};

// GoogleTest finds this overload through the namespace of the argument, so it must stay beside the
// type. Failures then name the case instead of dumping the struct's bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.what; }

class ParseCsvTest : public testing::TestWithParam<ParseCase> {};

// The separator is handed in, so separator detection cannot influence these cases. rows_of gives
// the table's cells back as nested lists, which also compares the length of each row.
TEST_P(ParseCsvTest, SplitsRowsAndFields) { EXPECT_EQ(rows_of(parse_csv(GetParam().text, ';')), GetParam().rows); }

// Empty fields are dropped only at the end of a row: ";a;;" gives an empty field and "a", while
// two quoted empty fields before "x" stay because "x" follows them. A quotation mark opens a
// quoted field only as the field's first character, so 5" Rohr keeps its mark. A row whose fields
// hold nothing but blanks, such as " ; \t;", disappears like a blank line.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseCsvTest,
    testing::Values(
        ParseCase{"CR LF rows", "a;b\r\nc;d\r\n", {{"a", "b"}, {"c", "d"}}},
        ParseCase{"LF rows, no line end at the end", "a;b\nc;d", {{"a", "b"}, {"c", "d"}}},
        ParseCase{"CR rows of old Mac files", "a;b\rc;d\r", {{"a", "b"}, {"c", "d"}}},
        ParseCase{"empty fields at both ends: the last ones are not kept", ";a;;\n", {{"", "a"}}},
        ParseCase{"a separator at the very end", "a;", {{"a"}}},
        ParseCase{"separator inside quotes", "\"x;y\";z\n", {{"x;y", "z"}}},
        ParseCase{"doubled quotation marks", "\"Gasthaus \"\"Zur Linde\"\"\";b\n", {{"Gasthaus \"Zur Linde\"", "b"}}},
        ParseCase{
            "line breaks inside quotes become LF", "\"Weg 1\r\nHof\rHaus\nB\";x\r\n", {{"Weg 1\nHof\nHaus\nB", "x"}}},
        ParseCase{"empty quoted fields", "\"\";\"\";x\n", {{"", "", "x"}}},
        ParseCase{"a quotation mark inside a bare field is a character", "5\" Rohr;b\n", {{"5\" Rohr", "b"}}},
        ParseCase{"text after the closing mark stays in the field", "\"ab\"cd;e\n", {{"abcd", "e"}}},
        ParseCase{"blank lines and rows of blank fields are left out", "a\n\n ; \t;\nb\n", {{"a"}, {"b"}}},
        ParseCase{"nothing", "", {}}));

// A plain TEST can share the suite name with the parameterised class, because the instantiated
// suite is registered with its prefix as Table/ParseCsvTest.
TEST(ParseCsvTest, AnUnclosedQuotationMarkNamesItsLine) {
    EXPECT_EQ(error_of([] { parse_csv("Firma;Name\n\"Meier;Hans\nSchulz;Eva\n", ';'); }),
              "In Zeile 2 beginnt ein Feld mit einem Anführungszeichen, das bis zum Ende der Datei nicht "
              "geschlossen wird.");
    EXPECT_NE(error_of([] { parse_csv("a;b\nc\nd\n;\"e", ';'); }).find("Zeile 4"), std::string::npos);
}

// --- Finding the separator --------------------------------------------------

struct SeparatorCase {
    // Text and expected separator are independent of any heading unless the case says so; the text
    // is given to the detection as UTF-8 without a byte order mark.
    const char* what;
    std::string text;
    char separator;
};

void PrintTo(const SeparatorCase& c, std::ostream* os) { *os << c.what; }

class DetectSeparatorTest : public testing::TestWithParam<SeparatorCase> {};

// Only the choice is checked here, not the rows that come from it.
TEST_P(DetectSeparatorTest, FindsTheSeparator) { EXPECT_EQ(detect_separator(GetParam().text), GetParam().separator); }

// With two readings that split equally well, a known heading decides: "Firma;Kontakt, Abteilung"
// has "Firma" as a field of its own only under semicolons. Without headings the wider reading
// wins: "1;2,3,4" is two fields by semicolons and three by commas. In the last case the mark opens
// a field under semicolons and stays open to the end, while under commas it lies inside the field
// m;"n, so both rows have two fields. Text without any separator falls back to the semicolon.
INSTANTIATE_TEST_SUITE_P(
    Table, DetectSeparatorTest,
    testing::Values(
        SeparatorCase{"semicolons", "Firma;Name;Ort\nA;B;C\n", ';'},
        SeparatorCase{"commas", "Firma,Name,Ort\nA,B,C\n", ','},
        SeparatorCase{"tabs", "Firma\tName\tOrt\nA\tB\tC\n", '\t'},
        SeparatorCase{"semicolons with commas in some fields", "Name;Straße\nMeier, Hans;Weg 1, Hof\nSchulz;Gasse 2\n",
                      ';'},
        SeparatorCase{"commas with semicolons inside quotes", "Name,Notiz\n\"Meier\",\"a;b;c\"\n\"Schulz\",\"x;y\"\n",
                      ','},
        SeparatorCase{"tabs with commas and semicolons in fields", "Name\tNotiz\nMeier, Hans\ta;b\nEva\tc\n", '\t'},
        SeparatorCase{"evenly split both ways: the known headings decide for semicolons",
                      "Firma;Kontakt, Abteilung\nMeier GmbH;Hans, Einkauf\n", ';'},
        SeparatorCase{"evenly split both ways: the known headings decide for commas",
                      "Firma,Kontakt; Abteilung\nMeier GmbH,Hans; Einkauf\n", ','},
        SeparatorCase{"evenly split both ways without headings: more fields win", "1;2,3,4\n5;6,7,8\n", ','},
        SeparatorCase{"a quoted line break does not upset the count",
                      "Name,Straße,Ort\nMeier,\"Weg 1\nHof\",Bonn\nSchulz,Gasse 2,Köln\n", ','},
        SeparatorCase{"blank lines do not count", "Name,Ort\n\n\nMeier,Bonn\n\n", ','},
        SeparatorCase{"one column: semicolons", "Name\nMeier\n", ';'},
        // As many rows of three fields as of one: the wider reading says the
        // semicolons split, which no other separator does.
        SeparatorCase{"half the rows without a separator", "Name;Ort;Telefon\nMeier;Bonn;0228 1\nSchulz\nWagner\n",
                      ';'},
        SeparatorCase{"half the rows without a separator, commas",
                      "Name,Ort,Telefon\nMeier,Bonn,0228 1\nSchulz\nWagner\n", ','},
        SeparatorCase{"a quotation mark left open under one separator only", "k,m;\"n\np,q\n", ','}));

// --- Header rows and the suggested mapping -----------------------------------

struct MappingCase {
    // The expected mapping counts columns from 0 in the header row. Data rows matter as well,
    // because a column without text can lose its field to another one.
    const char* what;
    Rows rows;  // the header, then data rows
    ColumnMapping mapping;
};

void PrintTo(const MappingCase& c, std::ostream* os) { *os << c.what; }

class SuggestMappingTest : public testing::TestWithParam<MappingCase> {};

// Header recognition, address groups and mapping are run on the same table, in the order in which
// each needs the one before.
TEST_P(SuggestMappingTest, MapsHeadingsToFields) {
    const CsvTable table = table_of(GetParam().rows);
    // The mapping is asked for with the header flag set, so a case whose headings are not
    // recognised stops here instead of failing with a confusing mapping.
    ASSERT_TRUE(is_header_row(table));
    EXPECT_EQ(describe(suggest_mapping(table, true, find_address_groups(table))), describe(GetParam().mapping));
}

// Gives a data row with text in each column. Cases about headings use it so that the preference
// for columns holding text does not disturb them.
std::vector<std::string> filled(std::size_t columns) { return std::vector<std::string>(columns, "x"); }

// No fixed column and the flag set: the address is chosen for each row from the groups found in
// the header. The cases use it for strasse and plzort.
const Columns automatic{std::nullopt, std::nullopt, true};

// "Name" is read by its neighbours: beside "Vorname" alone it is the last name, giving columns 0
// and 1, but with "Nachname" there too it is the whole name, giving column 0. One street column is
// enough to make both strasse and plzort automatic, as with "Privat: Adresse", while "Address 1 -
// Formatted" alone maps neither. Where two columns suit a field, text in the data rows decides: an
// empty "E-Mail" gives way to a filled "E-Mail 2", and if both are empty the first one stays.
INSTANTIATE_TEST_SUITE_P(
    Table, SuggestMappingTest,
    testing::Values(
        MappingCase{"the table's own headings",
                    {{"Aktiv", "Firma", "Name", "Strasse", "Plz/Ort", "E-Mail", "Anzahl"}, filled(7)},
                    mapping_of({{1}, {2}, automatic, automatic, {5}, {6}})},
        MappingCase{"English, first and last name",
                    {{"Company", "First Name", "Last Name", "Street", "Zip", "City", "Email"}, filled(7)},
                    mapping_of({{0}, {1, 2}, automatic, automatic, {6}, {}})},
        MappingCase{"\"Name\" beside \"Vorname\" alone is the last name",
                    {{"Vorname", "Name", "Straße", "PLZ", "Ort"}, filled(5)},
                    mapping_of({{}, {0, 1}, automatic, automatic, {}, {}})},
        MappingCase{"a whole name is preferred to its parts",
                    {{"Name", "Vorname", "Nachname"}, filled(3)},
                    mapping_of({{}, {0}, {}, {}, {}, {}})},
        MappingCase{
            "Outlook, German: \"Weitere Vornamen\" is no first name",
            {{"Weitere Vornamen", "Vorname", "Nachname", "Firma", "Straße geschäftlich", "E-Mail-Adresse"}, filled(6)},
            mapping_of({{3}, {1, 2}, automatic, automatic, {5}, {}})},
        MappingCase{"Thunderbird, German",
                    {{"Vorname", "Nachname", "Anzeigename", "Primäre E-Mail-Adresse", "Sekundäre E-Mail-Adresse",
                      "Privat: Adresse", "Organisation"},
                     filled(7)},
                    mapping_of({{6}, {2}, automatic, automatic, {3}, {}})},
        MappingCase{"Google contacts",
                    {{"Name", "Given Name", "Family Name", "E-mail 1 - Value", "Organization 1 - Name",
                      "Address 1 - Formatted"},
                     filled(6)},
                    mapping_of({{4}, {0}, {}, {}, {3}, {}})},
        MappingCase{"any case, blanks and marks",
                    {{"NAME", " STRASSE ", "plz ort", "e_mail", "MENGE"}, filled(5)},
                    mapping_of({{}, {0}, automatic, automatic, {3}, {4}})},
        MappingCase{"unknown headings are left out",
                    {{"Kundennummer", "Name", "Telefon", "Anrede"}, filled(4)},
                    mapping_of({{}, {1}, {}, {}, {}, {}})},
        MappingCase{"of two columns for one field, the first that holds text",
                    {{"Name", "E-Mail", "E-Mail 2"}, {"A", "", "b@example.de"}, {"B", "", ""}},
                    mapping_of({{}, {0}, {}, {}, {2}, {}})},
        MappingCase{"of two empty columns for one field, the first",
                    {{"Name", "E-Mail", "E-Mail 2"}, {"A", "", ""}},
                    mapping_of({{}, {0}, {}, {}, {1}, {}})},
        MappingCase{"an empty whole name gives way to filled parts",
                    {{"Name", "Vorname", "Nachname"}, {"", "Eva", "Schulz"}},
                    mapping_of({{}, {1, 2}, {}, {}, {}, {}})},
        MappingCase{"only a last name", {{"Nachname", "Telefon"}, filled(2)}, mapping_of({{}, {0}, {}, {}, {}, {}})}));

// Without headings the fields simply take columns 0 to 5 in their fixed order. No address groups
// are passed, so strasse and plzort get fixed columns and not the automatic choice.
TEST(SuggestMappingTest, WithoutHeaderTakesTheColumnsInTheTablesOrder) {
    // The second row is shorter. The four columns of the first row still count, and email and
    // anzahl stay without a column.
    const CsvTable four = table_of({{"Meier GmbH", "Hans Meier", "Weg 1", "01067 Dresden"}, {"a", "b"}});
    EXPECT_EQ(describe(suggest_mapping(four, false, {})), describe(mapping_of({{0}, {1}, {2}, {3}, {}, {}})));
    // Columns 6 and 7 have no field left to go to and are ignored.
    const CsvTable eight = table_of({filled(8)});
    EXPECT_EQ(describe(suggest_mapping(eight, false, {})), describe(mapping_of({{0}, {1}, {2}, {3}, {4}, {5}})));
}

TEST(IsHeaderRowTest, NeedsOneKnownHeading) {
    // Cells that look like an address are no headings, so a file that starts with data keeps its
    // first row.
    EXPECT_FALSE(is_header_row(table_of({{"Meier GmbH", "Hans Meier", "Hauptstr. 1", "01067 Dresden", "1"}})));
    // A table without rows must be answered with false, not with an error.
    EXPECT_FALSE(is_header_row(CsvTable{}));
    // "Kundennummer" is an unknown heading, as a mapping case above shows, so "Anschrift" alone
    // decides here.
    EXPECT_TRUE(is_header_row(table_of({{"Kundennummer", "Anschrift"}})));
}

// --- The addresses a header names ---------------------------------------------

std::string describe(const std::vector<AddressGroup>& groups) {
    // Writes each group as its label and its columns, for example "[: street1 postcode_town2 ]"
    // for a group without a label. The parts come in a fixed order, whatever the order in the
    // file, while the order of the groups is kept and so is checked too.
    std::string out;
    for (const AddressGroup& g : groups) {
        // A part without a column adds no text, so an expected string lists exactly the columns
        // that were found.
        const auto column = [](const char* name, std::optional<std::size_t> c) {
            return c ? std::string(name) + std::to_string(*c) + " " : std::string();
        };
        out += "[" + g.label() + ": " + column("street", g.street) + column("number", g.house_number) +
               column("box", g.po_box) + column("postcode", g.postcode) + column("town", g.town) +
               column("postcode_town", g.postcode_town) + column("country", g.country);
        // Extra address lines keep their order, since it is the order in which a row's texts are
        // joined to the street.
        for (std::size_t extra : g.extras) out += "extra" + std::to_string(extra) + " ";
        out += "]";
    }
    return out;
}

struct GroupsCase {
    const char* what;
    // Only the headings are given; the test adds one data row of the same width.
    std::vector<std::string> header;
    std::string groups;
};

void PrintTo(const GroupsCase& c, std::ostream* os) { *os << c.what; }

class AddressGroupsTest : public testing::TestWithParam<GroupsCase> {};

TEST_P(AddressGroupsTest, FindsEachAddressOfARow) {
    // Each column gets some text, so no group can be passed over for lack of data.
    const CsvTable table = table_of({GetParam().header, filled(GetParam().header.size())});
    EXPECT_EQ(describe(find_address_groups(table)), GetParam().groups);
}

// The groups come in order of preference, not of columns: the German Outlook header starts with
// the "Weitere" address in columns 1 to 4, yet that group is listed last. English headings get the
// same German labels. A number has two meanings: "Privat: Adresse 2" is an extra line of the same
// address, while "Address 2 - Street" belongs to a second address. Columns for a region, such as
// column 13 of the German Outlook case, appear in no group.
INSTANTIATE_TEST_SUITE_P(
    Table, AddressGroupsTest,
    testing::Values(
        GroupsCase{"one address, house number and extra apart",
                   {"Name", "Straße", "Hausnummer", "Adresszusatz", "PLZ", "Ort", "Land"},
                   "[: street1 number2 postcode4 town5 country6 extra3 ]"},
        GroupsCase{"PLZ/Ort in one column", {"Name", "Anschrift", "PLZ/Ort"}, "[: street1 postcode_town2 ]"},
        GroupsCase{"Outlook, German: business, private, other, in that order",
                   {"Vorname", "Weitere Straße", "Weiterer Ort", "Weitere Postleitzahl", "Weiteres/r Land/Region",
                    "Straße privat", "Ort privat", "Postleitzahl privat", "Straße geschäftlich",
                    "Straße geschäftlich 2", "Straße geschäftlich 3", "Postfach geschäftlich", "Ort geschäftlich",
                    "Region geschäftlich", "Postleitzahl geschäftlich", "Land/Region geschäftlich"},
                   "[geschäftlich: street8 box11 postcode14 town12 country15 extra9 extra10 ]"
                   "[privat: street5 postcode7 town6 ][weitere: street1 postcode3 town2 country4 ]"},
        GroupsCase{"Outlook, English",
                   {"First Name", "Business Street", "Business City", "Business Postal Code", "Business Country/Region",
                    "Home Street", "Home Street 2", "Home City", "Home Postal Code", "Other Street", "Other City",
                    "Other Postal Code"},
                   "[geschäftlich: street1 postcode3 town2 country4 ][privat: street5 postcode8 town7 extra6 ]"
                   "[weitere: street9 postcode11 town10 ]"},
        GroupsCase{
            "Google: numbered addresses",
            {"Name", "Address 1 - Type", "Address 1 - Formatted", "Address 1 - Street", "Address 1 - City",
             "Address 1 - PO Box", "Address 1 - Region", "Address 1 - Postal Code", "Address 1 - Country",
             "Address 1 - Extended Address", "Address 2 - Street", "Address 2 - City", "Address 2 - Postal Code"},
            "[Adresse 1: street3 box5 postcode7 town4 country8 extra9 ][Adresse 2: street10 postcode12 town11 ]"},
        GroupsCase{
            "Thunderbird, German and English",
            {"Vorname", "Privat: Adresse", "Privat: Adresse 2", "Privat: Ort", "Privat: PLZ", "Privat: Land",
             "Work Address", "Work City", "Work ZipCode", "Work Country"},
            "[geschäftlich: street6 postcode8 town7 country9 ][privat: street1 postcode4 town3 country5 extra2 ]"},
        GroupsCase{"no address at all", {"Name", "E-Mail", "Telefon"}, ""}));

// --- Addresses row by row -------------------------------------------------------

struct RowCase {
    // The lists addresses and taken_from run in parallel, one entry for each data row. They need
    // the same length, because the test reads both with one index.
    const char* what;
    std::string csv;
    std::vector<std::pair<std::string, std::string>> addresses;  // strasse and plzort of each row
    std::vector<std::string> taken_from;                         // the address each row took
};

void PrintTo(const RowCase& c, std::ostream* os) { *os << c.what; }

class AddressRowByRowTest : public testing::TestWithParam<RowCase> {};

// Goes through read_csv, so separator, header and automatic mapping come from the text itself, as
// they do for a real file.
TEST_P(AddressRowByRowTest, EachRowTakesTheFirstAddressItFills) {
    const CsvImport csv = read_csv(GetParam().csv);
    const std::vector<ImportedAddress> addresses = addresses_from_csv(csv);
    // This has to stop the test on a mismatch, since the loop uses the index on the expected lists
    // as well.
    ASSERT_EQ(addresses.size(), GetParam().addresses.size());
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        // Adds the row's index to each failure message, as one case covers several rows.
        SCOPED_TRACE(i);
        EXPECT_EQ(addresses[i].strasse, GetParam().addresses[i].first);
        EXPECT_EQ(addresses[i].plzort, GetParam().addresses[i].second);
        EXPECT_EQ(addresses[i].address_from, GetParam().taken_from[i]);
    }
}

// One filled part is enough to select a group, and the others are not asked for what it lacks:
// Dora has only the business town, so her street stays empty. Emil fills no group and gets an
// empty label. Four-digit postcodes gain a zero when the country is empty or Germany, so 1067
// becomes 01067, while 8010 with AT stays and the country is added in capitals. A country name
// that is not recognised is kept, also in capitals, and leaves 1234 as it is.
INSTANTIATE_TEST_SUITE_P(
    Table, AddressRowByRowTest,
    testing::Values(
        RowCase{"Outlook: business, else private, else other; never mixed",
                "Vorname;Straße geschäftlich;Ort geschäftlich;Postleitzahl geschäftlich;Straße privat;Ort privat;"
                "Postleitzahl privat;Weitere Straße;Weiterer Ort;Weitere Postleitzahl\n"
                "Anna;Hauptstr. 1;Berlin;10115;Am Schloßpark 7;Potsdam;14469;;;\n"
                "Bernd;;;;Am Schloßpark 7;Potsdam;14469;;;\n"
                "Clara;;;;;;;Gartenweg 2;Köln;50667\n"
                "Dora;;Bonn;;;;;;;\n"
                "Emil;;;;;;;;;\n",
                {{"Hauptstr. 1", "10115 Berlin"},
                 {"Am Schloßpark 7", "14469 Potsdam"},
                 {"Gartenweg 2", "50667 Köln"},
                 {"", "Bonn"},
                 {"", ""}},
                {"geschäftlich", "privat", "weitere", "geschäftlich", ""}},
        RowCase{"Google: Address 1, else Address 2, with the extended address and the country",
                "Name,Address 1 - Street,Address 1 - City,Address 1 - Postal Code,Address 1 - Country,"
                "Address 1 - Extended Address,Address 2 - Street,Address 2 - City,Address 2 - Postal Code,"
                "Address 2 - Country\n"
                "Anna,Friedrich-Ebert-Anlage 36,Frankfurt,60325,Deutschland,\"Hinterhaus, 3. OG\",,,,\n"
                "Bernd,,,,,,Rue de Rivoli 1,Paris,75001,France\n"
                "Clara,Ringstraße 1,Wien,1010,Österreich,,,,,\n",
                {{"Friedrich-Ebert-Anlage 36, Hinterhaus, 3. OG", "60325 Frankfurt"},
                 {"Rue de Rivoli 1", "75001 Paris, FRANKREICH"},
                 {"Ringstraße 1", "1010 Wien, ÖSTERREICH"}},
                {"Adresse 1", "Adresse 2", "Adresse 1"}},
        RowCase{"Thunderbird: business before private, street lines joined",
                "First Name,Home Address,Home Address 2,Home City,Home ZipCode,Work Address,Work City,Work ZipCode\n"
                "Anna,Lindenweg 3,Hinterhaus,Leipzig,4109,,,\n"
                "Bernd,Lindenweg 3,,Leipzig,04109,Markt 1,Halle,06108\n",
                {{"Lindenweg 3, Hinterhaus", "04109 Leipzig"}, {"Markt 1", "06108 Halle"}},
                {"privat", "geschäftlich"}},
        RowCase{"one address: a four-digit postcode gets its zero, a country abroad stays",
                "Name;Straße;Hausnummer;PLZ;Ort;Land\n"
                "Anna;Bergstraße;5;1067;Dresden;\n"
                "Bernd;Bergstraße;5;1067;Dresden;DE\n"
                "Clara;Hauptplatz;1;8010;Graz;AT\n"
                "Dora;Calle Mayor;3;28013;Madrid;España\n"
                "Emil;Hill Road;2;SW1A 1AA;London;UK\n"
                "Frida;Weg;1;1234;Elbonia City;Elbonien\n",
                {{"Bergstraße 5", "01067 Dresden"},
                 {"Bergstraße 5", "01067 Dresden"},
                 {"Hauptplatz 1", "8010 Graz, ÖSTERREICH"},
                 {"Calle Mayor 3", "28013 Madrid, SPANIEN"},
                 {"Hill Road 2", "SW1A 1AA London, VEREINIGTES KÖNIGREICH"},
                 {"Weg 1", "1234 Elbonia City, ELBONIEN"}},
                {"", "", "", "", "", ""}},
        RowCase{"PLZ/Ort in one column, a post office box without a street",
                "Name;Straße;Postfach;PLZ/Ort\n"
                "Anna;;10 02 33;1067 Dresden\n"
                "Bernd;;Postfach 12;10115 Berlin\n",
                {{"Postfach 10 02 33", "01067 Dresden"}, {"Postfach 12", "10115 Berlin"}},
                {"", ""}}));

// A column chosen by hand pins the address: the other field follows its group.
TEST(AddressRowByRowTest, AStreetChosenByHandTakesThePostcodeOfItsAddress) {
    // Both rows fill the business address, but only the first one fills the private address. That
    // tells a pinned group apart from the usual choice row by row.
    CsvImport csv = read_csv(
        "Vorname;Straße geschäftlich;Ort geschäftlich;Postleitzahl geschäftlich;Straße privat;Ort privat;"
        "Postleitzahl privat\n"
        "Anna;Hauptstr. 1;Berlin;10115;Am Schloßpark 7;Potsdam;14469\n"
        "Bernd;Markt 2;Bonn;53111;;;\n");
    // The rest of the test rests on this: only an automatic field can follow the group of the
    // column chosen for the other one.
    ASSERT_TRUE(csv.mapping[ImportField::plzort].automatic);
    csv.mapping[ImportField::strasse] = {4, std::nullopt};  // "Straße privat"
    const std::vector<ImportedAddress> addresses = addresses_from_csv(csv);
    ASSERT_EQ(addresses.size(), 2u);
    EXPECT_EQ(addresses[0].strasse, "Am Schloßpark 7");
    EXPECT_EQ(addresses[0].plzort, "14469 Potsdam");
    EXPECT_EQ(addresses[0].address_from, "privat");
    // The pinned private address is empty in this row. Falling back to "Markt 2" would override
    // the user's choice of column.
    EXPECT_EQ(addresses[1].strasse, "");
    EXPECT_EQ(addresses[1].plzort, "");  // not Bonn: that is the business address

    // Postcode and town chosen by hand, from two columns: the mended postcode.
    csv.mapping[ImportField::plzort] = {3, 2};
    // Now the roles are swapped: the street is automatic again and follows the business group, to
    // which the chosen postcode and town columns belong.
    csv.mapping[ImportField::strasse] = automatic;
    // The header row must be kept as row 0, because has_header is still set and the groups are
    // found by the headings. The new data row holds the four-digit postcode 1011.
    csv.table = table_of({csv.table.row_texts(0), {"Anna", "Hauptstr. 1", "Berlin", "1011", "", "", ""}});
    const std::vector<ImportedAddress> mended = addresses_from_csv(csv);
    ASSERT_EQ(mended.size(), 1u);
    // Column 3 comes before column 2 in the mapping, so the joined text starts with the postcode,
    // and 1011 is completed to 01011.
    EXPECT_EQ(mended[0].plzort, "01011 Berlin");
    EXPECT_TRUE(mended[0].postcode_mended);
    EXPECT_EQ(mended[0].strasse, "Hauptstr. 1");
}

// --- Whole files ---------------------------------------------------------------

TEST(ReadCsvTest, SpreadsheetFileInWindows1252WithGermanHeader) {
    // Covers the whole path for a spreadsheet file: decoding, separator, header, mapping, and then
    // the records.
    const CsvImport csv = read_csv(fixture("kunden_excel_cp1252.csv"));
    EXPECT_EQ(csv.separator, ';');
    EXPECT_TRUE(csv.has_header);
    EXPECT_EQ(csv.table.row_count(), 8u);  // the row of empty fields is left out
    // The header is part of the table's rows but not of the data rows, hence 8 and 7.
    EXPECT_EQ(csv.data_row_count(), 7u);
    EXPECT_EQ(csv.table.column_count(), 8u);
    // The letter ß comes out as UTF-8 only if the bytes were converted from Windows-1252 before
    // the headings were read.
    EXPECT_EQ(csv.table.cell(0, 3), "Straße");
    EXPECT_EQ(describe(csv.mapping), describe(mapping_of({{0}, {1, 2}, automatic, automatic, {6}, {7}})));

    const ImportResult result = build_import(addresses_from_csv(csv), {});
    // The seven data rows are accounted for: 5 records, 1 already present and 1 without a name.
    // The check stops the test because the records are read by index below.
    ASSERT_EQ(result.records.size(), 5u);
    EXPECT_EQ(result.already_present, 1u);  // the same bakery in capitals
    EXPECT_EQ(result.without_name, 1u);
    // Comparing the dumped text checks the order of the keys as well as the values, and that no
    // record_id has been added.
    EXPECT_EQ(result.records[0].dump(),
              R"({"aktiv":"x","firma":"Bäckerei Müller GmbH","name":"Jürgen Müller","strasse":"Hauptstraße 12",)"
              R"("plzort":"01067 Dresden","email":"j.mueller@baeckerei-mueller.de","anzahl":"3"})");
    EXPECT_EQ(result.records[1]["firma"], "");
    EXPECT_EQ(result.records[1]["name"], "Anna Schröder");
    EXPECT_EQ(result.records[1]["strasse"], "Am Markt 3, Hinterhaus");
    EXPECT_EQ(result.records[1]["anzahl"], "1");
    EXPECT_EQ(result.records[2]["firma"], "Café Größenwahn");
    EXPECT_EQ(result.records[2]["name"], "");
    EXPECT_EQ(result.records[2]["anzahl"], "1");  // "zwei" is no whole number
    EXPECT_EQ(result.records[3]["name"], "Klaus Weiß");
    EXPECT_EQ(result.records[3]["anzahl"], "12");
    EXPECT_EQ(result.records[4]["firma"], "Atelier „Blau“");
    EXPECT_EQ(result.records[4]["name"], "Zoë Fuchs");
    EXPECT_EQ(result.records[4]["plzort"], "80331 München");
}

TEST(ReadCsvTest, MailProgramExportWithEnglishHeadersAndQuotedLineBreaks) {
    // The columns are far apart here: the company is in column 19 and the notes in column 20, so
    // one quoted comma or line break read wrongly would shift the later cells.
    const CsvImport csv = read_csv(fixture("thunderbird_export.csv"));
    EXPECT_EQ(csv.separator, ',');
    EXPECT_TRUE(csv.has_header);
    // One header and four addresses. The test stops on another count, because rows up to 3 are
    // read below.
    ASSERT_EQ(csv.table.row_count(), 5u);  // quoted line breaks do not start rows
    // The quoted line break remains in the cell as a single LF; it is neither removed nor turned
    // into a blank.
    EXPECT_EQ(csv.table.cell(1, 20), "Rechnungen bitte\nan die Buchhaltung");
    EXPECT_EQ(csv.table.cell(1, 19), "Müller, Schmidt & Partner");
    EXPECT_EQ(csv.table.cell(3, 19), "Gasthaus \"Zur Linde\"");
    EXPECT_EQ(describe(csv.mapping), describe(mapping_of({{19}, {2}, automatic, automatic, {4}, {}})));

    const ImportResult result = build_import(addresses_from_csv(csv), {});
    // Four records from four data rows, so nothing was skipped. The entry with a company and no
    // name counts as named.
    ASSERT_EQ(result.records.size(), 4u);
    // The work address, since the home columns are empty; Germany is no line of its own.
    EXPECT_EQ(result.records[0].dump(),
              R"({"aktiv":"x","firma":"Müller, Schmidt & Partner","name":"Anna Schmidt",)"
              R"("strasse":"Friedrichstraße 100","plzort":"10117 Berlin","email":"anna.schmidt@example.com",)"
              R"("anzahl":"1"})");
    EXPECT_EQ(result.records[1]["name"], "Peter O'Neill");
    EXPECT_EQ(result.records[1]["strasse"], "Unit 4, Harbour Road");
    EXPECT_EQ(result.records[1]["plzort"], "T12 X2Y3 Cork, IRLAND");
    EXPECT_EQ(result.records[2]["firma"], "Gasthaus \"Zur Linde\"");
    EXPECT_EQ(result.records[2]["name"], "");
    EXPECT_EQ(result.records[3]["name"], "Émile Zola");
    EXPECT_EQ(result.records[3]["plzort"], "75002 Paris, FRANKREICH");
}

TEST(ReadCsvTest, ByteOrderMarkDoesNotHideTheFirstHeading) {
    // The mark is a literal of its own because a hexadecimal escape takes in any hexadecimal
    // digits that follow, and the "F" of "Firma" is one.
    const CsvImport csv = read_csv(
        "\xEF\xBB\xBF"
        "Firma;Name\r\nMeier GmbH;Hans Meier\r\n");
    // "Name" alone would be enough for this, so the two checks below are the ones that show the
    // mark is gone.
    EXPECT_TRUE(csv.has_header);
    EXPECT_EQ(csv.table.cell(0, 0), "Firma");
    // The first column is optional, so this fails both for an unmapped field and for a wrong
    // column.
    EXPECT_EQ(csv.mapping[ImportField::firma].first, 0u);
}

TEST(ReadCsvTest, UnicodeTextOfSpreadsheets) {
    // UTF-16 LE with mark and tabs: "Firma\tName\r\nMüller AG\tJörg\r\n"
    std::string bytes = "\xFF\xFE";
    // Writes the low byte first and the high byte second, which gives little-endian text on any
    // machine: ü, U+00FC, becomes FC 00.
    for (char16_t c : std::u16string(u"Firma\tName\r\nMüller AG\tJörg\r\n")) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    const CsvImport csv = read_csv(bytes);
    EXPECT_EQ(csv.separator, '\t');
    // The inner parentheses keep the commas of the nested list from being read as further
    // arguments of the macro.
    EXPECT_EQ(rows_of(csv.table), (Rows{{"Firma", "Name"}, {"Müller AG", "Jörg"}}));
}

TEST(ReadCsvTest, SeparatorLineOfSpreadsheetsNamesTheSeparator) {
    // Both separators split each line into two fields and both readings contain a known heading,
    // "Name" by semicolons and "Ort" by commas. The first line settles it and does not become a
    // row itself.
    const CsvImport csv = read_csv("sep=,\r\nName;Zusatz,Ort\r\nMeier;A,Bonn\r\n");
    EXPECT_EQ(csv.separator, ',');
    EXPECT_EQ(rows_of(csv.table), (Rows{{"Name;Zusatz", "Ort"}, {"Meier;A", "Bonn"}}));
}

TEST(ReadCsvTest, WithoutHeaderEveryRowIsAnAddress) {
    // The second row ends after four fields, so its e-mail and count are read as empty. Its empty
    // first field keeps the name in the second column.
    const CsvImport csv = read_csv(
        "Meier GmbH;Hans Meier;Weg 1;1067 Dresden;hm@example.de;2\n"
        ";Eva Schulz;Gasse 2;04109 Leipzig\n");
    EXPECT_FALSE(csv.has_header);
    const auto addresses = addresses_from_csv(csv);
    ASSERT_EQ(addresses.size(), 2u);
    ImportedAddress mended = imported("Meier GmbH", "Hans Meier", "Weg 1", "01067 Dresden", "hm@example.de", "2");
    // The postcode 1067 was given its zero, which is recorded in the address. The second row's
    // 04109 was complete and needs no flag.
    mended.postcode_mended = true;
    EXPECT_EQ(addresses[0], mended);
    EXPECT_EQ(addresses[1], imported("", "Eva Schulz", "Gasse 2", "04109 Leipzig", "", ""));
}

TEST(ReadCsvTest, TheCallersMappingAndHeaderChoiceAreApplied) {
    // "Kunde" and "Zuname" stand for headings the user has to assign by hand.
    CsvImport csv = read_csv("Kunde;Vorname;Zuname;Wohnort\nMeier GmbH;Hans;Meier;Bonn\n");
    ASSERT_TRUE(csv.has_header);  // "Vorname" and "Wohnort" are known
    // Starts from an empty mapping, so that nothing suggested by read_csv is left in the fields
    // not set below.
    csv.mapping = ColumnMapping{};
    csv.mapping[ImportField::firma] = {0, std::nullopt};
    csv.mapping[ImportField::name] = {1, 2};
    csv.mapping[ImportField::plzort] = {3, 9};  // a column no row has reads as empty
    auto addresses = addresses_from_csv(csv);
    ASSERT_EQ(addresses.size(), 1u);
    EXPECT_EQ(addresses[0], imported("Meier GmbH", "Hans Meier", "", "Bonn", "", ""));

    // Only the flag changes; the table still holds the heading row. That row becomes the first
    // address, its name joined from columns 1 and 2, and the data row the second.
    csv.has_header = false;
    addresses = addresses_from_csv(csv);
    ASSERT_EQ(addresses.size(), 2u);
    EXPECT_EQ(addresses[0].name, "Vorname Zuname");
}

TEST(ReadCsvTest, TwoColumnsAreJoinedWithOneBlankAndEmptyPartsDropped) {
    // Built by hand without read_csv. The header flag keeps its initial value, so the four rows
    // are read as four addresses.
    CsvImport csv;
    // The rows cover blanks around a part, an empty first part, a second part of blanks only, and
    // a row with an additional column that the mapping does not use.
    csv.table = table_of({{" Hans ", "Meier"}, {"", "Meier"}, {"Hans", "  "}, {"x", "", ""}});
    csv.mapping[ImportField::name] = {0, 1};
    const auto addresses = addresses_from_csv(csv);
    ASSERT_EQ(addresses.size(), 4u);
    EXPECT_EQ(addresses[0].name, "Hans Meier");
    EXPECT_EQ(addresses[1].name, "Meier");
    EXPECT_EQ(addresses[2].name, "Hans");
    EXPECT_EQ(addresses[3].name, "x");
}

// Each message is compared in full, since the user gets to read it.
struct UnusableCase {
    const char* what;
    std::string bytes;
    std::string message;
};

void PrintTo(const UnusableCase& c, std::ostream* os) { *os << c.what; }

class UnusableCsvTest : public testing::TestWithParam<UnusableCase> {};

TEST_P(UnusableCsvTest, SaysWhyInGerman) {
    // The lambda needs no capture, because GetParam is a static member function of the fixture's
    // base class.
    EXPECT_EQ(error_of([] { read_csv(GetParam().bytes); }), GetParam().message);
}

// The workbook's bytes contain null characters, so the string is built with its length of 8;
// without it, the text would end at the first null. The four cases are told apart by their
// messages: no text at all, headings without data, binary content, and a quoted field that does
// not end.
INSTANTIATE_TEST_SUITE_P(
    Table, UnusableCsvTest,
    testing::Values(
        UnusableCase{"only blank lines and empty fields", "\r\n;;;\r\n \r\n",
                     "Die Datei enthält keine Adressen, nur leere Zeilen."},
        UnusableCase{"only a header", "Firma;Name;Straße\r\n",
                     "Die Datei enthält nur eine Kopfzeile und keine Adressen."},
        UnusableCase{"a workbook", std::string("PK\x03\x04\x14\0\x06\0", 8),
                     "Die Datei ist keine Textdatei: Sie enthält Binärdaten. Importieren lassen sich CSV-Dateien "
                     "und vCards; eine Excel-Arbeitsmappe speicherst du zuerst als CSV."},
        UnusableCase{"an unclosed quotation mark", "Name;Ort\nMeier;\"Bonn\n",
                     "In Zeile 2 beginnt ein Feld mit einem Anführungszeichen, das bis zum Ende der Datei nicht "
                     "geschlossen wird."}));

}  // namespace

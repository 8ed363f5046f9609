#include "import/csv_import.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fixture_path.h"
#include "import/import_builder.h"
#include "import/import_error.h"

namespace {

using Columns = FieldColumns;
constexpr std::optional<std::size_t> none = std::nullopt;

// A mapping written as the six fields' columns in table order.
ColumnMapping mapping_of(std::initializer_list<Columns> columns) {
    ColumnMapping mapping;
    std::size_t i = 0;
    for (const Columns& c : columns) mapping[import_fields[i++]] = c;
    return mapping;
}

std::string describe(const ColumnMapping& mapping) {
    std::string out;
    for (ImportField field : import_fields) {
        const auto& c = mapping[field];
        out += std::string(key_of(field)) + "=";
        out += c.first ? std::to_string(*c.first) : "-";
        if (c.second) out += "+" + std::to_string(*c.second);
        out += " ";
    }
    return out;
}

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
    std::string text;
    CsvRows rows;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.what; }

class ParseCsvTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseCsvTest, SplitsRowsAndFields) { EXPECT_EQ(parse_csv(GetParam().text, ';'), GetParam().rows); }

INSTANTIATE_TEST_SUITE_P(
    Table, ParseCsvTest,
    testing::Values(
        ParseCase{"CR LF rows", "a;b\r\nc;d\r\n", {{"a", "b"}, {"c", "d"}}},
        ParseCase{"LF rows, no line end at the end", "a;b\nc;d", {{"a", "b"}, {"c", "d"}}},
        ParseCase{"CR rows of old Mac files", "a;b\rc;d\r", {{"a", "b"}, {"c", "d"}}},
        ParseCase{"empty fields at both ends", ";a;\n", {{"", "a", ""}}},
        ParseCase{"a separator at the very end", "a;", {{"a", ""}}},
        ParseCase{"separator inside quotes", "\"x;y\";z\n", {{"x;y", "z"}}},
        ParseCase{"doubled quotation marks", "\"Gasthaus \"\"Zur Linde\"\"\";b\n", {{"Gasthaus \"Zur Linde\"", "b"}}},
        ParseCase{
            "line breaks inside quotes become LF", "\"Weg 1\r\nHof\rHaus\nB\";x\r\n", {{"Weg 1\nHof\nHaus\nB", "x"}}},
        ParseCase{"an empty quoted field", "\"\";\"\"\n", {{"", ""}}},
        ParseCase{"a quotation mark inside a bare field is a character", "5\" Rohr;b\n", {{"5\" Rohr", "b"}}},
        ParseCase{"text after the closing mark stays in the field", "\"ab\"cd;e\n", {{"abcd", "e"}}},
        ParseCase{"blank lines are rows of one empty field", "a\n\nb\n", {{"a"}, {""}, {"b"}}},
        ParseCase{"nothing", "", {}}));

TEST(ParseCsvTest, AnUnclosedQuotationMarkNamesItsLine) {
    EXPECT_EQ(error_of([] { parse_csv("Firma;Name\n\"Meier;Hans\nSchulz;Eva\n", ';'); }),
              "In Zeile 2 beginnt ein Feld mit einem Anführungszeichen, das bis zum Ende der Datei nicht "
              "geschlossen wird.");
    EXPECT_NE(error_of([] { parse_csv("a;b\nc\nd\n;\"e", ';'); }).find("Zeile 4"), std::string::npos);
}

// --- Finding the separator --------------------------------------------------

struct SeparatorCase {
    const char* what;
    std::string text;
    char separator;
};

void PrintTo(const SeparatorCase& c, std::ostream* os) { *os << c.what; }

class DetectSeparatorTest : public testing::TestWithParam<SeparatorCase> {};

TEST_P(DetectSeparatorTest, FindsTheSeparator) { EXPECT_EQ(detect_separator(GetParam().text), GetParam().separator); }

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
    const char* what;
    CsvRows rows;  // the header, then data rows
    ColumnMapping mapping;
};

void PrintTo(const MappingCase& c, std::ostream* os) { *os << c.what; }

class SuggestMappingTest : public testing::TestWithParam<MappingCase> {};

TEST_P(SuggestMappingTest, MapsHeadingsToFields) {
    const auto& rows = GetParam().rows;
    ASSERT_TRUE(is_header_row(rows.front()));
    EXPECT_EQ(describe(suggest_mapping(rows, true)), describe(GetParam().mapping));
}

CsvRow filled(std::size_t columns) { return CsvRow(columns, "x"); }

INSTANTIATE_TEST_SUITE_P(
    Table, SuggestMappingTest,
    testing::Values(
        MappingCase{"the table's own headings",
                    {{"Aktiv", "Firma", "Name", "Strasse", "Plz/Ort", "E-Mail", "Anzahl"}, filled(7)},
                    mapping_of({{1}, {2}, {3}, {4}, {5}, {6}})},
        MappingCase{"English, first and last name, zip and city",
                    {{"Company", "First Name", "Last Name", "Street", "Zip", "City", "Email"}, filled(7)},
                    mapping_of({{0}, {1, 2}, {3}, {4, 5}, {6}, {}})},
        MappingCase{"\"Name\" beside \"Vorname\" alone is the last name",
                    {{"Vorname", "Name", "Straße", "PLZ", "Ort"}, filled(5)},
                    mapping_of({{}, {0, 1}, {2}, {3, 4}, {}, {}})},
        MappingCase{"a whole name is preferred to its parts",
                    {{"Name", "Vorname", "Nachname"}, filled(3)},
                    mapping_of({{}, {0}, {}, {}, {}, {}})},
        MappingCase{"street and house number, E-Mail-Adresse",
                    {{"Organisation", "Straße", "Hausnummer", "Postleitzahl", "Stadt", "E-Mail-Adresse"}, filled(6)},
                    mapping_of({{0}, {}, {1, 2}, {3, 4}, {5}, {}})},
        MappingCase{
            "Outlook, English",
            {{"Title", "First Name", "Middle Name", "Last Name", "Company", "Business Street", "Business Street 2",
              "Business City", "Business Postal Code", "E-mail Address", "E-mail Type", "E-mail Display Name"},
             filled(12)},
            mapping_of({{4}, {1, 3}, {5}, {8, 7}, {9}, {}})},
        MappingCase{"Outlook, German: \"Weitere Vornamen\" is no first name",
                    {{"Weitere Vornamen", "Vorname", "Nachname", "Firma", "Straße geschäftlich", "Ort geschäftlich",
                      "Postleitzahl geschäftlich", "E-Mail-Adresse"},
                     filled(8)},
                    mapping_of({{3}, {1, 2}, {4}, {6, 5}, {7}, {}})},
        MappingCase{"Thunderbird, German",
                    {{"Vorname", "Nachname", "Anzeigename", "Primäre E-Mail-Adresse", "Sekundäre E-Mail-Adresse",
                      "Privat: Adresse", "Privat: Ort", "Privat: PLZ", "Organisation"},
                     filled(9)},
                    mapping_of({{8}, {2}, {5}, {7, 6}, {3}, {}})},
        MappingCase{"Google contacts",
                    {{"Name", "Given Name", "Family Name", "E-mail 1 - Value", "Organization 1 - Name",
                      "Address 1 - Street", "Address 1 - City", "Address 1 - Postal Code", "Address 1 - Formatted"},
                     filled(9)},
                    mapping_of({{4}, {0}, {5}, {7, 6}, {3}, {}})},
        MappingCase{"any case, blanks and marks",
                    {{"NAME", " STRASSE ", "plz ort", "e_mail", "MENGE"}, filled(5)},
                    mapping_of({{}, {0}, {1}, {2}, {3}, {4}})},
        MappingCase{"\"PLZ/Ort\" in one column is preferred to PLZ and Ort",
                    {{"Name", "PLZ", "Ort", "PLZ/Ort"}, filled(4)},
                    mapping_of({{}, {0}, {}, {3}, {}, {}})},
        MappingCase{"unknown headings are left out",
                    {{"Kundennummer", "Name", "Telefon", "Anrede"}, filled(4)},
                    mapping_of({{}, {1}, {}, {}, {}, {}})},
        MappingCase{"of two columns for one field, the first that holds text",
                    {{"Name", "Home Street", "Work Street", "E-Mail", "E-Mail 2"},
                     {"A", "", "Weg 1", "", "b@example.de"},
                     {"B", "", "", "", ""}},
                    mapping_of({{}, {0}, {2}, {}, {4}, {}})},
        MappingCase{"of two empty columns for one field, the first",
                    {{"Name", "Home Street", "Work Street"}, {"A", "", ""}},
                    mapping_of({{}, {0}, {1}, {}, {}, {}})},
        MappingCase{"an empty whole name gives way to filled parts",
                    {{"Name", "Vorname", "Nachname"}, {"", "Eva", "Schulz"}},
                    mapping_of({{}, {1, 2}, {}, {}, {}, {}})},
        MappingCase{"an empty \"PLZ/Ort\" gives way to filled PLZ and Ort",
                    {{"Name", "PLZ/Ort", "PLZ", "Ort"}, {"A", "", "01067", "Dresden"}},
                    mapping_of({{}, {0}, {}, {2, 3}, {}, {}})},
        MappingCase{"only a last name, only a town",
                    {{"Nachname", "Ort"}, filled(2)},
                    mapping_of({{}, {0}, {}, {1}, {}, {}})}));

TEST(SuggestMappingTest, WithoutHeaderTakesTheColumnsInTheTablesOrder) {
    const CsvRows four = {{"Meier GmbH", "Hans Meier", "Weg 1", "01067 Dresden"}, {"a", "b"}};
    EXPECT_EQ(describe(suggest_mapping(four, false)), describe(mapping_of({{0}, {1}, {2}, {3}, {}, {}})));
    const CsvRows eight = {filled(8)};
    EXPECT_EQ(describe(suggest_mapping(eight, false)), describe(mapping_of({{0}, {1}, {2}, {3}, {4}, {5}})));
}

TEST(IsHeaderRowTest, NeedsOneKnownHeading) {
    EXPECT_FALSE(is_header_row({"Meier GmbH", "Hans Meier", "Hauptstr. 1", "01067 Dresden", "1"}));
    EXPECT_FALSE(is_header_row({""}));
    EXPECT_TRUE(is_header_row({"Kundennummer", "Anschrift"}));
}

// --- Whole files ---------------------------------------------------------------

TEST(ReadCsvTest, SpreadsheetFileInWindows1252WithGermanHeader) {
    const CsvImport table = read_csv(fixture("kunden_excel_cp1252.csv"));
    EXPECT_EQ(table.separator, ';');
    EXPECT_TRUE(table.has_header);
    EXPECT_EQ(table.rows.size(), 8u);  // the row of empty fields is left out
    EXPECT_EQ(table.data_row_count(), 7u);
    EXPECT_EQ(table.column_count(), 8u);
    EXPECT_EQ(table.rows[0][3], "Straße");
    EXPECT_EQ(describe(table.mapping), describe(mapping_of({{0}, {1, 2}, {3}, {4, 5}, {6}, {7}})));

    const ImportResult result = build_import(addresses_from_csv(table), {});
    ASSERT_EQ(result.records.size(), 5u);
    EXPECT_EQ(result.already_present, 1u);  // the same bakery in capitals
    EXPECT_EQ(result.without_name, 1u);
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
    const CsvImport table = read_csv(fixture("thunderbird_export.csv"));
    EXPECT_EQ(table.separator, ',');
    EXPECT_TRUE(table.has_header);
    ASSERT_EQ(table.rows.size(), 5u);  // quoted line breaks do not start rows
    EXPECT_EQ(table.rows[1][20], "Rechnungen bitte\nan die Buchhaltung");
    EXPECT_EQ(table.rows[1][19], "Müller, Schmidt & Partner");
    EXPECT_EQ(table.rows[3][19], "Gasthaus \"Zur Linde\"");
    // Display Name; the work address, since the home columns are empty.
    EXPECT_EQ(describe(table.mapping), describe(mapping_of({{19}, {2}, {13}, {17, 15}, {4}, {}})));

    const ImportResult result = build_import(addresses_from_csv(table), {});
    ASSERT_EQ(result.records.size(), 4u);
    EXPECT_EQ(result.records[0].dump(),
              R"({"aktiv":"x","firma":"Müller, Schmidt & Partner","name":"Anna Schmidt",)"
              R"("strasse":"Friedrichstraße 100","plzort":"10117 Berlin","email":"anna.schmidt@example.com",)"
              R"("anzahl":"1"})");
    EXPECT_EQ(result.records[1]["name"], "Peter O'Neill");
    EXPECT_EQ(result.records[1]["strasse"], "Unit 4, Harbour Road");
    EXPECT_EQ(result.records[1]["plzort"], "T12 X2Y3 Cork");
    EXPECT_EQ(result.records[2]["firma"], "Gasthaus \"Zur Linde\"");
    EXPECT_EQ(result.records[2]["name"], "");
    EXPECT_EQ(result.records[3]["name"], "Émile Zola");
}

TEST(ReadCsvTest, ByteOrderMarkDoesNotHideTheFirstHeading) {
    const CsvImport table = read_csv(
        "\xEF\xBB\xBF"
        "Firma;Name\r\nMeier GmbH;Hans Meier\r\n");
    EXPECT_TRUE(table.has_header);
    EXPECT_EQ(table.rows[0][0], "Firma");
    EXPECT_EQ(table.mapping[ImportField::firma].first, 0u);
}

TEST(ReadCsvTest, UnicodeTextOfSpreadsheets) {
    // UTF-16 LE with mark and tabs: "Firma\tName\r\nMüller AG\tJörg\r\n"
    std::string bytes = "\xFF\xFE";
    for (char16_t c : std::u16string(u"Firma\tName\r\nMüller AG\tJörg\r\n")) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    const CsvImport table = read_csv(bytes);
    EXPECT_EQ(table.separator, '\t');
    EXPECT_EQ(table.rows, (CsvRows{{"Firma", "Name"}, {"Müller AG", "Jörg"}}));
}

TEST(ReadCsvTest, SeparatorLineOfSpreadsheetsNamesTheSeparator) {
    const CsvImport table = read_csv("sep=,\r\nName;Zusatz,Ort\r\nMeier;A,Bonn\r\n");
    EXPECT_EQ(table.separator, ',');
    EXPECT_EQ(table.rows, (CsvRows{{"Name;Zusatz", "Ort"}, {"Meier;A", "Bonn"}}));
}

TEST(ReadCsvTest, WithoutHeaderEveryRowIsAnAddress) {
    const CsvImport table = read_csv(
        "Meier GmbH;Hans Meier;Weg 1;01067 Dresden;hm@example.de;2\n"
        ";Eva Schulz;Gasse 2;04109 Leipzig\n");
    EXPECT_FALSE(table.has_header);
    const auto addresses = addresses_from_csv(table);
    ASSERT_EQ(addresses.size(), 2u);
    EXPECT_EQ(addresses[0],
              (ImportedAddress{"Meier GmbH", "Hans Meier", "Weg 1", "01067 Dresden", "hm@example.de", "2"}));
    EXPECT_EQ(addresses[1], (ImportedAddress{"", "Eva Schulz", "Gasse 2", "04109 Leipzig", "", ""}));
}

TEST(ReadCsvTest, TheCallersMappingAndHeaderChoiceAreApplied) {
    CsvImport table = read_csv("Kunde;Vorname;Zuname;Wohnort\nMeier GmbH;Hans;Meier;Bonn\n");
    ASSERT_TRUE(table.has_header);  // "Vorname" and "Wohnort" are known
    table.mapping = ColumnMapping{};
    table.mapping[ImportField::firma] = {0, std::nullopt};
    table.mapping[ImportField::name] = {1, 2};
    table.mapping[ImportField::plzort] = {3, 9};  // a column no row has reads as empty
    auto addresses = addresses_from_csv(table);
    ASSERT_EQ(addresses.size(), 1u);
    EXPECT_EQ(addresses[0], (ImportedAddress{"Meier GmbH", "Hans Meier", "", "Bonn", "", ""}));

    table.has_header = false;
    addresses = addresses_from_csv(table);
    ASSERT_EQ(addresses.size(), 2u);
    EXPECT_EQ(addresses[0].name, "Vorname Zuname");
}

TEST(ReadCsvTest, TwoColumnsAreJoinedWithOneBlankAndEmptyPartsDropped) {
    CsvImport table;
    table.rows = {{" Hans ", "Meier"}, {"", "Meier"}, {"Hans", "  "}, {"", ""}};
    table.mapping[ImportField::name] = {0, 1};
    const auto addresses = addresses_from_csv(table);
    ASSERT_EQ(addresses.size(), 4u);
    EXPECT_EQ(addresses[0].name, "Hans Meier");
    EXPECT_EQ(addresses[1].name, "Meier");
    EXPECT_EQ(addresses[2].name, "Hans");
    EXPECT_EQ(addresses[3].name, "");
}

struct UnusableCase {
    const char* what;
    std::string bytes;
    std::string message;
};

void PrintTo(const UnusableCase& c, std::ostream* os) { *os << c.what; }

class UnusableCsvTest : public testing::TestWithParam<UnusableCase> {};

TEST_P(UnusableCsvTest, SaysWhyInGerman) {
    EXPECT_EQ(error_of([] { read_csv(GetParam().bytes); }), GetParam().message);
}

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

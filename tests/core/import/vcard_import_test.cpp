/*
 * Tests the vCard reader from raw text to finished addresses, the count of cards without an end,
 * and the summary shown to the user. Fixtures cover whole files of versions 2.1 and 4.0, and a
 * table covers one property rule per card. The remaining tests build files with odd line ends,
 * missing ends, nested cards, unknown character sets and very long values. Most compare complete
 * addresses, so a property that leaks into the wrong field or card is noticed.
 */
#include "import/vcard_import.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture_path.h"
#include "import/import_builder.h"
#include "import/import_error.h"
#include "import_samples.h"

namespace {

// Expected address of a card. The sixth field, anzahl, stays empty, as no card here supplies one.
ImportedAddress address(std::string firma, std::string name, std::string strasse, std::string plzort,
                        std::string email) {
    return imported(std::move(firma), std::move(name), std::move(strasse), std::move(plzort), std::move(email));
}

// Takes the address by value and marks that copy, so it can wrap address() inside the table.
ImportedAddress mended(ImportedAddress address) {
    address.postcode_mended = true;
    return address;
}

// For tests that care about the addresses alone; those that check without_end or summary() call
// read_vcards() themselves.
std::vector<ImportedAddress> cards_of(std::string_view text) { return read_vcards(text).addresses; }

TEST(ReadVcardsTest, Version21WithQuotedPrintableUmlauts) {
    const auto addresses = cards_of(fixture("outlook_v21.vcf"));
    ASSERT_EQ(addresses.size(), 3u);
    // Windows-1252 in quoted-printable, soft line breaks in ADR and LABEL, the
    // ADR marked PREF in 2.1 style rather than the first one; the country
    // Germany is no line of its own.
    EXPECT_EQ(addresses[0], address("Bäckerei Müller GmbH", "Jürgen Müller", "Hauptstraße 12, Hinterhaus",
                                    "01067 Dresden", "j.mueller@baeckerei-mueller.de"));
    // UTF-8 in quoted-printable.
    EXPECT_EQ(addresses[1], address("", "Anna Schröder", "Am Markt 3", "04109 Leipzig", "anna.schroeder@example.de"));
    // ISO-8859-1 bytes as they are, a line folded at a blank (2.1 keeps it),
    // and an ADR without CHARSET in the same Latin-1.
    EXPECT_EQ(addresses[2], address("Weingut Öhringer & Söhne", "Klaus Weiß", "Weinbergstraße 4", "71634 Ludwigsburg",
                                    "k.weiss@oehringer.de"));
}

TEST(ReadVcardsTest, Version40WithSeveralCards) {
    const auto addresses = cards_of(fixture("contacts_v40.vcf"));
    ASSERT_EQ(addresses.size(), 5u);
    // N rather than FN; the ADR with PREF=1, folded inside a word; the first EMAIL.
    EXPECT_EQ(addresses[0], address("Musterfirma AG", "Erika Mustermann", "Konrad-Adenauer-Ufer 2", "50668 Köln",
                                    "erika.mustermann@musterfirma.example"));
    // Grouped properties; an escaped comma; the extended address as the extra.
    EXPECT_EQ(addresses[1], address("", "Hans Meier", "Industriestraße 5, Tor 3, Gebäude B", "70565 Stuttgart",
                                    "hans.meier@example.org"));
    // No N: the name from FN.
    EXPECT_EQ(addresses[2],
              address("Stadtbibliothek Bremen", "Stadtbibliothek Bremen", "Am Wall 201", "28195 Bremen", ""));
    // A card without any usable property still takes its place in the list. Leaving it out is the
    // job of build_import(), which counts it below.
    EXPECT_EQ(addresses[3], address("", "", "", "", ""));
    // PREF=1 wins over an earlier PREF=2; the country abroad stays.
    EXPECT_EQ(addresses[4],
              address("", "Søren Kierkegaard-Nørgaard", "Vestergade 3", "8000 Aarhus, DÄNEMARK", "soren@example.dk"));

    // Five addresses go in: four are imported and the empty one is counted under without_name, so
    // the numbers add up to the cards read.
    const ImportResult result = build_import(addresses, {});
    EXPECT_EQ(result.imported(), 4u);
    EXPECT_EQ(result.without_name, 1u);
    EXPECT_EQ(result.already_present, 0u);
}

struct CardCase {
    const char* what;
    std::string lines;  // between BEGIN:VCARD and END:VCARD, LF-separated
    ImportedAddress expected;
};

// Shows the case by its description, as the card's text runs over many lines.
void PrintTo(const CardCase& c, std::ostream* os) { *os << c.what; }

class VcardPropertyTest : public testing::TestWithParam<CardCase> {};

TEST_P(VcardPropertyTest, ReadsTheCard) {
    // The lines of a case must end in a line feed, or END:VCARD would become part of the last
    // value.
    const auto addresses = cards_of("BEGIN:VCARD\n" + GetParam().lines + "END:VCARD\n");
    // Has to stop the test, since the next line reads the first element.
    ASSERT_EQ(addresses.size(), 1u);
    EXPECT_EQ(addresses[0], GetParam().expected);
}

// An ADR value runs post office box, extra, street, locality, region, postcode, country. The
// choice among several goes by content first, then by preference, then by order: the empty ADR
// with PREF=1 loses to the filled one. The country steers the postcode: 1067 in Deutschland
// becomes 01067 and is marked as mended, while 1010 with AT stays as it is and the country is
// added in capitals. A bare box number gets the word "Postfach" in front, one that has it already
// does not. E-mail differs from ADR: the first one wins even over a preferred one.
INSTANTIATE_TEST_SUITE_P(
    Table, VcardPropertyTest,
    testing::Values(
        CardCase{"3.0: PREF in a TYPE list",
                 "VERSION:3.0\nN:A;B\nADR;TYPE=HOME:;;Weg 1;Bonn;;53111;\nADR;TYPE=WORK,PREF:;;Gasse 2;Köln;;50667;\n",
                 address("", "B A", "Gasse 2", "50667 Köln", "")},
        CardCase{
            "3.0: PREF as a TYPE of its own, in lower case",
            "VERSION:3.0\nN:A;B\nADR;type=home:;;Weg 1;Bonn;;53111;\nadr;type=work;type=pref:;;Gasse 2;Köln;;50667;\n",
            address("", "B A", "Gasse 2", "50667 Köln", "")},
        CardCase{"4.0: quoted TYPE list with pref",
                 "VERSION:4.0\nFN:X\nADR:;;Weg 1;Bonn;;53111;\nADR;TYPE=\"home,pref\":;;Gasse 2;Köln;;50667;\n",
                 address("", "X", "Gasse 2", "50667 Köln", "")},
        CardCase{"an empty ADR gives way to a filled one, even a preferred one",
                 "VERSION:3.0\nFN:X\nADR;PREF=1:;;;;;;\nADR:;;Gasse 2;Köln;;50667;\n",
                 address("", "X", "Gasse 2", "50667 Köln", "")},
        CardCase{"a four-digit German postcode gets its zero",
                 "VERSION:3.0\nFN:X\nADR:;;Weg 1;Dresden;;1067;Deutschland\n",
                 mended(address("", "X", "Weg 1", "01067 Dresden", ""))},
        CardCase{"a country abroad by its code", "VERSION:3.0\nFN:X\nADR:;;Ring 1;Wien;;1010;AT\n",
                 address("", "X", "Ring 1", "1010 Wien, ÖSTERREICH", "")},
        CardCase{"a backslash at the end of a structured value", "VERSION:3.0\nN:Doe;John\\\n",
                 address("", "John Doe", "", "", "")},
        CardCase{"ISO-8859-2 through iconv",
                 "VERSION:2.1\nFN:X\nADR;CHARSET=ISO-8859-2;ENCODING=QUOTED-PRINTABLE:;;ul. Piotrkowska 1;"
                 "=A3=F3d=BC;;90-001;Polska\n",
                 address("", "X", "ul. Piotrkowska 1", "90-001 Łódź, POLEN", "")},
        CardCase{"KOI8-R and Windows-1250 as well",
                 "VERSION:2.1\nFN;CHARSET=KOI8-R;ENCODING=QUOTED-PRINTABLE:=E9=D7=C1=CE\n"
                 "ORG;CHARSET=windows-1250;ENCODING=QUOTED-PRINTABLE:=8Akoda\n",
                 address("Škoda", "Иван", "", "", "")},
        CardCase{"no ADR marked: the first",
                 "VERSION:3.0\nFN:X\nADR:;;Weg 1;Bonn;;53111;\nADR:;;Gasse 2;Köln;;50667;\n",
                 address("", "X", "Weg 1", "53111 Bonn", "")},
        CardCase{"no street: the post office box", "VERSION:3.0\nFN:X\nADR:Postfach 10 20 30;;;Berlin;;10115;\n",
                 address("", "X", "Postfach 10 20 30", "10115 Berlin", "")},
        CardCase{"a bare post office box number", "VERSION:3.0\nFN:X\nADR:10 20 30;;;Berlin;;10115;\n",
                 address("", "X", "Postfach 10 20 30", "10115 Berlin", "")},
        CardCase{"postcode or locality alone", "VERSION:3.0\nFN:X\nADR:;;;Berlin;;;\n",
                 address("", "X", "", "Berlin", "")},
        CardCase{"escapes resolved in FN and ORG",
                 "VERSION:3.0\nFN:Meier\\, Hans\\nund Eva\nORG:Meier \\\\ Söhne\\; Partner;Vertrieb\n",
                 address("Meier \\ Söhne; Partner", "Meier, Hans\nund Eva", "", "", "")},
        CardCase{"N with the family name only", "VERSION:3.0\nN:Meier;;;;\nFN:Hans Meier\n",
                 address("", "Meier", "", "", "")},
        CardCase{"N without names: FN", "VERSION:3.0\nN:;;;;\nFN:Hans Meier\n", address("", "Hans Meier", "", "", "")},
        CardCase{"folded with a tab in 3.0: the tab goes", "VERSION:3.0\nFN:Hans Mei\n\ter\nEMAIL:h@exa\n mple.de\n",
                 address("", "Hans Meier", "", "", "h@example.de")},
        CardCase{"quoted-printable soft line break in 3.0",
                 "VERSION:3.0\nFN;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:J=C3=B6rg Sch=\n=C3=A4fer\n",
                 address("", "Jörg Schäfer", "", "", "")},
        CardCase{"2.1: bare parameters, QUOTED-PRINTABLE without ENCODING=",
                 "VERSION:2.1\nN;QUOTED-PRINTABLE;CHARSET=ISO-8859-1:M=FCller;Hans\nEMAIL;INTERNET;PREF:h@m.de\n",
                 address("", "Hans Müller", "", "", "h@m.de")},
        CardCase{"ISO-8859-15 has the euro sign",
                 "VERSION:2.1\nFN;CHARSET=ISO-8859-15;ENCODING=QUOTED-PRINTABLE:=A4uro AG\n",
                 address("", "€uro AG", "", "", "")},
        CardCase{"UTF-8 without CHARSET", "VERSION:3.0\nFN:Zoë Öz\n", address("", "Zoë Öz", "", "", "")},
        CardCase{"a folded picture is skipped",
                 "VERSION:3.0\nPHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQ==\n AAABAAEAAD/2wBD\nFN:X\n",
                 address("", "X", "", "", "")},
        CardCase{"a card inside the card (2.1 AGENT) is skipped",
                 "VERSION:2.1\nFN:Chefin\nAGENT:\nBEGIN:VCARD\nVERSION:2.1\nFN:Assistent\nEMAIL:a@b.de\nEND:VCARD\n"
                 "EMAIL:chefin@b.de\n",
                 address("", "Chefin", "", "", "chefin@b.de")},
        CardCase{"the first EMAIL, trimmed", "VERSION:3.0\nFN:X\nEMAIL: x@a.de \nEMAIL;TYPE=PREF:y@a.de\n",
                 address("", "X", "", "", "x@a.de")}));

TEST(ReadVcardsTest, LineEndsOfAnyKindAndACardWithoutEnd) {
    // Three cards with three styles of line end, even mixed within a card. The mark before the
    // first BEGIN must not hide it, keywords count in any case, and the end of the text closes the
    // last card.
    const auto addresses = cards_of(
        "\xEF\xBB\xBF"
        "BEGIN:VCARD\rVERSION:3.0\rFN:Eins\rEND:VCARD\r\n"
        "begin:vcard\r\nversion:3.0\r\nfn:Zwei\r\nend:vcard\n"
        "BEGIN:VCARD\nVERSION:3.0\nFN:Drei\n");
    ASSERT_EQ(addresses.size(), 3u);
    EXPECT_EQ(addresses[0].name, "Eins");
    EXPECT_EQ(addresses[1].name, "Zwei");
    EXPECT_EQ(addresses[2].name, "Drei");
}

TEST(ReadVcardsTest, LinesOutsideCardsAreIgnored) {
    // The e-mail address after END:VCARD must not be added to the card just finished.
    const auto addresses = cards_of("FN:Niemand\nBEGIN:VCARD\nFN:Jemand\nEND:VCARD\nEMAIL:x@y.de\n");
    ASSERT_EQ(addresses.size(), 1u);
    EXPECT_EQ(addresses[0], address("", "Jemand", "", "", ""));
}

// The cards of files as other programs write them.
TEST(ReadVcardsTest, ABeginStartsANewCardWhenTheOneBeforeHasNoEnd) {
    const VcardFile file = read_vcards(
        "BEGIN:VCARD\nVERSION:3.0\nFN:Anna\n"
        "BEGIN:VCARD\nVERSION:3.0\nFN:Bert\nEND:VCARD\n"
        "BEGIN:VCARD\nVERSION:3.0\nFN:Clara\n"
        "BEGIN:VCARD\nVERSION:3.0\nFN:Dora\nEND:VCARD\n");
    ASSERT_EQ(file.addresses.size(), 4u);
    EXPECT_EQ(file.addresses[0].name, "Anna");
    EXPECT_EQ(file.addresses[1].name, "Bert");
    EXPECT_EQ(file.addresses[2].name, "Clara");
    EXPECT_EQ(file.addresses[3].name, "Dora");
    // Anna and Clara are the two closed by a following BEGIN. This differs from a BEGIN after an
    // AGENT line, which opens a card inside the current one.
    EXPECT_EQ(file.without_end, 2u);
    EXPECT_EQ(file.summary(), "4 Karten gelesen, davon 2 ohne END:VCARD.");
}

TEST(ReadVcardsTest, ASoftLineBreakDoesNotJoinTheCardsEndOrAProperty) {
    // A trailing "=" normally joins the next line to the value. Here that line is END:VCARD or
    // another property, and joining it would lose the card's end or the e-mail address. The NOTE
    // shows the ordinary case, where "zwei" and "drei" are plain continuations.
    const VcardFile file = read_vcards(
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN;ENCODING=QUOTED-PRINTABLE:M=FCller;Anna=\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;ENCODING=QUOTED-PRINTABLE:Bert=\r\nEMAIL;INTERNET:b@example.de\r\n"
        "NOTE;ENCODING=QUOTED-PRINTABLE:eins=\r\nzwei=\r\ndrei\r\nEND:VCARD\r\n");
    ASSERT_EQ(file.addresses.size(), 2u);
    EXPECT_EQ(file.addresses[0].name, "Anna Müller");
    EXPECT_EQ(file.addresses[1].name, "Bert");
    EXPECT_EQ(file.addresses[1].email, "b@example.de");
    // Both ends were recognized although a value with an open soft break stood right before the
    // first one.
    EXPECT_EQ(file.without_end, 0u);
}

TEST(ReadVcardsTest, LinesEndingInTwoCarriageReturnsUnfold) {
    // If the extra carriage return counted as a line end of its own, an empty line would part "
    // er" from the name it continues.
    const auto addresses = cards_of(
        "BEGIN:VCARD\r\r\nVERSION:3.0\r\r\nFN:Hans Mei\r\r\n er\r\r\nEMAIL:h@exa\r\r\n mple.de\r\r\n"
        "END:VCARD\r\r\n");
    ASSERT_EQ(addresses.size(), 1u);
    EXPECT_EQ(addresses[0], address("", "Hans Meier", "", "", "h@example.de"));
}

TEST(ReadVcardsTest, ACardInAnUnknownCharacterSetIsSkippedAndSaid) {
    // Three outcomes in one file: the first card needs the unknown set for its name and is
    // dropped, the second has it in a NOTE that is not imported and stays, and the third stays
    // while the card inside it is counted as skipped.
    const VcardFile file = read_vcards(
        "BEGIN:VCARD\nVERSION:2.1\nFN;CHARSET=ISO-8859-99:Unlesbar\nEND:VCARD\n"
        "BEGIN:VCARD\nVERSION:2.1\nFN:Lesbar\nNOTE;CHARSET=X-UNBEKANNT:egal\nEND:VCARD\n"
        "BEGIN:VCARD\nVERSION:2.1\nFN:Chefin\nAGENT:\nBEGIN:VCARD\nFN:Assistent\nEND:VCARD\nEND:VCARD\n");
    ASSERT_EQ(file.addresses.size(), 2u);
    EXPECT_EQ(file.addresses[0].name, "Lesbar");  // the unknown set is only in a note
    EXPECT_EQ(file.addresses[1].name, "Chefin");
    EXPECT_EQ(file.summary(),
              "2 Karten gelesen; übersprungen: 1 Karte in einer anderen Karte (AGENT), 1 Karte im unbekannten "
              "Zeichensatz „ISO-8859-99“.");
    try {
        // With no card left to read, the summary becomes the text of an error. It counts the two
        // cards together and names both sets in the order of the file.
        read_vcards("BEGIN:VCARD\nFN;CHARSET=KEINER:A\nEND:VCARD\nBEGIN:VCARD\nFN;CHARSET=../x:B\nEND:VCARD\n");
        // Reached if nothing was thrown; without it the test would pass in silence.
        FAIL() << "no error";
    } catch (const ImportError& error) {
        EXPECT_STREQ(error.what(),
                     "Keine Karte der Datei lässt sich lesen: 0 Karten gelesen; übersprungen: 2 Karten im "
                     "unbekannten Zeichensatz „KEINER“, „../x“.");
    }
}

// A value that goes on over many lines (a photo without ENCODING, a long
// note) is read whole, the lines joined once each.
TEST(ReadVcardsTest, AValueOfManySoftLineBreaksIsReadWhole) {
    std::string card = "BEGIN:VCARD\nVERSION:2.1\nFN:Anna\nNOTE;ENCODING=QUOTED-PRINTABLE:";
    // Each round adds three letters and a soft break, so the value grows to 60000 letters before
    // "end" closes it. Copying the whole value again for each line would make the work grow with
    // the square of the line count.
    for (int i = 0; i < 20000; ++i) card += "abc=\n";
    card += "end\nEMAIL:a@example.de\nEND:VCARD\n";
    const auto addresses = cards_of(card);
    ASSERT_EQ(addresses.size(), 1u);
    // The e-mail address behind the note shows that the value ended at the right line and
    // swallowed nothing after it.
    EXPECT_EQ(addresses[0], address("", "Anna", "", "", "a@example.de"));
}

TEST(ReadVcardsTest, UnusableFilesSayWhy) {
    try {
        // Text without any BEGIN:VCARD is an error of its own, not a file of zero cards.
        read_vcards("Firma;Name\nMeier;Hans\n");
        FAIL() << "no error";
    } catch (const ImportError& error) {
        EXPECT_STREQ(error.what(), "Die Datei enthält keine vCard (keine Zeile \"BEGIN:VCARD\").");
    }
    using namespace std::string_literals;
    // The s suffix matters: without it the text would end at the NUL, and what remains is a card
    // without its end, which the reader accepts.
    EXPECT_THROW(read_vcards("BEGIN:VCARD\nFN:A\0B\nEND:VCARD\n"s), ImportError);
}

}  // namespace

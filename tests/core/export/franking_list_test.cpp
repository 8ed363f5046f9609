/*
 * Checks how address records become franking CSV files in two formats, and how those files reach
 * the disk. Labels and sender lines go into make_franking_list, which returns the bytes of each
 * file, the label count and a list of problems; an address with a problem is still written. The
 * disk tests hand that result to write_franking_list and compare what lies in the directory
 * afterwards. Inputs and problem texts are UTF-8, while the expected file bytes hold one byte per
 * character, such as \xDF for ß.
 */
#include "export/franking_list.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "faulty_disk.h"
#include "system/atomic_file.h"
#include "test_files.h"

namespace {

// The count is text, since labels_of parses it; the e-mail stays empty and no record_id is set.
AddressRecord address(const std::string& firma, const std::string& name, const std::string& strasse,
                      const std::string& plzort, const std::string& anzahl = "1") {
    return AddressRecord{{"aktiv", "x"},     {"firma", firma}, {"name", name},    {"strasse", strasse},
                         {"plzort", plzort}, {"email", ""},    {"anzahl", anzahl}};
}

// Turns each record into one run of as many labels as its count says, and keeps total equal to the
// sum of the runs. std::stoll throws on text that does not start with a number, so the records
// here need a numeric count.
LabelList labels_of(const AddressList& records) {
    LabelList labels;
    for (const AddressRecord& record : records) {
        const std::int64_t count = std::stoll(text_of(record, record_key::anzahl));
        labels.runs.push_back({record, count});
        labels.total += count;
    }
    return labels;
}

// The four lines are name, addition, street with house number, and postcode with city; the
// expected files show them split into separate columns.
SenderLines sender() { return {{"Quendal GmbH", "Versand", "Hauptstraße 1", "01067 Dresden"}}; }

// A company, an address extra, an address abroad, a post office box, the
// characters the Internetmarke file cannot hold, a street without number.
const AddressList table = {
    address("Bäckerei Müller", "Jürgen Müller", "Am Markt 3-5", "04109 Leipzig"),
    address("", "Anna Schmidt", "Friedrich-Ebert-Anlage 36, Hinterhaus, 3. OG", "60325 Frankfurt am Main", "2"),
    address("", "Clara Dubois", "12 Rue de Rivoli", "75001 Paris, FRANKREICH"),
    address("", "Dieter Brandt", "Postfach 10 02 33", "01067 Dresden"),
    address("", "Eva \"Evi\" Weiß; GbR", "Straße des 17. Juni 114", "10623 Berlin"),
    address("", "Łukasz Nowak", "Am Markt", "Görlitz"),
};

// Joins address and problem into one line, so that a single comparison checks the wording, the
// number and the order of the problems.
std::vector<std::string> listed(const FrankingList& list) {
    std::vector<std::string> lines;
    for (const FrankingProblem& p : list.problems) lines.push_back(p.address + ": " + p.problem);
    return lines;
}

TEST(FrankingListTest, InternetmarkeFileByteForByte) {
    const FrankingList list = make_franking_list(labels_of(table), sender(), FrankingFormat::internetmarke);
    ASSERT_EQ(list.files.size(), 1u);
    // Six records give seven labels because Anna Schmidt's count is 2; the sender's row is not
    // counted.
    EXPECT_EQ(list.labels, 7u);
    EXPECT_EQ(list.files[0].name, "frankierliste-internetmarke-1.csv");
    EXPECT_EQ(list.files[0].labels, 7u);
    // The sender takes the first row after the header. The number may stand before the street (12
    // Rue de Rivoli), and a box number loses its blanks: 10 02 33 becomes 100233. The literals are
    // broken after some escapes because \x swallows every hex digit that follows, so \xDF directly
    // before an e would be read as one longer number.
    EXPECT_EQ(list.files[0].bytes,
              "NAME;ZUSATZ;STRASSE;NUMMER;PLZ;STADT;LAND;ADRESS_TYP;REFERENZ\r\n"
              "Quendal GmbH;Versand;Hauptstra\xDF"
              "e;1;01067;Dresden;DEU;HOUSE;\r\n"
              "B\xE4"
              "ckerei M\xFCller;J\xFCrgen M\xFCller;Am Markt;3-5;04109;Leipzig;DEU;HOUSE;\r\n"
              "Anna Schmidt;Hinterhaus, 3. OG;Friedrich-Ebert-Anlage;36;60325;Frankfurt am Main;DEU;HOUSE;\r\n"
              "Anna Schmidt;Hinterhaus, 3. OG;Friedrich-Ebert-Anlage;36;60325;Frankfurt am Main;DEU;HOUSE;\r\n"
              "Clara Dubois;;Rue de Rivoli;12;75001;Paris;FRA;HOUSE;\r\n"
              "Dieter Brandt;;Postfach;100233;01067;Dresden;DEU;POBOX;\r\n"
              "Eva Evi Wei\xDF GbR;;Stra\xDF"
              "e des 17. Juni;114;10623;Berlin;DEU;HOUSE;\r\n"
              "?ukasz Nowak;;Am Markt;;;G\xF6rlitz;DEU;HOUSE;\r\n");
    // Problems follow the order of the records and quote the value as entered, before characters
    // are dropped or replaced. An address abroad and a post office box raise none in this format.
    EXPECT_EQ(listed(list), (std::vector<std::string>{
                                "Eva \"Evi\" Weiß; GbR: „;“ und „\"“ werden weggelassen: „Eva \"Evi\" Weiß; GbR“",
                                "Łukasz Nowak: Straße und Hausnummer lassen sich nicht trennen: „Am Markt“",
                                "Łukasz Nowak: Keine Postleitzahl: „Görlitz“",
                                "Łukasz Nowak: Zeichen, die die Liste nicht schreiben kann, werden zu „?“: „Łukasz "
                                "Nowak“",
                            }));
}

TEST(FrankingListTest, DhlFileByteForByte) {
    // The chosen product shows up twice: its code PAK02.DEU fills the PRODUCT column, and its name
    // appears in the problem for the address abroad.
    const FrankingList list = make_franking_list(labels_of(table), sender(), FrankingFormat::dhl, dhl_products[1]);
    ASSERT_EQ(list.files.size(), 1u);
    EXPECT_EQ(list.files[0].name, "frankierliste-dhl-1.csv");
    // This format has no sender row of its own; the sender's columns open every label's row
    // instead.
    const std::string from =
        "Quendal GmbH;Versand;Hauptstra\xDF"
        "e;1;01067;Dresden;DEU;";
    // A semicolon or quote makes the field quoted here, with inner quotes doubled, so Eva's name
    // survives whole where the other format drops those characters. The empty COUPON column leaves
    // the semicolon at the end of each row.
    EXPECT_EQ(list.files[0].bytes,
              "SEND_NAME1;SEND_NAME2;SEND_STREET;SEND_HOUSENUMBER;SEND_PLZ;SEND_CITY;SEND_COUNTRY;RECV_NAME1;"
              "RECV_NAME2;RECV_STREET;RECV_HOUSENUMBER;RECV_PLZ;RECV_CITY;RECV_COUNTRY;PRODUCT;COUPON\r\n" +
                  from +
                  "B\xE4"
                  "ckerei M\xFCller;J\xFCrgen M\xFCller;Am Markt;3-5;04109;Leipzig;DEU;PAK02.DEU;\r\n" +
                  from +
                  "Anna Schmidt;Hinterhaus, 3. OG;Friedrich-Ebert-Anlage;36;60325;Frankfurt am Main;DEU;"
                  "PAK02.DEU;\r\n" +
                  from +
                  "Anna Schmidt;Hinterhaus, 3. OG;Friedrich-Ebert-Anlage;36;60325;Frankfurt am Main;DEU;"
                  "PAK02.DEU;\r\n" +
                  from + "Clara Dubois;;Rue de Rivoli;12;75001;Paris;FRA;PAK02.DEU;\r\n" + from +
                  "Dieter Brandt;;Postfach;100233;01067;Dresden;DEU;PAK02.DEU;\r\n" + from +
                  "\"Eva \"\"Evi\"\" Wei\xDF; GbR\";;Stra\xDF"
                  "e des 17. Juni;114;10623;Berlin;DEU;PAK02.DEU;\r\n" +
                  from + "?ukasz Nowak;;Am Markt;;;G\xF6rlitz;DEU;PAK02.DEU;\r\n");
    // Eva is not listed, as nothing of her name is lost. The address abroad and the post office
    // box are, though both still have their rows above.
    EXPECT_EQ(listed(list),
              (std::vector<std::string>{
                  "Clara Dubois: Anschrift im Ausland (FRA): Paket bis 2 kg gilt nur innerhalb Deutschlands",
                  "Dieter Brandt: Postfach: Pakete und Päckchen stellt DHL nicht an Postfächer zu",
                  "Łukasz Nowak: Straße und Hausnummer lassen sich nicht trennen: „Am Markt“",
                  "Łukasz Nowak: Keine Postleitzahl: „Görlitz“",
                  "Łukasz Nowak: Zeichen, die die Liste nicht schreiben kann, werden zu „?“: „Łukasz Nowak“",
              }));
}

TEST(FrankingListTest, ValuesLongerThanThePortalTakesAreListed) {
    const std::string long_name(51, 'n');
    // The first record is one over each limit, with 51 characters in the name and 11 digits in the
    // house number. The second sits exactly on 50 and 10 and must raise nothing, which pins the
    // limits as inclusive.
    const AddressList records = {address(long_name, "", "Weg 12345678901", "01067 Dresden"),
                                 address("", std::string(50, 'x'), "Weg 1234567890", "01067 Dresden")};
    const FrankingList list = make_franking_list(labels_of(records), sender(), FrankingFormat::internetmarke);
    EXPECT_EQ(listed(list), (std::vector<std::string>{
                                long_name + ": Name länger als 50 Zeichen: „" + long_name + "“",
                                long_name + ": Hausnummer länger als 10 Zeichen: „12345678901“",
                            }));
    // Written as they are, for the user to decide.
    EXPECT_NE(list.files[0].bytes.find(long_name + ";;Weg;12345678901;"), std::string::npos);
}

TEST(FrankingListTest, TheSendersProblemsAreListedToo) {
    // The street has no number and the last line no postcode, while the one address is in order,
    // so both problems can come only from the sender. They are listed under Absender instead of a
    // name.
    const SenderLines odd{{"Quendal", "", "Am Hafen", "Dresden"}};
    const FrankingList list =
        make_franking_list(labels_of({address("", "A", "Weg 1", "01067 Dresden")}), odd, FrankingFormat::dhl);
    EXPECT_EQ(listed(list), (std::vector<std::string>{
                                "Absender: Straße und Hausnummer lassen sich nicht trennen: „Am Hafen“",
                                "Absender: Keine Postleitzahl: „Dresden“",
                            }));
}

// 99 labels to an Internetmarke file, 100 to a DHL file, each file whole
// with its header (and the sender).
TEST(FrankingListTest, LongListsAreSplitIntoFiles) {
    // 150 + 49 = 199 labels, so runs are cut across files. With 99 to a file, the second holds
    // Anna's last 51 and 48 of Bert's, and the third Bert's last one; with 100 to a file, the
    // second holds 50 and 49.
    const AddressList records = {address("", "Anna", "Weg 1", "01067 Dresden", "150"),
                                 address("", "Bert", "Weg 2", "01067 Dresden", "49")};
    const struct {
        FrankingFormat format;
        std::vector<std::size_t> labels;
    } cases[] = {{FrankingFormat::internetmarke, {99, 99, 1}}, {FrankingFormat::dhl, {100, 99}}};
    for (const auto& c : cases) {
        const FrankingList list = make_franking_list(labels_of(records), sender(), c.format);
        EXPECT_EQ(list.labels, 199u);
        // This must stop the test on a mismatch, because the loop below uses the same index for
        // both vectors and would read past the end of the shorter one.
        ASSERT_EQ(list.files.size(), c.labels.size());
        for (std::size_t i = 0; i < list.files.size(); ++i) {
            SCOPED_TRACE(list.files[i].name);
            // File numbers start at 1, the index at 0.
            EXPECT_EQ(list.files[i].name, franking_file_name(c.format, i + 1));
            EXPECT_EQ(list.files[i].labels, c.labels[i]);
            const std::string& bytes = list.files[i].bytes;
            // Counting line feeds counts rows, since no field in this data contains a line break.
            const auto rows = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
            const bool internetmarke = c.format == FrankingFormat::internetmarke;
            EXPECT_EQ(rows, c.labels[i] + (internetmarke ? 2 : 1));  // the header, the sender
            // Searching backwards from position 0 can match only at the very start, so this is a
            // prefix test.
            EXPECT_EQ(bytes.rfind(internetmarke ? "NAME;" : "SEND_NAME1;", 0), 0u);
            if (internetmarke) {
                EXPECT_NE(bytes.find("\r\nQuendal GmbH;Versand;"), std::string::npos);
            }
        }
        // Bert is the second record, so finding him in the last file shows that the order of the
        // records is kept.
        EXPECT_NE(list.files.back().bytes.find("Bert"), std::string::npos);
    }
}

TEST(FrankingListTest, WritingPutsEveryFileInPlaceAndRemovesOlderOnes) {
    TempDir dir;
    // Of these three only the first is an older file of the same list. The second has a number
    // with a leading zero, the third belongs to the other format, and both must stay.
    write_text_file(dir.file("frankierliste-internetmarke-3.csv"), "alt");
    write_text_file(dir.file("frankierliste-internetmarke-03.csv"), "fremd");
    write_text_file(dir.file("frankierliste-dhl-3.csv"), "andere Liste");
    // One label more than the 99 a file takes gives two files, which leaves number 3 as surplus.
    const AddressList records = {address("", "Anna", "Weg 1", "01067 Dresden", "100")};
    const FrankingList list = make_franking_list(labels_of(records), sender(), FrankingFormat::internetmarke);
    ASSERT_EQ(list.files.size(), 2u);
    const FrankingWritten done = write_franking_list(list, FrankingFormat::internetmarke, dir.path());
    EXPECT_EQ(done.written, (std::vector<std::string>{dir.file("frankierliste-internetmarke-1.csv"),
                                                      dir.file("frankierliste-internetmarke-2.csv")}));
    EXPECT_EQ(done.removed, std::vector<std::string>{dir.file("frankierliste-internetmarke-3.csv")});
    EXPECT_EQ(read_text_file(dir.file("frankierliste-internetmarke-1.csv")), list.files[0].bytes);
    EXPECT_EQ(read_text_file(dir.file("frankierliste-internetmarke-2.csv")), list.files[1].bytes);
    EXPECT_EQ(read_text_file(dir.file("frankierliste-internetmarke-03.csv")), "fremd");
    EXPECT_EQ(read_text_file(dir.file("frankierliste-dhl-3.csv")), "andere Liste");
}

// A write that fails on the second file (a full disk) changes no file at all.
TEST(FrankingListTest, AFailedWriteLeavesEveryFileAsItWas) {
    TempDir dir;
    const std::string first = dir.file("frankierliste-dhl-1.csv");
    const std::string second = dir.file("frankierliste-dhl-2.csv");
    write_text_file(first, "alt 1");
    write_text_file(second, "alt 2");
    // 150 labels give a file of 100 and one of 50, so there is a second file for the fault to hit.
    const AddressList records = {address("", "Anna", "Weg 1", "01067 Dresden", "150")};
    const FrankingList list = make_franking_list(labels_of(records), sender(), FrankingFormat::dhl);
    // One pass fails while the temporary file is filled, the other while it is created.
    for (const auto operation : {FaultyDisk::Operation::write, FaultyDisk::Operation::mkostemps}) {
        FaultyDisk disk;
        // The fault is tied to the second target's temporary file; the failure count below proves
        // that it was hit, and exactly once.
        disk.fail(operation, ENOSPC, FaultyDisk::temporary_of(second));
        EXPECT_THROW(write_franking_list(list, FrankingFormat::dhl, dir.path(), disk), FileError);
        EXPECT_EQ(disk.failures(), 1);
        EXPECT_TRUE(read_text_file(first) == "alt 1");
        EXPECT_TRUE(read_text_file(second) == "alt 2");
    }
    std::vector<std::string> names;
    // The two names expected are the old files themselves, so the listing leaves out the . and ..
    // entries.
    ASSERT_EQ(real_disk().read_directory(dir.path(), names), 0);
    EXPECT_EQ(names.size(), 2u);  // no temporary file left
}

// The lists hold people's addresses: new ones are the user's alone, whatever
// the umask lets through.
TEST(FrankingListTest, NewFilesAreTheUsersAlone) {
    TempDir dir;
    const AddressList records = {address("", "Anna", "Weg 1", "01067 Dresden", "1")};
    const FrankingList list = make_franking_list(labels_of(records), sender(), FrankingFormat::dhl);
    // With a umask of 0 nothing is masked out, so 0600 has to come from the writer itself.
    UmaskGuard mask(0);
    // The loop runs over a member of a temporary; binding to that member keeps the whole result
    // alive until the loop ends.
    for (const std::string& path : write_franking_list(list, FrankingFormat::dhl, dir.path()).written)
        EXPECT_EQ(mode_of(path), 0600u) << path;
}

TEST(FrankingAddressTest, TakesAddressesAndTheSenderApart) {
    // The part after the last comma becomes a three-letter country code, and a British postcode
    // keeps its blank and letters apart from the city.
    const FrankingAddress uk =
        franking_address(address("Tea Ltd", "Ann Lee", "10 Downing Street", "SW1A 2AA London, UK"));
    EXPECT_EQ(uk.name1, "Tea Ltd");
    EXPECT_EQ(uk.name2, "Ann Lee");
    EXPECT_EQ(uk.street, "Downing Street");
    EXPECT_EQ(uk.number, "10");
    EXPECT_EQ(uk.postcode, "SW1A 2AA");
    EXPECT_EQ(uk.city, "London");
    EXPECT_EQ(uk.country, "GBR");
    // A Dutch postcode is four digits and two letters, so LG must not slip into the city.
    const FrankingAddress dutch = franking_address(address("", "Jan", "Damrak 1", "1012 LG Amsterdam, NIEDERLANDE"));
    EXPECT_EQ(dutch.postcode, "1012 LG");
    EXPECT_EQ(dutch.city, "Amsterdam");
    // Without a country the address counts as German, and everything after the postcode stays in
    // the city.
    const FrankingAddress german = franking_address(address("", "Uwe", "Weg 1", "01067 Dresden OT Neustadt"));
    EXPECT_EQ(german.postcode, "01067");
    EXPECT_EQ(german.city, "Dresden OT Neustadt");
    EXPECT_EQ(german.country, "DEU");
    // The text after the comma in the street line fills the empty second name, as with Anna
    // Schmidt's Hinterhaus. The country is recognised in mixed case and with an umlaut too.
    const FrankingAddress from = franking_sender({{"Quendal GmbH", "", "Am Hafen 2, Tor 3", "1010 Wien, Österreich"}});
    EXPECT_EQ(from.name2, "Tor 3");
    EXPECT_EQ(from.country, "AUT");
    EXPECT_EQ(from.postcode, "1010");
}

}  // namespace

// "Export CSV" from the main window: the label file it writes and the
// warnings it shows.

#include <filesystem>
#include <iterator>
#include <string>

#include "gui_fixture.h"

namespace {

// Exports labels through the main window's button and compares the label file byte for byte,
// together with the message box shown on the way. Each test writes the config and the addresses,
// starts the program, queues an answer if a box is expected, and clicks. Where the export is
// refused, a label file written beforehand shows whether the old content survives. The config is
// read again at each export, so tests also change it while the program runs.
class ExportTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // The second sender line has a comma and the fourth is empty, so the sender row shows both
        // quoting and an empty last field.
        write_config(data_dir.path(), export_dir.path(), {"Kaffee & Co", "Röststr. 1, Hof", "12345 Bohnen", ""});
    }
};

TEST_F(ExportTest, WritesTheLabelsInTheTablesOrder) {
    write_addresses(address_file_of({record_json(0, "x", "Beta", "B. Berg", "1", "Weg 2", "2 Bstadt"),
                                     record_json(1, "x", "", "Al \"Ali\" Ahn", "2", "Weg 1", "1 Astadt"),
                                     record_json(2, "", "Gamma", "G", "5")}));
    start();
    const auto [x, y] = heading_point(2);  // Name: the first click sorts descending
    click(Application::table_path, x, y);
    ASSERT_EQ(table_ids(), (std::vector<std::string>{"2", "0", "1"}));
    click_button(".top.export");
    const std::string sender = "Kaffee & Co,\"Röststr. 1, Hof\",12345 Bohnen,\r\n";
    // Each label is a sender row followed by an address row. Address 2 is inactive and gives none,
    // address 0 gives one and address 1 gives two, in the order of the table. An empty company is
    // left out of the address row, while the sender keeps its empty fourth field. Quotes inside a
    // field are doubled.
    EXPECT_EQ(read_text_file(label_file()), sender + "Beta,B. Berg,Weg 2,2 Bstadt\r\n" + sender +
                                                "\"Al \"\"Ali\"\" Ahn\",Weg 1,1 Astadt\r\n" + sender +
                                                "\"Al \"\"Ali\"\" Ahn\",Weg 1,1 Astadt\r\n");
    EXPECT_TRUE(message_boxes.empty());
}

TEST_F(ExportTest, MissingExportDirectoryWarnsWithThePath) {
    const std::string missing = export_dir.path() + "/fehlt";
    write_config(data_dir.path(), missing);
    write_addresses(address_file_of({record_json(0, "x", "A", "a")}));
    start();
    answer_next_message_box("ok");
    click_button(".top.export");
    ASSERT_EQ(message_boxes.size(), 1u);
    EXPECT_EQ(message_boxes[0].title, "Unexpected error");
    EXPECT_EQ(message_boxes[0].message, "Could not write file " + missing + "/quendal-adress-etiketten.csv");
    EXPECT_EQ(message_boxes[0].icon, "warning");
    // The export must not create the missing directory on its own.
    EXPECT_FALSE(path_exists(missing));
    // The program goes on: the table still answers.
    EXPECT_EQ(table_ids(), (std::vector<std::string>{"0"}));
}

TEST_F(ExportTest, ADirectoryInTheFilesPlaceIsReportedNotIgnored) {
    // The export directory itself is fine here; only the name of the label file is taken, by
    // something that cannot be written as a file.
    std::filesystem::create_directory(label_file());
    write_addresses(address_file_of({record_json(0, "x", "A", "a")}));
    start();
    answer_next_message_box("ok");
    click_button(".top.export");
    ASSERT_EQ(message_boxes.size(), 1u);
    EXPECT_EQ(message_boxes[0].title, "Unexpected error");
    // rfind with position 0 tests whether the message starts with this text. What follows the line
    // break is left open.
    EXPECT_EQ(message_boxes[0].message.rfind("Could not write file " + label_file() + "\n", 0), 0u)
        << message_boxes[0].message;
    EXPECT_TRUE(std::filesystem::is_directory(label_file()));
}

TEST_F(ExportTest, AnInvalidCountWarnsAndKeepsTheOldLabelFile) {
    write_text_file(label_file(), "alte Etiketten\r\n");
    write_addresses(
        address_file_of({record_json(0, "x", "Firma A", "Anna", "2"), record_json(1, "x", "Firma B", "Bert", "zwei")}));
    start();
    answer_next_message_box("ok");
    click_button(".top.export");
    ASSERT_EQ(message_boxes.size(), 1u);
    EXPECT_EQ(message_boxes[0].title, "Ungültige Anzahl");
    EXPECT_NE(message_boxes[0].message.find("Firma B, Bert"), std::string::npos) << message_boxes[0].message;
    // Firma A has a valid count and comes first, yet none of its labels are in the file: the
    // counts are checked before the old file is touched.
    EXPECT_EQ(read_text_file(label_file()), "alte Etiketten\r\n");
}

// One way to damage config.ini: text becomes the whole content of the file, and problem is the
// part of the warning that must name the damage.
struct ConfigDamage {
    std::string name;
    std::string text;
    std::string problem;  // named in the warning
    // Prints the name alone, which keeps the broken bytes of text out of the test output.
    friend std::ostream& operator<<(std::ostream& out, const ConfigDamage& d) { return out << d.name; }
};

// The sender lines are read from config.ini at each export; a file that
// became damaged since the start stops the export before the label file is
// touched.
TEST_F(ExportTest, AConfigFileDamagedSinceTheStartIsShownAndTheLabelFileKept) {
    // The first text opens the section json a second time. In the second, the byte E4 announces a
    // three-byte UTF-8 character, but a plain "s" follows it.
    const std::vector<ConfigDamage> damages = {
        {"a section twice", "[json]\npath = /tmp\n\n[csv]\npath = /tmp\n\n[json]\npath = /tmp\n", "steht zweimal"},
        {"not UTF-8", "[absender]\n0 = K\xe4se\n", "kein gültiger UTF-8-Text"},
    };
    for_each_case(damages, [&](const ConfigDamage& damage) {
        write_text_file(label_file(), "alte Etiketten\r\n");
        write_addresses(address_file_of({record_json(0, "x", "Firma A", "Anna", "2")}));
        start();
        // Only after start(), so that the program comes up with a good config and meets the damage
        // at the export.
        write_text_file(config_file(), damage.text);
        answer_next_message_box("ok");
        click_button(".top.export");
        ASSERT_EQ(message_boxes.size(), 1u);
        EXPECT_EQ(message_boxes[0].title, "Unerwarteter Fehler");
        EXPECT_EQ(message_boxes[0].icon, "warning");
        EXPECT_EQ(message_boxes[0].parent, ".");
        EXPECT_NE(message_boxes[0].message.find(config_file()), std::string::npos) << message_boxes[0].message;
        EXPECT_NE(message_boxes[0].message.find(damage.problem), std::string::npos) << message_boxes[0].message;
        EXPECT_EQ(read_text_file(label_file()), "alte Etiketten\r\n");
        // One entry, the old label file, so the stopped export has left no other file beside it.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(export_dir.path()), {}), 1);
        EXPECT_EQ(read_text_file(config_file()), damage.text);

        // The program goes on: once the file is mended, the export works.
        write_config(data_dir.path(), export_dir.path(), {"Neu", "", "", ""});
        click_button(".top.export");
        // The same running program exports again. A count of 2 gives two labels, now with the new
        // sender.
        EXPECT_EQ(read_text_file(label_file()), "Neu,,,\r\nFirma A,Anna,S,P\r\nNeu,,,\r\nFirma A,Anna,S,P\r\n");
    });
}

// The largest signed 64-bit value. Two of them add up to 18446744073709551614, which overflows a
// signed sum but still fits an unsigned 64-bit one.
const std::string largest_count = "9223372036854775807";

TEST_F(ExportTest, MoreThanAMillionLabelsAreAskedForAndNoWritesNothing) {
    write_text_file(label_file(), "alte Etiketten\r\n");
    // The -5 must not be subtracted from the total, and the 7 belongs to an inactive address, so
    // only the two largest counts remain.
    write_addresses(address_file_of({record_json(0, "x", "A", "a", largest_count), record_json(1, "x", "B", "b", "-5"),
                                     record_json(2, "", "C", "c", "7"), record_json(3, "x", "D", "d", largest_count)}));
    start();
    answer_next_message_box("no");
    click_button(".top.export");
    ASSERT_EQ(message_boxes.size(), 1u);
    EXPECT_EQ(message_boxes[0].title, "Sehr viele Etiketten");
    // Only the positive counts of the active addresses make labels.
    EXPECT_EQ(message_boxes[0].message, "Es werden 18446744073709551614 Etiketten exportiert. Fortfahren?");
    EXPECT_EQ(message_boxes[0].icon, "question");
    EXPECT_EQ(message_boxes[0].parent, ".");
    EXPECT_EQ(read_text_file(label_file()), "alte Etiketten\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(export_dir.path()), {}), 1);
}

TEST_F(ExportTest, MoreThanAMillionLabelsAreWrittenAfterYes) {
    write_config(data_dir.path(), export_dir.path());  // no sender: short labels
    // Together 1000001 labels, one more than a million.
    write_addresses(address_file_of({record_json(0, "x", "", "A", "1000000"), record_json(1, "x", "", "B", "1")}));
    start();
    answer_next_message_box("yes");
    click_button(".top.export");
    ASSERT_EQ(message_boxes.size(), 1u);
    EXPECT_EQ(message_boxes[0].message, "Es werden 1000001 Etiketten exportiert. Fortfahren?");
    const std::string content = read_text_file(label_file());
    const std::string label_a = ",,,\r\nA,S,P\r\n", label_b = ",,,\r\nB,S,P\r\n";
    // Both labels are 12 bytes long, so the file must have 12000012 bytes. Asserted first, because
    // substr throws when its start lies beyond the end.
    ASSERT_EQ(content.size(), label_a.size() * 1'000'000 + label_b.size());
    EXPECT_EQ(content.substr(0, label_a.size()), label_a);
    // The last two labels are where the addresses meet: the final one for A, then the single one
    // for B.
    EXPECT_EQ(content.substr(content.size() - 2 * label_b.size()), label_a + label_b);
}

TEST_F(ExportTest, AnInvalidCountIsNamedBeforeAnyQuestion) {
    write_addresses(address_file_of(
        {record_json(0, "x", "Firma A", "Anna", largest_count), record_json(1, "x", "Firma B", "Bert", "zwei")}));
    start();
    // Only one answer is queued. Firma A alone would bring up the question about many labels, so a
    // question asked first would be a second box.
    answer_next_message_box("ok");
    click_button(".top.export");
    ASSERT_EQ(message_boxes.size(), 1u);
    EXPECT_EQ(message_boxes[0].title, "Ungültige Anzahl");
    EXPECT_NE(message_boxes[0].message.find("Firma B, Bert"), std::string::npos) << message_boxes[0].message;
    EXPECT_FALSE(path_exists(label_file()));
}

TEST_F(ExportTest, SenderLinesChangedInTheFileAreUsedAtTheNextExport) {
    write_addresses(address_file_of({record_json(0, "x", "", "N", "1", "S", "P")}));
    start();
    click_button(".top.export");
    write_config(data_dir.path(), export_dir.path(), {"Neu", "", "", ""});
    click_button(".top.export");
    // Exactly one label with the new sender: the second export replaces the file and does not
    // append to it.
    EXPECT_EQ(read_text_file(label_file()), "Neu,,,\r\nN,S,P\r\n");
}

}  // namespace

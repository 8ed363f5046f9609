// "Adressen importieren": the file chooser, the preview with its column
// choosers, the import in one rewrite, and the files that cannot be imported.

#include "import_dialog.h"

#include <string>
#include <vector>

#include "gui_fixture.h"
#include "menu_bar.h"

namespace {

// Drives the import of addresses from CSV and vCard files: preview, column choice, import, and
// refusal. Most tests open the dialog directly with a file, read its preview, summary and note
// through Tk, press a button, then compare the message boxes, the table and the address file. The
// first test goes through the menu and Tk's own chooser instead. An answer to a message box or
// chooser has to be queued before the step that opens it, since that step does not go on until it
// is answered. The address file is written before start(), except where a test damages it on
// purpose.
std::string fixture_file(const std::string& name) { return std::string(IMPORT_FIXTURES) + "/" + name; }

class ImportDialogTest : public GuiTest {
protected:
    // Reads the tree view's top-level items in display order. The tests rely on these cell
    // positions: 0 company, 1 name, 2 street, 3 postcode and town, 4 e-mail, 5 count, 6 which
    // address was taken, 7 the remark on how the row will be treated.
    std::vector<std::vector<std::string>> preview_rows(const std::string& dialog) {
        std::vector<std::vector<std::string>> rows;
        const std::string preview = dialog + ".preview";
        for (const tk::Obj& id : tcl().call(preview, "children", "").elements(tcl().get())) {
            std::vector<std::string> row;
            for (const tk::Obj& cell : tcl().call(preview, "item", id, "-values").elements(tcl().get())) {
                row.push_back(cell.str());
            }
            rows.push_back(row);
        }
        return rows;
    }
    // Picks the entry `label` in a column chooser as the user does: the list
    // shown, the entry clicked.
    void choose(const std::string& chooser, const std::string& label) {
        const std::vector<tk::Obj> labels = tcl().call(chooser, "cget", "-values").elements(tcl().get());
        for (std::size_t i = 0; i < labels.size(); ++i) {
            if (labels[i].str() != label) continue;
            // Setting a combobox through "current" does not send <<ComboboxSelected>>, so the
            // event is generated by hand. Without it the dialog would not hear of the new choice
            // and the preview would stay as it was.
            eval(chooser, "current", static_cast<long long>(i));
            eval("event", "generate", chooser, "<<ComboboxSelected>>");
            settle();
            return;
        }
        // Reached only when no label matches exactly. The failure is not fatal, so the calling
        // test goes on with the old choice and its later checks may fail too.
        ADD_FAILURE() << "no entry " << label << " in " << chooser;
    }
    std::string summary(const std::string& dialog) { return eval(dialog + ".summary", "cget", "-text"); }
    std::string note(const std::string& dialog) { return eval(dialog + ".note", "cget", "-text"); }
    // The tags of the preview's row at `index`, as the toolkit holds them.
    std::string row_tags(const std::string& dialog, std::size_t index) {
        const std::vector<tk::Obj> ids = tcl().call(dialog + ".preview", "children", "").elements(tcl().get());
        // A missing row gives a text that equals no expected tag, so the comparison fails readably
        // instead of reading past the end of the list.
        if (index >= ids.size()) return "(no row)";
        return eval(dialog + ".preview", "item", ids[index], "-tags");
    }
};

// The CSV file of a spreadsheet, in Windows-1252, with first and last name
// apart, a row without a name, a row repeated in capitals, and a count
// that is no number.
// Through Tk's own file chooser and message box.
TEST_F(ImportDialogTest, ACsvFileIsPreviewedAndImportedInOneGo) {
    // This one address sets up three later checks: its company makes a row of the CSV file count
    // as present, its id 4 makes the new ids start at 5, and its empty "aktiv" keeps it out of the
    // active count.
    write_addresses(address_file_of({R"({"record_id": 4, "aktiv": "", "firma": "Café Größenwahn", "name": "",
        "strasse": "Kastanienallee 7", "plzort": "10435 Berlin", "email": "", "anzahl": "1"})"}));
    use_real_dialogs();
    start();
    bool seen = false;
    // Registered before the menu entry is invoked, because the chooser and then the dialog come up
    // as a result of that call. `seen` shows afterwards that the checks inside really ran.
    when_dialog_appears([&](const std::string& dialog) {
        seen = true;
        EXPECT_EQ(eval("wm", "title", dialog), "Adressen importieren");
        EXPECT_EQ(eval("wm", "transient", dialog), ".");
        EXPECT_EQ(eval("grab", "current"), dialog);
        // As they will be treated: cleaned, joined, the count a number; the
        // row without a name marked, the repeated one and the one already in
        // the list greyed.
        const std::vector<std::vector<std::string>> rows = preview_rows(dialog);
        // A failed ASSERT leaves only this lambda, not the test. The import button is then never
        // clicked, and the checks after the wait fail as well.
        ASSERT_EQ(rows.size(), 7u);
        EXPECT_EQ(rows[0], (std::vector<std::string>{"Bäckerei Müller GmbH", "Jürgen Müller", "Hauptstraße 12",
                                                     "01067 Dresden", "j.mueller@baeckerei-mueller.de", "3", "", ""}));
        EXPECT_EQ(rows[2][0], "Café Größenwahn");
        EXPECT_EQ(rows[2][7], "schon vorhanden");
        EXPECT_EQ(row_tags(dialog, 2), "present");
        EXPECT_EQ(rows[3][2], "Ohne Namen Weg 1");
        EXPECT_EQ(rows[3][7], "ohne Namen");
        EXPECT_EQ(row_tags(dialog, 3), "skipped");
        EXPECT_EQ(rows[4][7], "schon vorhanden");
        EXPECT_EQ(rows[6][1], "Zoë Fuchs");
        EXPECT_EQ(rows[6][7], "");
        EXPECT_EQ(row_tags(dialog, 6), "imported");
        // The seven preview rows add up: 4 imported, 2 present (rows 2 and 4) and 1 without a name
        // (row 3).
        EXPECT_EQ(summary(dialog), "4 werden importiert, 2 sind schon vorhanden, 1 ohne Namen oder Anschrift");
        EXPECT_EQ(eval(dialog + ".mapping.strasse", "get"), "automatisch");
        EXPECT_EQ(eval(dialog + ".mapping.name", "get"), "Vorname + Nachname");
        EXPECT_EQ(eval(dialog + ".mapping.firma", "get"), "Spalte 1: Firma");
        answer_next_message_box("ok");
        click_button(dialog + ".buttons.import");
    });
    answer_next_file_chooser(fixture_file("kunden_excel_cp1252.csv"));
    eval(file_menu_path, "invoke", "Adressen importieren…");
    wait_for_answers();
    EXPECT_TRUE(seen);
    ASSERT_EQ(file_choosers.size(), 1u);
    EXPECT_EQ(file_choosers[0].title, "Adressen importieren");
    // Tk adds the patterns to each name.
    EXPECT_EQ(file_choosers[0].entries,
              (std::vector<std::string>{"Adressen (*.csv,*.CSV,*.txt,*.TXT,*.vcf,*.VCF)", "Alle Dateien (*)"}));
    ASSERT_EQ(message_boxes.size(), 1u);
    EXPECT_EQ(message_boxes[0].title, "Import abgeschlossen");
    EXPECT_EQ(message_boxes[0].message,
              "4 Adressen importiert, 2 schon vorhanden, 1 ohne Namen übersprungen, 0 ohne Anschrift übersprungen");
    EXPECT_EQ(message_boxes[0].icon, "information");
    EXPECT_EQ(message_boxes[0].parent, ".");
    EXPECT_TRUE(open_dialogs().empty());

    // Built as "Insert" builds an address, with the next ids, after the one there was.
    const std::string file = read_addresses();
    // The whole object is compared as text, so key order and indentation count too. The id 5
    // follows the 4 already in the file.
    EXPECT_NE(file.find(R"({
        "aktiv": "x",
        "firma": "Bäckerei Müller GmbH",
        "name": "Jürgen Müller",
        "strasse": "Hauptstraße 12",
        "plzort": "01067 Dresden",
        "email": "j.mueller@baeckerei-mueller.de",
        "anzahl": "3",
        "record_id": 5
    })"),
              std::string::npos)
        << file;
    // Four new rows follow the old one: 4, then 5 to 8. Of these five, the status line counts four
    // as active, since the address written at the beginning is not.
    EXPECT_EQ(table_ids(), (std::vector<std::string>{"4", "5", "6", "7", "8"}));
    EXPECT_EQ(status_text(), "Adressen: 5 | Aktive Adressen: 4 | Total Kaffee: 16");
}

TEST_F(ImportDialogTest, TheChosenColumnsAreWhatIsImported) {
    start();
    ImportDialog* dialog = app->open_import_dialog(fixture_file("thunderbird_export.csv"));
    ASSERT_NE(dialog, nullptr);
    const std::string path = dialog->path();
    settle();
    // Taken before any choice is changed: the e-mail address found here proves that the empty cell
    // later comes from choosing no column, not from a file without one.
    const std::vector<std::vector<std::string>> before = preview_rows(path);
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before[0][4], "anna.schmidt@example.com");

    // E-Mail from no column, Firma from the display name.
    choose(path + ".mapping.email", "(keine)");
    // Column labels count from 1 and carry the heading of the file, so this is the third column.
    choose(path + ".mapping.firma", "Spalte 3: Display Name");
    const std::vector<std::vector<std::string>> after = preview_rows(path);
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after[0][0], "Anna Schmidt");
    EXPECT_EQ(after[0][4], "");

    answer_next_message_box("ok");
    click_button(path + ".buttons.import");
    // No wait is needed here: the scripted prompt takes the queued answer at once, so the box is
    // already recorded when the click returns.
    ASSERT_EQ(message_boxes.size(), 1u);
    EXPECT_EQ(message_boxes[0].title, "Import abgeschlossen");
    // Table rows start with the row id, and the company comes at index 2, where the preview has it
    // at 0. The e-mail address likewise moves from 4 to 6.
    const std::vector<std::vector<std::string>> rows = table_rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0][2], "Anna Schmidt");  // Firma
    EXPECT_EQ(rows[0][6], "");              // E-Mail
}

TEST_F(ImportDialogTest, AbbrechenAndEscapeChangeNothing) {
    const std::string file = address_file_of({record_json(0, "x", "A", "a")});
    for_each_case(std::vector<std::string>{"Abbrechen", "Escape", "chooser cancelled"}, [&](const std::string& way) {
        // Written anew for every case, since each restart brings a fresh fixture with its own
        // directories.
        write_addresses(file);
        start();
        if (way == "chooser cancelled") {
            // An empty answer stands for a cancelled chooser. This case goes through
            // import_addresses(), which asks for the file, while the others hand the file over and
            // cancel in the dialog.
            answer_next_file_chooser("");
            app->import_addresses();
        } else {
            ImportDialog* dialog = app->open_import_dialog(fixture_file("contacts_v40.vcf"));
            ASSERT_NE(dialog, nullptr);
            const std::string path = dialog->path();
            settle();
            if (way == "Abbrechen") {
                click_button(path + ".buttons.cancel");
            } else {
                key(path + ".preview", "Escape");
            }
        }
        settle();
        EXPECT_TRUE(open_dialogs().empty());
        EXPECT_TRUE(message_boxes.empty());
        // Compared with the exact text written before, so even a rewrite with the same addresses
        // in another layout would fail.
        EXPECT_EQ(read_addresses(), file);
        EXPECT_EQ(table_ids(), std::vector<std::string>{"0"});
    });
}

// A vCard file has no columns to choose; its cards are the rows.
TEST_F(ImportDialogTest, AVCardFileIsImportedWithoutColumnChoosers) {
    start();
    ImportDialog* dialog = app->open_import_dialog(fixture_file("outlook_v21.vcf"));
    ASSERT_NE(dialog, nullptr);
    const std::string path = dialog->path();
    settle();
    // The whole frame of column choosers is absent, not merely empty, so code that reads a chooser
    // has to allow for vCard files.
    EXPECT_EQ(eval("winfo", "exists", path + ".mapping"), "0");
    const std::vector<std::vector<std::string>> preview = preview_rows(path);
    ASSERT_FALSE(preview.empty());
    answer_next_message_box("ok");
    key(path + ".preview", "Return");  // as "Importieren"
    ASSERT_EQ(message_boxes.size(), 1u);
    EXPECT_EQ(message_boxes[0].title, "Import abgeschlossen");
    // rfind with position 0 matches only at the beginning, which makes this a prefix check. The
    // number comes from the preview, so every card shown there has to be imported, with none
    // already present.
    EXPECT_EQ(message_boxes[0].message.rfind(std::to_string(preview.size()) + " Adressen importiert, 0 schon", 0), 0u)
        << message_boxes[0].message;
    EXPECT_EQ(table_rows().size(), preview.size());
    EXPECT_EQ(table_rows()[0][2], preview[0][0]);
    EXPECT_EQ(table_rows()[0][3], preview[0][1]);
}

// Outlook's contacts, each with the business, the private or another
// address, one with none, and a postcode a spreadsheet cut to four digits.
TEST_F(ImportDialogTest, EachContactTakesItsOwnAddressAndOnesWithoutAreMarked) {
    start();
    ImportDialog* dialog = app->open_import_dialog(fixture_file("outlook_kontakte_cp1252.csv"));
    ASSERT_NE(dialog, nullptr);
    const std::string path = dialog->path();
    settle();
    std::vector<std::vector<std::string>> rows = preview_rows(path);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{
                           "Schmidt & Partner", "Anna Schmidt", "Friedrich-Ebert-Anlage 36, Hinterhaus, 3. OG",
                           "60325 Frankfurt am Main", "anna@schmidt-partner.example", "1", "geschäftlich", ""}));
    EXPECT_EQ(rows[1][3], "14469 Potsdam");
    EXPECT_EQ(rows[1][6], "privat");
    EXPECT_EQ(rows[2][2], "12 Rue de Rivoli");
    EXPECT_EQ(rows[2][3], "75001 Paris, FRANKREICH");
    EXPECT_EQ(rows[2][6], "weitere");
    EXPECT_EQ(rows[3][1], "Nur Email");
    EXPECT_EQ(rows[3][7], "ohne Anschrift");
    EXPECT_EQ(row_tags(path, 3), "skipped");
    // The lost leading zero is put back, so 1067 becomes 01067, and the remark in the last cell
    // tells the user about it.
    EXPECT_EQ(rows[4][3], "01067 Dresden");
    EXPECT_EQ(rows[4][7], "PLZ ergänzt");
    EXPECT_EQ(summary(path), "4 werden importiert, 0 sind schon vorhanden, 1 ohne Namen oder Anschrift");

    // The street of the private address chosen by hand: postcode and town
    // follow it, for every row.
    choose(path + ".mapping.strasse", "Spalte 11: Straße privat");
    rows = preview_rows(path);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0][2], "Am Schloßpark 7");
    EXPECT_EQ(rows[0][3], "14469 Potsdam");
    // A chosen street column replaces the search for each contact's own address. This contact had
    // only the "weitere" one, so it now counts as having none.
    EXPECT_EQ(rows[2][7], "ohne Anschrift");
    // Going back to the automatic choice has to restore the business address of the first row, so
    // a choice by hand must leave nothing behind.
    choose(path + ".mapping.strasse", "automatisch");
    EXPECT_EQ(preview_rows(path)[0][3], "60325 Frankfurt am Main");

    // Ticked, the contact without address comes in, not active.
    click_button(path + ".without_address");
    rows = preview_rows(path);
    EXPECT_EQ(rows[3][7], "ohne Anschrift, nicht aktiv");
    EXPECT_EQ(row_tags(path, 3), "inactive");
    EXPECT_EQ(summary(path), "5 werden importiert, 0 sind schon vorhanden, 0 ohne Namen oder Anschrift");
    answer_next_message_box("ok");
    click_button(path + ".buttons.import");
    wait_for_answers();
    ASSERT_EQ(message_boxes.size(), 1u);
    EXPECT_EQ(message_boxes[0].message,
              "5 Adressen importiert (davon 1 ohne Anschrift, nicht aktiv), 0 schon vorhanden, 0 ohne Namen "
              "übersprungen, 0 ohne Anschrift übersprungen");
    // All five addresses are in the list, but the one without a postal address is not among the
    // active ones. The file shows the same through its empty "aktiv".
    EXPECT_EQ(status_text(), "Adressen: 5 | Aktive Adressen: 4 | Total Kaffee: 4");
    EXPECT_NE(read_addresses().find(R"("aktiv": "",
        "firma": "",
        "name": "Nur Email",)"),
              std::string::npos);
}

// Hostile shapes, small: a header of thousands of columns offers the first
// 200 and says so; a vCard file says how many cards it read and skipped.
TEST_F(ImportDialogTest, WhatTheFileHoldsBeyondItsAddressesIsSaid) {
    // Four real headings and 3000 more give the 3004 columns named in the note. The data row below
    // has only four cells, and such a short row must still be imported.
    std::string wide = "Name;Straße;PLZ;Ort";
    for (int i = 0; i < 3000; ++i) wide += ";Spalte";
    wide += "\nAnna;Weg 1;01067;Dresden\n";
    write_text_file(home.path() + "/breit.csv", wide);
    // The first card is cut off by the next BEGIN:VCARD but is still read, and counted as lacking
    // its END. The second is complete but names an unknown character set, so it is skipped.
    write_text_file(home.path() + "/karten.vcf",
                    "BEGIN:VCARD\nFN:Anna\nADR:;;Weg 1;Bonn;;53111;\nBEGIN:VCARD\nFN;CHARSET=X-KEINER:Bert\n"
                    "END:VCARD\n");
    start();
    ImportDialog* dialog = app->open_import_dialog(home.path() + "/breit.csv");
    ASSERT_NE(dialog, nullptr);
    std::string path = dialog->path();
    settle();
    EXPECT_EQ(note(path),
              "Die Datei hat 3004 Spalten; angeboten werden die ersten 200, weitere Spalten werden nicht importiert.");
    // The 200 offered columns plus "(keine)" make 201 entries. The street chooser has
    // "automatisch" as well, hence 202 in the next check.
    EXPECT_EQ(tcl().call(path + ".mapping.name", "cget", "-values").elements(tcl().get()).size(), 201u);
    EXPECT_EQ(tcl().call(path + ".mapping.strasse", "cget", "-values").elements(tcl().get()).size(), 202u);
    EXPECT_EQ(summary(path), "1 wird importiert, 0 sind schon vorhanden, 0 ohne Namen oder Anschrift");
    // The first dialog is closed before the next file is opened, and the path is then read again
    // from the new dialog.
    click_button(path + ".buttons.cancel");
    settle();

    dialog = app->open_import_dialog(home.path() + "/karten.vcf");
    ASSERT_NE(dialog, nullptr);
    path = dialog->path();
    settle();
    EXPECT_EQ(note(path),
              "1 Karte gelesen, davon 1 ohne END:VCARD; übersprungen: 1 Karte im unbekannten Zeichensatz „X-KEINER“.");
    EXPECT_EQ(preview_rows(path).size(), 1u);
    click_button(path + ".buttons.cancel");
}

// One case of a file that must be refused. An empty `content` leaves the file out altogether,
// while "-" creates one of zero bytes, so the two cases stay apart. The output operator is needed
// because for_each_case puts each case into the test trace.
struct Unusable {
    std::string name;
    std::string content;  // none: the file does not exist
    std::string reason;   // a part of the warning
    friend std::ostream& operator<<(std::ostream& out, const Unusable& u) { return out << u.name; }
};

TEST_F(ImportDialogTest, AFileThatCannotBeImportedIsRefusedWithTheReason) {
    using namespace std::string_literals;
    // An empty reason is found in any text, so those cases only require that some message is
    // shown.
    const std::vector<Unusable> files = {
        {"fehlt.csv", "", "gibt es nicht"},
        {"leer.csv", "-", "ist leer"},
        {"kopf.csv", "Firma;Name;Ort\n", ""},
        {"namenlos.csv", "Firma;Name;Ort\n;;Köln\n", "Keine Adresse in der Datei hat einen Namen oder eine Firma."},
        {"mappe.csv", "PK\x03\x04\0\0\0binär"s, ""},
    };
    const std::string existing = address_file_of({record_json(0, "x", "A", "a")});
    for_each_case(files, [&](const Unusable& u) {
        write_addresses(existing);
        const std::string path = home.path() + "/" + u.name;
        if (u.content == "-") {
            write_text_file(path, "");
        } else if (!u.content.empty()) {
            write_text_file(path, u.content);
        }
        start();
        answer_next_message_box("ok");
        // A refused file gives a null pointer and one warning, and no dialog is created. The
        // answer is queued first because the warning is shown during this call.
        EXPECT_EQ(app->open_import_dialog(path), nullptr);
        EXPECT_TRUE(open_dialogs().empty());
        ASSERT_EQ(message_boxes.size(), 1u);
        EXPECT_EQ(message_boxes[0].title, "Import nicht möglich");
        EXPECT_EQ(message_boxes[0].icon, "warning");
        EXPECT_FALSE(message_boxes[0].message.empty());
        EXPECT_NE(without_path_breaks(message_boxes[0].message).find(u.reason), std::string::npos)
            << message_boxes[0].message;
        EXPECT_EQ(read_addresses(), existing);
    });
}

// Columns chosen so that no address has a name: the dialog says so and stays.
TEST_F(ImportDialogTest, NoAddressWithANameIsRefusedAndTheDialogStays) {
    const std::string existing = address_file_of({record_json(0, "x", "A", "a")});
    write_addresses(existing);
    start();
    ImportDialog* dialog = app->open_import_dialog(fixture_file("kunden_excel_cp1252.csv"));
    ASSERT_NE(dialog, nullptr);
    const std::string path = dialog->path();
    settle();
    choose(path + ".mapping.firma", "(keine)");
    choose(path + ".mapping.name", "(keine)");
    // When at least one row has a name, rows without one are listed and marked. With no name in
    // the whole file the preview is empty and the summary gives the reason instead.
    EXPECT_TRUE(preview_rows(path).empty());
    EXPECT_EQ(summary(path), "Keine Adresse in der Datei hat einen Namen oder eine Firma.");
    answer_next_message_box("ok");
    click_button(path + ".buttons.import");
    ASSERT_EQ(message_boxes.size(), 1u);
    EXPECT_EQ(message_boxes[0].title, "Import nicht möglich");
    // The refusal is shown over the import dialog, which stays open for another choice of columns.
    // The message after a successful import belongs to the main window.
    EXPECT_EQ(message_boxes[0].parent, path);
    EXPECT_EQ(open_dialogs(), std::vector<std::string>{path});
    EXPECT_EQ(read_addresses(), existing);
    click_button(path + ".buttons.cancel");
}

// An address file damaged since the start is never written.
TEST_F(ImportDialogTest, ADamagedAddressFileIsLeftAsItIs) {
    write_addresses(address_file_of({record_json(0, "x", "A", "a")}));
    start();
    ImportDialog* dialog = app->open_import_dialog(fixture_file("kunden_excel_cp1252.csv"));
    ASSERT_NE(dialog, nullptr);
    const std::string path = dialog->path();
    settle();
    // The file is cut off in the middle of an object after the program has read it. The import
    // therefore has to notice the damage when it is asked to save, and must not write the list it
    // still holds over the file.
    write_addresses("[{\"record_id\": 0, \"name\": ");
    answer_next_message_box("ok");
    click_button(path + ".buttons.import");
    ASSERT_EQ(message_boxes.size(), 1u);
    EXPECT_EQ(message_boxes[0].title, "Unerwarteter Fehler");
    EXPECT_EQ(read_addresses(), "[{\"record_id\": 0, \"name\": ");
    // The table keeps the address read at the start, although the file can no longer be read.
    EXPECT_EQ(table_ids(), std::vector<std::string>{"0"});
    answer_next_message_box("ok");  // the refresh on closing fails as well
    click_button(path + ".buttons.cancel");
    // The count covers both boxes: one from the failed import, one from the failed refresh after
    // closing. The file still has to hold the damaged text after both.
    EXPECT_EQ(message_boxes.size(), 2u);
    EXPECT_EQ(read_addresses(), "[{\"record_id\": 0, \"name\": ");
}

}  // namespace

// "Frankierliste exportieren": the choice of addresses and of the portal,
// what is amiss listed before anything is written, and the files written.

#include "franking_dialog.h"

#include <string>
#include <vector>

#include "gui_fixture.h"
#include "menu_bar.h"
#include "system/disk.h"

namespace {

// Opens the franking dialog from the menu or through the application object, sets its choices, and
// checks the listed problems, the summary and the files written. Before anything is exported, the
// dialog shows what is amiss: some findings are hints that still allow the export, while a bad
// count or an empty choice disables the button. The four addresses cover the cases that matter
// here: a count of two, a street without number, an inactive address and one abroad. Helpers that
// take the dialog ask it for widget paths, so they work only while it is open.
class FrankingDialogTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // The sender is given as four free lines. The lists need it in separate fields, so
        // "Hauptstraße 1" must come out as street and number, and "01067 Dresden" as postcode and
        // city.
        write_config(data_dir.path(), export_dir.path(), {"Quendal GmbH", "Versand", "Hauptstraße 1", "01067 Dresden"});
        // First display sorts by company, then name: ids 1, 3, 0, 2 from the top.
        write_addresses(address_file_of({
            record_json(0, "x", "Bäckerei", "Jürgen Müller", "2", "Am Markt 3-5", "04109 Leipzig"),
            record_json(1, "x", "", "Anna Schmidt", "1", "Am Markt", "01067 Dresden"),
            record_json(2, "", "Weingut", "Klaus Weiss", "1", "Weinbergstraße 4", "71634 Ludwigsburg"),
            record_json(3, "x", "", "Clara Dubois", "1", "12 Rue de Rivoli", "75001 Paris, FRANKREICH"),
        }));
    }

    // Reads the list widget as rows of cells. The children of "" are its top-level items, and
    // -values gives the cells of one item. Both are split as Tcl lists, so cells containing blanks
    // stay whole.
    std::vector<std::vector<std::string>> problems(const FrankingDialog& dialog) {
        std::vector<std::vector<std::string>> rows;
        for (const tk::Obj& id : tcl().call(dialog.problem_list(), "children", "").elements(tcl().get())) {
            std::vector<std::string> row;
            for (const tk::Obj& cell : tcl().call(dialog.problem_list(), "item", id, "-values").elements(tcl().get())) {
                row.push_back(cell.str());
            }
            rows.push_back(row);
        }
        return rows;
    }

    std::string summary(const FrankingDialog& dialog) { return eval(dialog.summary_label(), "cget", "-text"); }
};

// Through the menu, with every active address: the street without number
// listed before anything is written, then the file as the portal takes it.
TEST_F(FrankingDialogTest, TheActiveAddressesGoToAnInternetmarkeList) {
    start();
    // Set inside the callback and checked at the end; otherwise a dialog that never came would
    // skip the checks in the callback unnoticed.
    bool seen = false;
    // Registered before the menu entry is invoked, so the callback is in place when the dialog
    // opens.
    when_dialog_appears([&](const std::string& dialog) {
        seen = true;
        EXPECT_EQ(eval("wm", "title", dialog), "Frankierliste exportieren");
        EXPECT_EQ(eval("wm", "transient", dialog), ".");
        EXPECT_EQ(eval("grab", "current"), dialog);
        // Four items: two for Bäckerei and one each for the other two active addresses. The one
        // hint is for "Am Markt", which has no house number.
        EXPECT_EQ(eval(dialog + ".summary", "cget", "-text"),
                  "4 Sendungen in 1 Datei: frankierliste-internetmarke-1.csv\nim Ordner " + export_dir.path() +
                      "\n\nBitte prüfe 1 Hinweis: berichtige die Adressen in der Tabelle, oder exportiere trotzdem.");
        EXPECT_EQ(eval(dialog + ".buttons.export", "cget", "-text"), "Trotzdem exportieren");
        answer_next_message_box("ok");
        click_button(dialog + ".buttons.export");
    });
    eval(file_menu_path, "invoke", "Frankierliste exportieren…");
    wait_for_answers();
    EXPECT_TRUE(seen);
    ASSERT_EQ(message_boxes.size(), 1u);
    EXPECT_EQ(message_boxes[0].title, "Frankierliste geschrieben");
    const std::string file = export_dir.file("frankierliste-internetmarke-1.csv");
    // The breaks are taken out on both sides, so the comparison does not depend on where the
    // message wraps a long path.
    EXPECT_EQ(without_path_breaks(message_boxes[0].message), without_path_breaks("4 Sendungen geschrieben:\n" + file));
    EXPECT_TRUE(open_dialogs().empty());
    // In the table's order, the count twice, the inactive one left out.
    EXPECT_EQ(read_text_file(file),
              "NAME;ZUSATZ;STRASSE;NUMMER;PLZ;STADT;LAND;ADRESS_TYP;REFERENZ\r\n"
              "Quendal GmbH;Versand;Hauptstra\xDF"
              "e;1;01067;Dresden;DEU;HOUSE;\r\n"
              "Anna Schmidt;;Am Markt;;01067;Dresden;DEU;HOUSE;\r\n"
              "Clara Dubois;;Rue de Rivoli;12;75001;Paris;FRA;HOUSE;\r\n"
              "B\xE4"
              "ckerei;J\xFCrgen M\xFCller;Am Markt;3-5;04109;Leipzig;DEU;HOUSE;\r\n"
              "B\xE4"
              "ckerei;J\xFCrgen M\xFCller;Am Markt;3-5;04109;Leipzig;DEU;HOUSE;\r\n");
}

TEST_F(FrankingDialogTest, TheSelectedAddressesGoToADhlListWithTheProductChosen) {
    start();
    click(Application::table_path, row_point("2").first, row_point("2").second);
    click(Application::table_path, row_point("3").first, row_point("3").second, "Control");
    // The ids come in table order and not in the order of the clicks: address 2 was clicked first
    // but stands below address 3.
    ASSERT_EQ(selected_ids(), (std::vector<std::string>{"3", "2"}));
    FrankingDialog* dialog = app->export_franking_list();
    ASSERT_NE(dialog, nullptr);
    settle();
    // The selection is what the dialog offers first.
    EXPECT_EQ(eval("set", eval(dialog->choice_button(AddressChoice::selected), "cget", "-variable")), "2");
    // The product can be chosen only for the DHL list, so the box is locked until that format is
    // picked.
    EXPECT_EQ(eval(dialog->product_choice(), "cget", "-state"), "disabled");
    click_button(dialog->format_button(FrankingFormat::dhl));
    EXPECT_EQ(eval(dialog->product_choice(), "cget", "-state"), "readonly");
    EXPECT_EQ(problems(*dialog),
              (std::vector<std::vector<std::string>>{{"Clara Dubois",
                                                      "Anschrift im Ausland (FRA): Paket bis 2 kg gilt nur innerhalb "
                                                      "Deutschlands"}}));
    eval(dialog->product_choice(), "current", 0);
    // Setting the current entry from a script does not raise this event in Tk; only a choice by
    // the user does. It is sent by hand so that the dialog notices the new product.
    eval("event", "generate", dialog->product_choice(), "<<ComboboxSelected>>");
    settle();
    EXPECT_EQ(problems(*dialog)[0][1], "Anschrift im Ausland (FRA): Päckchen gilt nur innerhalb Deutschlands");
    // The inactive address goes too: it was picked by hand.
    EXPECT_EQ(summary(*dialog).rfind("2 Sendungen in 1 Datei: frankierliste-dhl-1.csv", 0), 0u) << summary(*dialog);
    answer_next_message_box("ok");
    click_button(dialog->export_button());
    wait_for_answers();
    const std::string from =
        "Quendal GmbH;Versand;Hauptstra\xDF"
        "e;1;01067;Dresden;DEU;";
    // The sender is repeated in each row. Clara Dubois is exported in spite of the problem listed
    // for her, and the last field, COUPON, stays empty.
    EXPECT_EQ(read_text_file(export_dir.file("frankierliste-dhl-1.csv")),
              "SEND_NAME1;SEND_NAME2;SEND_STREET;SEND_HOUSENUMBER;SEND_PLZ;SEND_CITY;SEND_COUNTRY;RECV_NAME1;"
              "RECV_NAME2;RECV_STREET;RECV_HOUSENUMBER;RECV_PLZ;RECV_CITY;RECV_COUNTRY;PRODUCT;COUPON\r\n" +
                  from + "Clara Dubois;;Rue de Rivoli;12;75001;Paris;FRA;PAECK.DEU;\r\n" + from +
                  "Weingut;Klaus Weiss;Weinbergstra\xDF"
                  "e;4;71634;Ludwigsburg;DEU;PAECK.DEU;\r\n");
}

TEST_F(FrankingDialogTest, ACountThatIsNoNumberOrAnEmptyChoiceWritesNothing) {
    // Replaces the addresses from SetUp. It has to happen before start(), which loads the table.
    write_addresses(address_file_of({record_json(0, "x", "", "Anna", "zwei", "Weg 1", "01067 Dresden")}));
    start();
    FrankingDialog* dialog = app->export_franking_list();
    ASSERT_NE(dialog, nullptr);
    settle();
    EXPECT_NE(summary(*dialog).find("Bitte korrigiere die Anzahl."), std::string::npos) << summary(*dialog);
    // Unlike the missing house number, a count that is no number blocks the export altogether.
    EXPECT_EQ(eval(dialog->export_button(), "cget", "-state"), "disabled");
    // No row is selected in the table, so this choice holds no address.
    click_button(dialog->choice_button(AddressChoice::selected));
    EXPECT_EQ(summary(*dialog), "Diese Auswahl ergibt keine Sendung.");
    EXPECT_EQ(eval(dialog->export_button(), "cget", "-state"), "disabled");
    // Return must not start an export either while the button is disabled; a box would show that
    // it did.
    key(dialog->summary_label(), "Return");
    settle();
    EXPECT_TRUE(message_boxes.empty());
    click_button(dialog->cancel_button());
    settle();
    EXPECT_TRUE(open_dialogs().empty());
    std::vector<std::string> names;
    // Asserted, because a directory that could not be read would also leave the list of names
    // empty.
    ASSERT_EQ(real_disk().read_directory(export_dir.path(), names), 0);
    EXPECT_TRUE(names.empty());
}

// An export directory that is gone: the reason, and the dialog stays.
TEST_F(FrankingDialogTest, AFailedWriteSaysWhyAndTheDialogStays) {
    // The config names a directory that does not exist. The dialog opens all the same, and the
    // failure comes only with the export.
    write_config(data_dir.path(), export_dir.path() + "/fehlt", {"Quendal GmbH", "", "Weg 1", "01067 Dresden"});
    start();
    FrankingDialog* dialog = app->export_franking_list();
    ASSERT_NE(dialog, nullptr);
    const std::string path = dialog->path();
    settle();
    answer_next_message_box("ok");
    click_button(dialog->export_button());
    wait_for_answers();
    ASSERT_EQ(message_boxes.size(), 1u);
    EXPECT_EQ(message_boxes[0].title, "Frankierliste nicht geschrieben");
    EXPECT_EQ(message_boxes[0].parent, path);
    EXPECT_NE(without_path_breaks(message_boxes[0].message).find(export_dir.path() + "/fehlt"), std::string::npos)
        << message_boxes[0].message;
    // The dialog stays open after the message, so its choices are not lost.
    EXPECT_EQ(open_dialogs(), std::vector<std::string>{path});
    click_button(dialog->cancel_button());
}

}  // namespace

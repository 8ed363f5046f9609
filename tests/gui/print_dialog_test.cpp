// "Etiketten drucken": what the dialog shows, finding a sheet, the start
// position and the sender, saving the PDF, printing through a print service
// of the test's own, and what is kept in config.ini.

#include "print_dialog.h"

#include <cups/cups.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "gui_fixture.h"
#include "menu_bar.h"
#include "pdf_words.h"
#include "print/glabels_templates.h"
#include "print/label_sheet.h"
#include "private_cups.h"
#include "search_field.h"

namespace {

using namespace std::chrono_literals;

// Fixture that drives the print dialog from outside, by Tk widget path: helpers build a path from
// the dialog's own path, send clicks and keys to it and read back what the widget shows. No C++
// object of the dialog is touched, so renaming a widget breaks these helpers before it breaks a
// test's logic. SetUp's addresses, sender and missing print service are the starting state that
// the tests' literal numbers rest on.
class PrintDialogTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // No print service unless a test starts one.
        setenv("CUPS_SERVER", home.file("kein-cupsd.sock").c_str(), 1);
        // libcups remembers the server it settled on within the process. Passing null drops that,
        // so the CUPS_SERVER just set is looked up again instead of a server left from an earlier
        // test.
        cupsSetServer(nullptr);
        // The third sender field is empty on purpose: the printed line must skip it without
        // leaving a double comma. The active addresses written below have counts 2, 1 and 3, hence
        // the "6 Etiketten" in so many tests; the fourth has an empty second field, is inactive,
        // and its 5 must not be counted.
        write_config(data_dir.path(), export_dir.path(), {"Quendal GmbH", "Postfach 12", "", "98765 Kleinstadt"});
        // By company, then name: 1, 0, 2.
        write_addresses(address_file_of({record_json(0, "x", "Beta", "Anna", "2", "Weg 1", "111 Ort"),
                                         record_json(1, "x", "Alpha", "Zora", "1", "Weg 2", "222 Ort"),
                                         record_json(2, "x", "Gamma", "Max", "3", "Weg 3", "333 Ort"),
                                         record_json(3, "", "Aaa", "Inaktiv", "5")}));
    }

    // Opens the dialog with Ctrl+P in the table and returns its path.
    std::string open_dialog() {
        // Tk hands generated key events to the widget with the focus, so the table needs it before
        // Ctrl+P is sent.
        give_focus(Application::table_path);
        tcl().call("event", "generate", Application::table_path, "<Control-KeyPress-p>");
        settle();
        const std::vector<std::string> dialogs = open_dialogs();
        // A function that returns a value cannot use ASSERT, so a missing dialog is recorded as a
        // failure here and an empty path goes back to the test.
        EXPECT_EQ(dialogs.size(), 1u);
        return dialogs.empty() ? "" : dialogs.front();
    }
    static std::string search(const std::string& d) { return d + ".left.search"; }
    static std::string sheets(const std::string& d) { return d + ".left.sheets"; }
    static std::string start_entry(const std::string& d) { return d + ".left.options.start"; }
    static std::string sender(const std::string& d) { return d + ".left.options.sender"; }
    static std::string chosen(const std::string& d) { return d + ".left.chosen"; }
    static std::string note(const std::string& d) { return d + ".left.note"; }
    static std::string preview(const std::string& d) { return d + ".right.preview"; }
    static std::string count(const std::string& d) { return d + ".right.count"; }
    static std::string found_label(const std::string& d) { return d + ".left.found"; }
    // The words are the last parts of the radio buttons' paths: alle, angezeigt and ausgewaehlt.
    // The last is spelt without its umlaut here, while config.ini holds "ausgewählt".
    static std::string choice(const std::string& d, const std::string& word) { return d + ".left.choice." + word; }
    static std::string free_all(const std::string& d) { return d + ".left.options.free"; }
    static std::string unfit(const std::string& d) { return d + ".left.unfit.list"; }
    static std::string setup(const std::string& d) { return d + ".output.setup"; }
    static std::string own(const std::string& d) { return d + ".left.own"; }
    static std::string cancel(const std::string& d) { return d + ".progress.cancel"; }
    static std::string progress(const std::string& d) { return d + ".progress.text"; }
    static std::string printer(const std::string& d) { return d + ".output.printer"; }
    static std::string save(const std::string& d) { return d + ".output.save"; }
    static std::string print(const std::string& d) { return d + ".output.print"; }
    static std::string status(const std::string& d) { return d + ".status"; }

    // Some labels carry a fixed text and others follow a Tcl variable. The variable is asked for
    // first, and its value is read with a one-argument "set".
    std::string text_of(const std::string& label) {
        const std::string variable = eval(label, "cget", "-textvariable");
        return variable.empty() ? eval(label, "cget", "-text") : eval("set", variable);
    }
    // The names of the sheets listed; each line is the name, " – " and the description.
    std::vector<std::string> listed(const std::string& d) {
        // Cutting at the first " – " leaves the name. A line without that dash is kept whole,
        // because find gives npos and substr then takes everything.
        std::vector<std::string> names;
        for (const tk::Obj& line : tcl().call(sheets(d), "get", 0, "end").elements(tcl().get())) {
            const std::string text = line.str();
            names.push_back(text.substr(0, text.find(" – ")));
        }
        return names;
    }
    std::vector<std::string> unfit_lines(const std::string& d) {
        std::vector<std::string> lines;
        for (const tk::Obj& line : tcl().call(unfit(d), "get", 0, "end").elements(tcl().get())) {
            lines.push_back(line.str());
        }
        return lines;
    }
    // The widget has to exist, since Tk raises an error for an unknown path. This tells a hidden
    // widget from a visible one, not a missing one.
    bool shown(const std::string& widget) { return eval("winfo", "ismapped", widget) == "1"; }
    // Chooses a sheet as a user would: its name typed, then Return.
    void choose(const std::string& d, const std::string& name) {
        // The old search text goes first, or the new name would be added to it. Return takes the
        // first sheet found, so `name` must be specific enough to put the wanted sheet at the head
        // of the list; callers check the result through chosen().
        eval(search(d), "delete", 0, "end");
        type(search(d), name);
        tcl().call("event", "generate", search(d), "<KeyPress-Return>");
        settle();
    }
    // A click in the middle of the preview's cell at `position` (from 1).
    void click_cell(const std::string& d, const LabelSheet& sheet, int position) {
        // The image is centred in its label, so half the spare room on each side is added to a
        // position within the image. The scale is pixels per unit of page width: with an A4
        // preview 270 pixels wide, position 2 of a sheet with three 70 mm columns has its middle
        // at 105 mm, or 105 * 270 / 210 = 135 pixels from the image's left edge. `sheet` must be
        // the one chosen in the dialog, and `position` must lie within its cells, as neither is
        // checked.
        settle();
        const std::string image = eval(preview(d), "cget", "-image");
        const double image_width = std::stod(eval("image", "width", image));
        const double image_height = std::stod(eval("image", "height", image));
        const double left = (std::stod(eval("winfo", "width", preview(d))) - image_width) / 2;
        const double top = (std::stod(eval("winfo", "height", preview(d))) - image_height) / 2;
        const double scale = image_width / sheet.page_width;
        const LabelCell& cell = sheet.cells[static_cast<std::size_t>(position - 1)];
        click(preview(d), static_cast<int>(left + (cell.x + sheet.label_width / 2) * scale),
              static_cast<int>(top + (cell.y + sheet.label_height / 2) * scale));
    }
    std::string saved_settings() { return read_text_file(config_file()); }
    // Typed into the search entry, key by key.
    void type(const std::string& entry, const std::string& text) {
        // Works byte by byte with keysyms, so `text` may hold ASCII letters, digits, spaces and
        // hyphens; an umlaut would be split into two bytes. The "KeyPress-" prefix matters for
        // digits, since Tk reads <5> as a mouse button. Nothing is deleted first: the text joins
        // what the entry already holds.
        give_focus(entry);
        for (char c : text) {
            const std::string keysym = c == ' ' ? "space" : c == '-' ? "minus" : std::string(1, c);
            tcl().call("event", "generate", entry, "<KeyPress-" + keysym + ">");
        }
        settle();
    }
    // A click on the line of the sheet list that shows `name`.
    void click_sheet(const std::string& d, const std::string& name) {
        // The assertions leave this helper but not the test that called it, so a caller that
        // depends on the click should check chosen() itself.
        const std::vector<std::string> names = listed(d);
        const auto at = std::find(names.begin(), names.end(), name);
        ASSERT_NE(at, names.end()) << name;
        const long index = at - names.begin();
        // Tk's bbox gives an empty list for a line scrolled out of view, so the line is brought
        // into view and the layout settled before its box is read.
        tcl().call(sheets(d), "see", index);
        settle();
        const auto box = tcl().call(sheets(d), "bbox", index).elements(tcl().get());
        ASSERT_EQ(box.size(), 4u);
        // The box is x, y, width and height. The click lands 5 pixels in from the left and at half
        // the line's height, so that it stays on this line.
        click(sheets(d), static_cast<int>(box[0].to_int(tcl().get())) + 5,
              static_cast<int>(box[1].to_int(tcl().get()) + box[3].to_int(tcl().get()) / 2));
    }
    void set_start(const std::string& d, const std::string& value) {
        // Clearing first makes `value` the whole content. The digits still arrive one at a time,
        // so "20" passes through an empty entry and "2", and the dialog has to cope with those
        // states on the way.
        eval(start_entry(d), "delete", 0, "end");
        give_focus(start_entry(d));
        type(start_entry(d), value);
    }
    // The preview's pixels, as a hash: a failure need not print them all.
    std::size_t preview_pixels(const std::string& d) {
        // Asking for the pixels as PPM makes the hash depend on the picture and not on the image's
        // name, so two states can be compared even if the dialog made a new image in between.
        return std::hash<std::string>{}(eval(eval(preview(d), "cget", "-image"), "data", "-format", "ppm"));
    }
    std::string saved_pdf(const std::string& d, const std::string& name) {
        // The answer is queued before the click because the save dialog opens while the click is
        // being handled. An empty result means that no file was written. Use a new name for each
        // call within a test: a file left by an earlier save would be read as if it were the new
        // one.
        answer_next_save_dialog(export_dir.file(name));
        click_button(save(d));
        return path_exists(export_dir.file(name)) ? read_text_file(export_dir.file(name)) : "";
    }
};

TEST_F(PrintDialogTest, ShowsTheLabelsOfTheTableOnTheSavedOrDefaultSheet) {
    start();
    const std::string d = open_dialog();
    // Transient for the main window and holding the grab: the dialog stays with that window and
    // keeps input to itself while it is open.
    EXPECT_EQ(eval("wm", "transient", d), ".");
    EXPECT_EQ(eval("grab", "current"), d);
    EXPECT_EQ(text_of(chosen(d)), "Gewählt: Zweckform 3475\nAdress-Etiketten 70 x 36 mm, 3 x 8 auf A4");
    EXPECT_EQ(text_of(note(d)), "");
    EXPECT_EQ(eval(start_entry(d), "get"), "1");
    EXPECT_EQ(eval("set", eval(sender(d), "cget", "-variable")), "1");
    EXPECT_EQ(text_of(count(d)), "6 Etiketten auf 1 Seite");
    // The list marks the same sheet that the "Gewählt" label names, so the two displays agree from
    // the start.
    EXPECT_EQ(eval(sheets(d), "get", eval(sheets(d), "curselection")),
              "Zweckform 3475 – Adress-Etiketten 70 x 36 mm, 3 x 8 auf A4");
    EXPECT_EQ(eval("set", eval(choice(d, "alle"), "cget", "-variable")), "alle");
    EXPECT_EQ(eval(choice(d, "alle"), "cget", "-text"), "Alle aktiven Adressen");
    EXPECT_EQ(eval(choice(d, "angezeigt"), "cget", "-text"), "Die angezeigten Adressen");
    EXPECT_EQ(eval(choice(d, "ausgewaehlt"), "cget", "-text"), "Die ausgewählten Adressen");
    EXPECT_EQ(eval(choice(d, "ausgewaehlt"), "cget", "-state"), "disabled") << "nothing selected";
    EXPECT_FALSE(shown(unfit(d)));
    EXPECT_FALSE(shown(cancel(d)));
    // The preview: an A4 page in its room, white with the cells outlined.
    const std::string image = eval(preview(d), "cget", "-image");
    // Height sets the size here: an A4 page 382 pixels high is 382 * 210 / 297 = 270 pixels wide.
    EXPECT_EQ(eval("image", "height", image), "382");
    EXPECT_EQ(std::stoi(eval("image", "width", image)), 270);
    const std::string buttons[] = {save(d), print(d), d + ".output.close"};
    EXPECT_EQ(eval(buttons[0], "cget", "-text"), "Als PDF speichern…");
    EXPECT_EQ(eval(buttons[1], "cget", "-text"), "Drucken");
    EXPECT_EQ(eval(buttons[2], "cget", "-text"), "Schließen");
}

TEST_F(PrintDialogTest, TheSavedSheetAndSenderChoiceAreTakenAndAVanishedSheetIsNoted) {
    // `saved` is the text added to config.ini before the start; the other fields are what the
    // dialog must then show.
    struct Case {
        std::string saved;
        std::string sheet;
        std::string sender;
        std::string note;
    };
    const std::vector<Case> cases = {
        {"[etiketten]\nbogen = Brother DK-11209\nabsender = 0\n", "Brother DK-11209", "0", ""},
        {"[etiketten]\nbogen = Igepa EA-700x423\nabsender = 1\n", "Igepa EA-700x423", "1", ""},
        {"[etiketten]\nbogen = Weggeworfen 12\n", "Zweckform 3475", "1",
         "Den gespeicherten Bogen \"Weggeworfen 12\" gibt es nicht mehr; gewählt ist \"Zweckform 3475\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        // The section is appended to the existing content, so the data directory, export directory
        // and sender that SetUp wrote stay in force.
        write_text_file(config_file(), read_text_file(config_file()) + c.saved);
        start();
        const std::string d = open_dialog();
        EXPECT_TRUE(text_of(chosen(d)).starts_with("Gewählt: " + c.sheet + "\n"));
        EXPECT_EQ(eval("set", eval(sender(d), "cget", "-variable")), c.sender);
        EXPECT_EQ(text_of(note(d)), c.note);
        restart();
    }
}

TEST_F(PrintDialogTest, TypingPartOfANameOrNumberFindsTheSheet) {
    start();
    const std::string d = open_dialog();
    // Lower case on purpose, while the names listed have "DK-11" in capitals.
    type(search(d), "dk-11");
    // Case is ignored; the built-in sheets come first, the collection's after them.
    ASSERT_FALSE(listed(d).empty());
    EXPECT_EQ(listed(d).front(), "Brother DK-11209");
    for (const std::string& name : listed(d)) EXPECT_NE(name.find("DK-11"), std::string::npos) << name;
    // Return takes the first sheet found.
    tcl().call("event", "generate", search(d), "<KeyPress-Return>");
    settle();
    EXPECT_TRUE(text_of(chosen(d)).starts_with("Gewählt: Brother DK-11209\n"));
    // This sheet has one cell per page, so 6 labels need 6 pages.
    EXPECT_EQ(text_of(count(d)), "6 Etiketten auf 6 Seiten");

    eval(search(d), "delete", 0, "end");
    // The name looked for holds "700x423" and not "70 x 42", so it can be found only if the search
    // looks beyond the name.
    type(search(d), "70 x 42");
    const std::vector<std::string> found = listed(d);
    EXPECT_NE(std::find(found.begin(), found.end(), "Igepa EA-700x423"), found.end());
    click_sheet(d, "Igepa EA-700x423");
    EXPECT_TRUE(text_of(chosen(d)).starts_with("Gewählt: Igepa EA-700x423\n"));
    EXPECT_EQ(text_of(count(d)), "6 Etiketten auf 1 Seite");
    EXPECT_EQ(text_of(found_label(d)), "");

    eval(search(d), "delete", 0, "end");
    type(search(d), "kein solcher");
    EXPECT_TRUE(listed(d).empty());
    // Return on an empty list must leave the earlier choice alone, as the last check of this test
    // shows.
    EXPECT_EQ(text_of(found_label(d)), "Kein Bogen gefunden");
    tcl().call("event", "generate", search(d), "<KeyPress-Return>");
    settle();
    EXPECT_TRUE(text_of(chosen(d)).starts_with("Gewählt: Igepa EA-700x423\n")) << "kept";
}

TEST_F(PrintDialogTest, StartPositionAndSenderChangeCountAndPreview) {
    start();
    const std::string d = open_dialog();
    // Serves as the picture of the untouched dialog; later states are compared with it or with one
    // another, not with stored images.
    const std::size_t first = preview_pixels(d);
    set_start(d, "20");
    // Cells 20 to 24 take 5 of the 6 labels, and the sixth goes to a second page.
    EXPECT_EQ(text_of(count(d)), "6 Etiketten auf 2 Seiten");
    EXPECT_EQ(text_of(status(d)), "");
    EXPECT_NE(preview_pixels(d), first);
    set_start(d, "2");
    const std::size_t moved = preview_pixels(d);
    // A start position that is no cell of the sheet is said, and the preview stays.
    type(start_entry(d), "5");
    // The 5 was typed after the 2 already there, which makes 25, one past the last cell of this
    // sheet.
    EXPECT_EQ(text_of(status(d)), "Die Startposition muss zwischen 1 und 24 liegen.");
    EXPECT_EQ(text_of(count(d)), "") << "no count for a state that prints nothing";
    EXPECT_NE(preview_pixels(d), moved) << "and no labels in the preview";
    set_start(d, "19");
    // The limit for one page: cells 19 to 24 are exactly 6.
    EXPECT_EQ(text_of(count(d)), "6 Etiketten auf 1 Seite");
    EXPECT_EQ(text_of(status(d)), "");
    // Taken after the start position is settled, so the sender is all that differs in the
    // comparison below.
    const std::size_t with_sender = preview_pixels(d);
    click_button(sender(d));
    EXPECT_EQ(eval("set", eval(sender(d), "cget", "-variable")), "0");
    EXPECT_NE(preview_pixels(d), with_sender);
}

// Another sheet keeps the start position where the new sheet has that cell,
// its last one included, and starts at the first cell where it has not.
TEST_F(PrintDialogTest, AnotherSheetKeepsTheStartPositionWhereItHasThatCell) {
    // The default sheet has 24 cells, so 22 is valid there and must fall back to 1 on the sheet
    // with 21, while 21 itself must stay. 16 and 17 test the same edge on the sheet with 16 cells.
    struct Case {
        std::string start;
        std::string sheet;  // cells: Igepa EA-700x423 21, Igepa EA-1050x370 16
        std::string kept;
    };
    const std::vector<Case> cases = {
        {"21", "Igepa EA-700x423", "21"},  {"20", "Igepa EA-700x423", "20"}, {"22", "Igepa EA-700x423", "1"},
        {"16", "Igepa EA-1050x370", "16"}, {"17", "Igepa EA-1050x370", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start + " then " + c.sheet);
        start();
        const std::string d = open_dialog();
        set_start(d, c.start);
        // Makes sure that the round begins on a sheet which has the cell. Start 22 would be
        // refused on the sheet with 21 cells, and the test would then say nothing about changing
        // sheets.
        ASSERT_EQ(text_of(status(d)), "");
        click_sheet(d, c.sheet);
        // An assertion that fails inside click_sheet does not stop this test, so the choice is
        // checked before the start position is judged.
        ASSERT_TRUE(text_of(chosen(d)).starts_with("Gewählt: " + c.sheet + "\n"));
        EXPECT_EQ(eval(start_entry(d), "get"), c.kept);
        EXPECT_EQ(text_of(status(d)), "");
        restart();
    }
}

TEST_F(PrintDialogTest, EscapeClosesWithoutReloadingTheSortedTable) {
    start();
    // The inactive record 3 is in the table too and takes part in the sort, although it is not
    // printed.
    const auto [x, y] = heading_point(2);
    click(Application::table_path, x, y);  // by name, descending
    const std::vector<std::string> sorted = table_ids();
    ASSERT_EQ(sorted, (std::vector<std::string>{"1", "2", "3", "0"}));
    const std::string d = open_dialog();
    key(search(d), "Escape");
    EXPECT_TRUE(open_dialogs().empty());
    EXPECT_EQ(eval("grab", "current"), "");
    // A reload could bring back another order, so the unchanged ids together with the arrow show
    // that closing left the table as it was.
    EXPECT_EQ(table_ids(), sorted);
    EXPECT_NE(eval(Application::table_path, "heading", "2", "-image"), "") << "the sort arrow stays";
}

// Tk's own save dialog: where it starts, and what it gives.
TEST_F(PrintDialogTest, SavesThePdfInTableOrderAndKeepsTheChoices) {
    // Read before the dialog opens, so that the later comparisons cover the whole file: whatever
    // the dialog writes beyond the expected sections makes them fail.
    const std::string settings_before = read_text_file(config_file());
    use_real_dialogs();
    start();
    const auto [x, y] = heading_point(1);
    click(Application::table_path, x, y);  // by company: Aaa (inactive), Alpha, Beta, Gamma
    click(Application::table_path, x, y);  // descending: Gamma, Beta, Alpha, Aaa
    const std::string d = open_dialog();
    // Turning the sender off serves two checks: the choice must reach config.ini even though the
    // save is cancelled, and the saved PDF must not hold the sender's name.
    click_button(sender(d));

    // Cancelled: nothing is written.
    answer_next_save_dialog("");
    click_button(save(d));
    ASSERT_EQ(save_dialogs.size(), 1u);
    EXPECT_EQ(save_dialogs[0].parent, d);
    EXPECT_EQ(save_dialogs[0].start_dir, export_dir.path());
    EXPECT_EQ(save_dialogs[0].start_file, "quendal-adress-etiketten.pdf");
    EXPECT_EQ(entries_of(export_dir.path()), std::set<std::string>{});
    // The sender's choice is kept at once, printed or not.
    EXPECT_EQ(read_text_file(config_file()),
              settings_before + "[etiketten]\nbogen = Zweckform 3475\nabsender = 0\nauswahl = alle\n\n");

    const std::string pdf = saved_pdf(d, "etiketten.pdf");
    ASSERT_FALSE(pdf.empty());
    const auto pages = read_pdf_words(pdf);
    ASSERT_EQ(pages.size(), 1u);
    const std::string text = page_text(pages[0]);
    EXPECT_EQ(text.find("Quendal"), std::string::npos) << "without the sender";
    const std::size_t gamma = text.find("Gamma Max Weg 3 333 Ort");
    const std::size_t beta = text.find("Beta Anna Weg 1 111 Ort");
    const std::size_t alpha = text.find("Alpha Zora Weg 2 222 Ort");
    // One check for npos is enough for three searches: npos is the largest value, so the two
    // comparisons that follow fail if either of the other texts is missing.
    ASSERT_NE(alpha, std::string::npos) << text;
    EXPECT_LT(gamma, beta);
    EXPECT_LT(beta, alpha);
    EXPECT_EQ(text.find("Inaktiv"), std::string::npos);
    // The 6 labels took cells 1 to 6: the rest of the sheet is kept for next time.
    EXPECT_EQ(read_text_file(config_file()), settings_before +
                                                 "[etiketten]\nbogen = Zweckform 3475\nabsender = 0\nauswahl = alle\n\n"
                                                 "[etiketten-frei]\nzweckform_203475 = 7-24\n\n");
    // The free positions are filed under the sheet's name in lower case, its space written as _20,
    // and as a range. With 24 cells and 6 used, that is 7-24.
    EXPECT_EQ(text_of(status(d)), "Gespeichert: " + export_dir.file("etiketten.pdf"));
    EXPECT_EQ(open_dialogs(), std::vector<std::string>{d}) << "stays open";
}

TEST_F(PrintDialogTest, AFailedSaveIsShownAndWritesNothing) {
    write_addresses(address_file_of({record_json(0, "x", "", "Wanda Weit", "1")}));
    const std::string settings_before = read_text_file(config_file());
    start();
    const std::string d = open_dialog();
    // A directory where no file can be made, not even by root.
    answer_next_save_dialog("/proc/etiketten.pdf");
    answer_next_message_box("ok");
    // Two answers wait for this click: the path for the save dialog and "ok" for the warning about
    // the failed write.
    click_button(save(d));
    ASSERT_EQ(message_boxes.size(), 1u);
    EXPECT_EQ(message_boxes[0].title, "Etiketten drucken");
    EXPECT_EQ(message_boxes[0].icon, "warning");
    EXPECT_EQ(message_boxes[0].parent, d);
    EXPECT_NE(message_boxes[0].message.find("/proc"), std::string::npos) << message_boxes[0].message;
    // A failed save must not record used positions, or the next print would skip cells that are
    // still empty.
    EXPECT_EQ(read_text_file(config_file()), settings_before);

    // No address fits: nothing can be saved, and no file is asked for.
    restart();
    write_addresses(address_file_of({record_json(0, "x", "", std::string(60, 'W'), "1")}));
    // The addresses are replaced between restart() and start(), so the new run finds them when it
    // opens. The boxes recorded are also counted anew, which is why one message is expected again
    // below.
    start();
    const std::string again = open_dialog();
    // The entry has no company, so the list shows the name alone, without a leading comma.
    EXPECT_EQ(unfit_lines(again), std::vector<std::string>{std::string(60, 'W')});
    EXPECT_EQ(text_of(count(again)), "0 Etiketten auf 0 Seiten");
    answer_next_message_box("ok");
    click_button(save(again));
    ASSERT_EQ(message_boxes.size(), 1u);
    EXPECT_EQ(message_boxes[0].message,
              "Keine der Adressen passt auf ein Etikett \"Zweckform 3475\", auch nicht in 8 pt.\n\nEs wurde nichts "
              "gespeichert.");
    // No answer was queued for a save dialog: the refusal has to come before a file name is asked
    // for.
    EXPECT_TRUE(save_dialogs.empty());
    EXPECT_EQ(entries_of(export_dir.path()), std::set<std::string>{});
}

TEST_F(PrintDialogTest, TheExportsChecksComeFirst) {
    // `opens` says whether the print dialog appears after the question. A count that is no number
    // stops it, and a very large one leaves it to the user.
    struct Case {
        std::string anzahl;
        std::string answer;
        std::string title;
        bool opens;
    };
    const std::vector<Case> cases = {
        {"zwei", "ok", "Ungültige Anzahl", false},
        {"1000001", "no", "Sehr viele Etiketten", false},
        {"1000001", "yes", "Sehr viele Etiketten", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anzahl + " " + c.answer);
        write_addresses(address_file_of({record_json(0, "x", "F", "N", c.anzahl)}));
        start();
        // The question comes up while the menu entry is being invoked, so its answer must already
        // be waiting.
        answer_next_message_box(c.answer);
        give_focus(Application::table_path);
        eval(file_menu_path, "invoke", 0);
        settle();
        ASSERT_EQ(message_boxes.size(), 1u);
        EXPECT_EQ(message_boxes[0].title, c.title);
        if (c.anzahl == "zwei") {
            EXPECT_EQ(message_boxes[0].message,
                      "Ungültige Anzahl \"zwei\" bei Adresse \"F, N\"\n\nEs wurden keine Etiketten exportiert. "
                      "Bitte korrigiere die Anzahl.");
        }
        EXPECT_EQ(open_dialogs().size(), c.opens ? 1u : 0u);
        if (c.opens) {
            const std::string d = open_dialogs().front();
            // 41,666 full sheets of 24 hold 999,984 labels; the 17 left over need one more page.
            EXPECT_EQ(text_of(count(d)), "1000001 Etiketten auf 41667 Seiten");
        }
        restart();
    }
}

TEST_F(PrintDialogTest, WithoutAPrinterPrintingIsOff) {
    start();
    const std::string d = open_dialog();
    // SetUp pointed CUPS at a socket that nothing serves, so the list is empty and the field shows
    // this text in place of a name. Saving needs no printer and stays possible.
    EXPECT_EQ(eval(printer(d), "get"), "Kein Drucker eingerichtet");
    EXPECT_EQ(eval(print(d), "cget", "-state"), "disabled");
    EXPECT_EQ(eval(save(d), "cget", "-state"), "normal");
}

// The words "Name<n>" of a saved PDF, page by page, with the cell (from 1) of each.
std::vector<std::vector<std::pair<std::string, int>>> names_in_cells(const std::string& pdf, const LabelSheet& sheet) {
    // Collects the words that start with "Kunde", in the order the PDF gives them. A page without
    // such a word still adds an empty list, so the index of the result stays the page number.
    std::vector<std::vector<std::pair<std::string, int>>> pages;
    for (const PdfPage& page : read_pdf_words(pdf)) {
        std::vector<std::pair<std::string, int>> names;
        for (const PdfWord& word : page.words) {
            if (word.text.starts_with("Kunde")) {
                // A word's x is its very edge, which could fall on a cell's border. One unit to
                // the right and half its height down is a point inside the word.
                names.emplace_back(word.text, cell_at(sheet, word.x + 1, word.y + word.height / 2));
            }
        }
        pages.push_back(names);
    }
    return pages;
}

// Eight customers: the active ones in Hamburg and Bremen, one inactive in
// Hamburg, with counts of 1 and 2.
std::string customers() {
    // Even numbers are in Hamburg and odd ones, the inactive 7 among them, in Bremen. Numbers
    // divisible by 3 count twice, so the active 0 to 6 give 2 + 1 + 1 + 2 + 1 + 1 + 2 = 10 labels.
    std::vector<std::string> records;
    const char* towns[] = {"20095 Hamburg", "28195 Bremen"};
    for (int i = 0; i < 8; ++i) {
        records.push_back(record_json(i, i == 7 ? "" : "x", "", "Kunde" + std::to_string(i), i % 3 == 0 ? "2" : "1",
                                      "Weg " + std::to_string(i), towns[i % 2]));
    }
    return address_file_of(records);
}

TEST_F(PrintDialogTest, PrintsAllActiveTheShownOrTheSelectedAddressesInTheTablesOrder) {
    write_addresses(customers());
    start();
    // Searched for Hamburg: customers 0, 2, 4 and 6.
    tcl().call(SearchField::entry_path, "insert", "end", "Hamburg");
    settle();
    ASSERT_EQ(table_ids(), (std::vector<std::string>{"0", "2", "4", "6"}));
    // Descending by name: 6, 4, 2, 0; then 4 and 0 selected.
    const auto [hx, hy] = heading_point(2);
    click(Application::table_path, hx, hy);
    ASSERT_EQ(table_ids(), (std::vector<std::string>{"6", "4", "2", "0"}));
    // Row positions are asked for after the sort, because it moved the rows. The click with
    // Control adds 0 to the selection, where a plain click would replace 4.
    const auto [x4, y4] = row_point("4");
    click(Application::table_path, x4, y4);
    const auto [x0, y0] = row_point("0");
    click(Application::table_path, x0, y0, "Control");
    ASSERT_EQ(selected_ids(), (std::vector<std::string>{"4", "0"}));

    const std::string d = open_dialog();
    // The cells are worked out against this sheet, so it has to be the one the dialog chooses by
    // default.
    const LabelSheet& sheet = built_in_sheets().front();
    // The three cases narrow the same table: 10 labels from the seven active addresses, 2 + 1 + 1
    // + 2 = 6 from the rows shown and 1 + 2 = 3 from the two selected. `names` lists each label
    // with its cell, so order, repetition and position are checked together.
    struct Case {
        std::string word;
        std::string count;
        std::vector<std::pair<std::string, int>> names;
    };
    const std::vector<Case> cases = {
        // Every active address, hidden rows too, each as often as its count, in the table's order.
        {"alle",
         "10 Etiketten auf 1 Seite",
         {{"Kunde6", 1},
          {"Kunde6", 2},
          {"Kunde5", 3},
          {"Kunde4", 4},
          {"Kunde3", 5},
          {"Kunde3", 6},
          {"Kunde2", 7},
          {"Kunde1", 8},
          {"Kunde0", 9},
          {"Kunde0", 10}}},
        {"angezeigt",
         "6 Etiketten auf 1 Seite",
         {{"Kunde6", 1}, {"Kunde6", 2}, {"Kunde4", 3}, {"Kunde2", 4}, {"Kunde0", 5}, {"Kunde0", 6}}},
        {"ausgewaehlt", "3 Etiketten auf 1 Seite", {{"Kunde4", 1}, {"Kunde0", 2}, {"Kunde0", 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const std::size_t before = preview_pixels(d);
        click_button(choice(d, c.word));
        EXPECT_EQ(text_of(count(d)), c.count);
        // "alle" is already in force when the dialog opens, so clicking it need not change the
        // picture.
        if (c.word != "alle") {
            EXPECT_NE(preview_pixels(d), before) << "the preview follows at once";
        }
        EXPECT_NE(saved_settings().find("auswahl = " + std::string(c.word == "ausgewaehlt" ? "ausgewählt" : c.word)),
                  std::string::npos);
        // Each round starts at cell 1 again although the save before it recorded positions as
        // used: what is left of a sheet is not applied to the dialog while it stays open.
        const auto pages = names_in_cells(saved_pdf(d, "etiketten-" + c.word + ".pdf"), sheet);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0], c.names);
    }
}

TEST_F(PrintDialogTest, TheChoiceOfAddressesIsKeptAndANewSelectionIsNeeded) {
    write_addresses(customers());
    // The saved choice needs a selection, and after the start there is none, so the dialog has to
    // fall back to all active addresses.
    write_text_file(config_file(), read_text_file(config_file()) + "[etiketten]\nauswahl = ausgewählt\n");
    start();
    // Nothing is selected: the selection cannot be chosen, all active are shown.
    std::string d = open_dialog();
    EXPECT_EQ(eval("set", eval(choice(d, "alle"), "cget", "-variable")), "alle");
    EXPECT_EQ(text_of(count(d)), "10 Etiketten auf 1 Seite");
    // Closing while the fallback is in force must leave the saved choice intact, since it is
    // expected back once a row is selected.
    key(search(d), "Escape");
    const auto [x, y] = row_point("3");
    click(Application::table_path, x, y);
    d = open_dialog();
    // The three radio buttons share one variable, so reading it through "alle" gives the chosen
    // one, whichever it is. Customer 3 counts twice, hence 2 labels.
    EXPECT_EQ(eval("set", eval(choice(d, "alle"), "cget", "-variable")), "ausgewaehlt");
    EXPECT_EQ(text_of(count(d)), "2 Etiketten auf 1 Seite");
    // The sheet chosen is kept too, when the dialog closes without printing.
    choose(d, "Igepa EA-700x423");
    key(search(d), "Escape");
    EXPECT_NE(saved_settings().find("bogen = Igepa EA-700x423"), std::string::npos) << saved_settings();
    d = open_dialog();
    EXPECT_TRUE(text_of(chosen(d)).starts_with("Gewählt: Igepa EA-700x423\n"));
}

TEST_F(PrintDialogTest, UsedPositionsAreClickedSkippedAndTheRestOfTheLastSheetOffered) {
    // 19 labels on 24 cells leave 5 to spare, so that marking a few cells as used decides between
    // one page and two.
    write_addresses(address_file_of({record_json(0, "x", "", "Kunde0", "19")}));
    start();
    std::string d = open_dialog();
    const LabelSheet& sheet = built_in_sheets().front();
    const std::size_t empty_sheet = preview_pixels(d);
    // Positions 1, 2 and 5 were used on this sheet.
    for (int position : {1, 2, 5}) click_cell(d, sheet, position);
    // The field follows the marks and shows the first free cell: 3 with 1, 2 and 5 used, and 2 as
    // soon as that cell is freed again.
    EXPECT_EQ(eval(start_entry(d), "get"), "3");
    EXPECT_EQ(text_of(count(d)), "19 Etiketten auf 1 Seite");
    click_cell(d, sheet, 2);  // free again
    EXPECT_EQ(eval(start_entry(d), "get"), "2");
    EXPECT_NE(preview_pixels(d), empty_sheet);
    click_cell(d, sheet, 2);
    click_cell(d, sheet, 24);
    // 1, 2, 5 and 24 are used, which leaves 20 cells for 19 labels.
    EXPECT_EQ(text_of(count(d)), "19 Etiketten auf 1 Seite");
    click_cell(d, sheet, 22);
    click_cell(d, sheet, 23);
    // With 22 and 23 used as well, 18 cells are left, one too few. Both are freed again below, so
    // the save starts from 1, 2, 5 and 24 used.
    EXPECT_EQ(text_of(count(d)), "19 Etiketten auf 2 Seiten");
    click_cell(d, sheet, 22);
    click_cell(d, sheet, 23);

    // From 3 on without 5: cells 3 and 4 and then 6 to 22, which is 2 + 17 = 19.
    std::vector<std::pair<std::string, int>> expected;
    for (int position = 3; position <= 22; ++position) {
        if (position != 5) expected.emplace_back("Kunde0", position);
    }
    const auto pages = names_in_cells(saved_pdf(d, "etiketten.pdf"), sheet);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0], expected);
    // Position 23 is still free on this sheet; 24 was used before.
    EXPECT_NE(saved_settings().find("[etiketten-frei]\nzweckform_203475 = 23\n"), std::string::npos)
        << saved_settings();

    // Offered the next time this sheet is chosen: only position 23 is free.
    key(search(d), "Escape");
    d = open_dialog();
    EXPECT_EQ(text_of(note(d)),
              "Vom letzten Druck auf diesem Bogen sind noch die Positionen 23 frei. \"Alle Positionen frei\" nimmt "
              "einen neuen Bogen.");
    EXPECT_EQ(eval(start_entry(d), "get"), "23");
    // One label goes into cell 23 and the other 18 onto a fresh sheet.
    EXPECT_EQ(text_of(count(d)), "19 Etiketten auf 2 Seiten");
    // Another sheet has its own; back on this one, they are offered again.
    choose(d, "Igepa EA-700x423");
    EXPECT_EQ(text_of(note(d)), "");
    EXPECT_EQ(eval(start_entry(d), "get"), "1");
    choose(d, "Zweckform 3475");
    EXPECT_EQ(eval(start_entry(d), "get"), "23");
    // This takes a new sheet, so the marks that were offered go away and the 19 labels fit on one
    // page again.
    click_button(free_all(d));
    EXPECT_EQ(eval(start_entry(d), "get"), "1");
    EXPECT_EQ(text_of(count(d)), "19 Etiketten auf 1 Seite");
    // The start position is the quick way: it marks the positions before it.
    set_start(d, "10");
    // Starting at 10 leaves 24 - 9 = 15 cells on the first page; the other 4 labels go onto the
    // second.
    EXPECT_EQ(text_of(count(d)), "19 Etiketten auf 2 Seiten");
}

TEST_F(PrintDialogTest, AfterEveryChangeTheDialogShowsThatStateAndListsWhatDoesNotFit) {
    // Fits the 70 mm labels, not the 48 mm ones of Herma 5051.
    write_addresses(address_file_of({record_json(0, "x", "", "Kunde0", "30"),
                                     record_json(1, "x", "Nordsee Fischhandel und Räucherei GmbH", "Kunde1", "2")}));
    start();
    std::string d = open_dialog();
    // A list no longer than the built-in sheets means that the collection is missing, and the
    // narrow sheet chosen below comes from it.
    if (listed(d).size() == built_in_sheets().size()) GTEST_SKIP() << "glabels-data is not installed";
    EXPECT_EQ(text_of(count(d)), "32 Etiketten auf 2 Seiten");
    EXPECT_FALSE(shown(unfit(d)));
    // Kept to show at the end that coming back to this sheet gives exactly the same picture.
    const std::size_t on_3475 = preview_pixels(d);

    choose(d, "Herma 5051");
    EXPECT_TRUE(text_of(chosen(d)).starts_with("Gewählt: Herma 5051\n"));
    // The 2 labels that do not fit are left out of the count, and the remaining 30 fit on a single
    // page of this sheet.
    EXPECT_EQ(text_of(count(d)), "30 Etiketten auf 1 Seite");
    EXPECT_TRUE(shown(unfit(d)));
    EXPECT_EQ(unfit_lines(d), std::vector<std::string>{"Nordsee Fischhandel und Räucherei GmbH, Kunde1"});
    EXPECT_EQ(text_of(d + ".left.unfit.heading"),
              "1 Adresse passt nicht auf diesen Bogen (auch nicht in 8 pt) und fehlt in der Vorschau:");
    EXPECT_NE(preview_pixels(d), on_3475);
    // An address that does not fit is reported by the list and its heading. The status line is for
    // states that print nothing at all, and this one still prints.
    EXPECT_EQ(text_of(status(d)), "");

    // Saving asks whether to leave it out: "no" writes nothing, "yes" the others.
    answer_next_message_box("no");
    click_button(save(d));
    ASSERT_EQ(message_boxes.size(), 1u);
    EXPECT_EQ(message_boxes[0].message,
              "1 Adresse passt nicht auf diesen Bogen, auch nicht in 8 pt (siehe Liste). Ohne sie fortfahren?");
    EXPECT_TRUE(save_dialogs.empty());
    // This question comes before the save dialog. Its answer is queued here and the file name
    // within saved_pdf, and one click uses up both.
    answer_next_message_box("yes");
    const std::string pdf = saved_pdf(d, "ohne.pdf");
    ASSERT_FALSE(pdf.empty());
    const auto pages = read_pdf_words(pdf);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(page_text(pages[0]).find("Kunde1"), std::string::npos);

    // Back on a sheet where it fits, nothing of that state is left.
    choose(d, "Zweckform 3475");
    EXPECT_FALSE(shown(unfit(d)));
    EXPECT_EQ(text_of(count(d)), "32 Etiketten auf 2 Seiten");
    // The save on the other sheet used cells of that sheet alone, so this one starts at its first
    // cell as before and the pixels can be equal.
    EXPECT_EQ(preview_pixels(d), on_3475);
    EXPECT_EQ(text_of(status(d)), "") << "the message of the save is of the state before";
}

TEST_F(PrintDialogTest, ASenderTooLongForOneLineIsSaidAndPrintsNothing) {
    // The sender is part of each label, so one that is too long spoils the whole print and not a
    // single address. That is why there is no count at all, where addresses that do not fit would
    // still give one.
    write_config(data_dir.path(), export_dir.path(), {std::string(150, 'S'), "", "", ""});
    start();
    const std::string d = open_dialog();
    EXPECT_EQ(text_of(count(d)), "");
    EXPECT_TRUE(text_of(status(d)).starts_with("Die Absenderzeile \"" + std::string(150, 'S') + "\" passt nicht"))
        << text_of(status(d));
    answer_next_message_box("ok");
    click_button(save(d));
    ASSERT_EQ(message_boxes.size(), 1u);
    EXPECT_TRUE(message_boxes[0].message.ends_with("\n\nEs wurde nichts gespeichert.")) << message_boxes[0].message;
    // Without the sender, the labels print.
    click_button(sender(d));
    EXPECT_EQ(text_of(status(d)), "");
    EXPECT_EQ(text_of(count(d)), "6 Etiketten auf 1 Seite");
}

TEST_F(PrintDialogTest, HugeFieldsOpenTheDialogAndShowOnlyTheirStart) {
    write_addresses(address_file_of({record_json(0, "x", "", std::string(std::size_t{200} * 1024, 'N'), "1"),
                                     record_json(1, "x", std::string(300000, 'F'), "Zweiter", "1"),
                                     record_json(2, "x", "", "Kunde2", "1")}));
    start();
    const std::string d = open_dialog();
    // The two huge records are left out, so one label remains, and the text has to use the
    // singular for both label and page.
    EXPECT_EQ(text_of(count(d)), "1 Etikett auf 1 Seite");
    const std::vector<std::string> lines = unfit_lines(d);
    ASSERT_EQ(lines.size(), 2u);
    // The list cuts a line to 80 characters, 79 of its own and the ellipsis. The second record
    // starts with its company, so its name is cut away altogether.
    EXPECT_EQ(lines[0], std::string(79, 'N') + "…");
    EXPECT_EQ(lines[1], std::string(79, 'F') + "…");
    answer_next_message_box("yes");
    const auto pages = read_pdf_words(saved_pdf(d, "etiketten.pdf"));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(page_text(pages[0]).find("Kunde2"), std::string::npos);
}

TEST_F(PrintDialogTest, ALongJobShowsItsPagesAndStoppedWritesNothing) {
    // 4,800 labels: 200 pages.
    write_addresses(address_file_of({record_json(0, "x", "", "Kunde0", "4800")}));
    start();
    const std::string d = open_dialog();
    EXPECT_EQ(text_of(count(d)), "4800 Etiketten auf 200 Seiten");
    // Two answers in the order they are needed: "yes" to the question about 200 pages, then the
    // path of the file.
    answer_next_message_box("yes");
    answer_next_save_dialog(export_dir.file("gross.pdf"));
    std::string seen;
    // Registered before the click, since the button exists only while the job runs. The lambda
    // writes to `seen` by reference, so wait_for_answers() has to come before `seen` is read or
    // goes out of scope.
    when_window_appears(cancel(d), [&] {
        seen = text_of(progress(d));
        // While pages are being drawn, saving and choosing another sheet are off, so neither a
        // second job nor a change of sheet can get in between.
        EXPECT_EQ(eval(save(d), "cget", "-state"), "disabled");
        EXPECT_EQ(eval(sheets(d), "cget", "-state"), "disabled");
        click_button(cancel(d));
    });
    click_button(save(d));
    wait_for_answers();
    ASSERT_EQ(message_boxes.size(), 1u);
    EXPECT_EQ(message_boxes[0].message, "Es werden 200 Seiten gedruckt. Fortfahren?");
    EXPECT_TRUE(seen.starts_with("Seite ")) << seen;
    EXPECT_TRUE(seen.ends_with(" von 200")) << seen;
    wait_for([&] { return text_of(status(d)).starts_with("Abgebrochen"); }, "the job to stop");
    // Neither the document nor a half-written file may be left in the folder. The same name can
    // therefore be used again for the runs below.
    EXPECT_EQ(entries_of(export_dir.path()), std::set<std::string>{});
    EXPECT_FALSE(shown(cancel(d)));
    EXPECT_EQ(eval(save(d), "cget", "-state"), "normal");
    EXPECT_EQ(saved_settings().find("[etiketten-frei]"), std::string::npos);

    // Escape stops it too, and leaves the dialog open.
    answer_next_message_box("yes");
    answer_next_save_dialog(export_dir.file("gross.pdf"));
    // Escape has two meanings: it closes an idle dialog, but during a job it ends the job and the
    // dialog stays open.
    when_window_appears(cancel(d), [&] { key(d, "Escape"); });
    click_button(save(d));
    wait_for_answers();
    EXPECT_EQ(open_dialogs(), std::vector<std::string>{d});
    EXPECT_EQ(entries_of(export_dir.path()), std::set<std::string>{});

    // Let run, it writes the whole document.
    answer_next_message_box("yes");
    answer_next_save_dialog(export_dir.file("gross.pdf"));
    click_button(save(d));
    wait_for_answers();
    // Every page is there, so the two stopped runs left nothing behind that shortens this one.
    EXPECT_EQ(read_pdf_words(read_text_file(export_dir.file("gross.pdf"))).size(), 200u);
    EXPECT_FALSE(shown(cancel(d)));
}

TEST_F(PrintDialogTest, ASheetOfOnesOwnIsSavedAsATemplateAndChosen) {
    start();
    const std::string d = open_dialog();
    click_button(own(d));
    std::vector<std::string> dialogs = open_dialogs();
    ASSERT_EQ(dialogs.size(), 2u);
    // The list has the older dialog first, so the form for the new sheet is the last one.
    const std::string o = dialogs.back();
    EXPECT_EQ(eval("wm", "title", o), "Eigener Bogen");
    EXPECT_EQ(eval("grab", "current"), o);
    EXPECT_EQ(eval("wm", "transient", o), d);
    // Writes straight into the entry, without key events, so the picture and the message have to
    // follow the content of the fields.
    const auto set_field = [&](const std::string& field, const std::string& value) {
        eval(o + ".fields." + field, "delete", 0, "end");
        eval(o + ".fields." + field, "insert", 0, value);
        settle();
    };
    // The picture before a change; the next check needs it to differ as soon as a field is edited,
    // without a button being pressed.
    const std::size_t picture = std::hash<std::string>{}(eval(eval(o + ".picture", "cget", "-image"), "data"));
    set_field("rows", "9");
    EXPECT_NE(std::hash<std::string>{}(eval(eval(o + ".picture", "cget", "-image"), "data")), picture) << "live";
    EXPECT_EQ(text_of(o + ".message"), "Die Etiketten reichen über das Blatt hinaus (A4: 210 x 297 mm).");
    set_field("height", "32");
    set_field("pitch_y", "32");
    // A decimal comma is accepted. The sheet now fits: 4.5 + 9 * 32 = 292.5 mm of the 297 mm high
    // page.
    set_field("top", "4,5");
    EXPECT_EQ(text_of(o + ".message"), "Adress-Etiketten 70 x 32 mm, 3 x 9 auf A4");
    // Without a name it is not saved.
    click_button(o + ".buttons.save");
    EXPECT_EQ(text_of(o + ".message"), "Bitte dem Bogen einen Namen geben (Marke und Artikel).");
    set_field("name", "Hausmarke 32");
    click_button(o + ".buttons.save");
    EXPECT_EQ(open_dialogs(), std::vector<std::string>{d});
    EXPECT_EQ(eval("grab", "current"), d) << "back to the print dialog";

    const std::string file = home.file(".glabels/Hausmarke 32.template");
    ASSERT_TRUE(path_exists(file));
    std::ostringstream notes;
    // The file is read back with the program's own loader, so this checks that what was written
    // can be used after a restart and not just that a file exists.
    const auto read = load_user_templates({home.file(".glabels")}, notes);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].name, "Hausmarke 32");
    // 3 columns by 9 rows make 27 cells. They run row by row, so index 3 is the first cell of the
    // second row, at 4.5 + 32 = 36.5 mm from the top.
    EXPECT_EQ(read[0].cells.size(), 27u);
    EXPECT_NEAR(read[0].cells[3].y, mm(4.5 + 32), 1e-6);
    EXPECT_TRUE(text_of(chosen(d)).starts_with("Gewählt: Hausmarke 32\nAdress-Etiketten 70 x 32 mm, 3 x 9 auf A4"));
    // Sheets of one's own come right after the built-in ones, ahead of the collection.
    EXPECT_EQ(listed(d)[built_in_sheets().size()], "Hausmarke 32");
    EXPECT_EQ(text_of(count(d)), "6 Etiketten auf 1 Seite");
}

// Adds a CUPS service of the test's own to the dialog's fixture, so that jobs really go through a
// print queue. Without cupsd the tests are skipped.
class PrintingTest : public PrintDialogTest {
protected:
    void SetUp() override {
        // Runs first because it points CUPS at a socket without a service; run later, it would
        // hide the one made here.
        PrintDialogTest::SetUp();
        if (!have_cupsd()) GTEST_SKIP() << "cupsd is not installed (scripts/install-deps.sh)";
        // The tests rely on the differences between the queues: "etiketten" is the default one,
        // "angehalten" is stopped, and "zweiter" works but has no description.
        cups = std::make_unique<PrivateCups>(std::vector<Queue>{{"angehalten", "Im Keller", false, true, true},
                                                                {"etiketten", "Im Büro", true, false, true},
                                                                {"zweiter", "", false, false, true}});
        cups->use(false);
    }
    // Stays null where SetUp skips, as the test body does not run then. It is destroyed with the
    // fixture, so each test has a service without earlier jobs.
    std::unique_ptr<PrivateCups> cups;
};

TEST_F(PrintingTest, PrintsWhatThePdfHoldsOnTheChosenPrinter) {
    const std::string settings_before = read_text_file(config_file());
    start();
    const std::string d = open_dialog();
    EXPECT_EQ(eval(printer(d), "cget", "-values"), "angehalten etiketten zweiter");
    EXPECT_EQ(eval(printer(d), "get"), "etiketten") << "the default one";
    EXPECT_EQ(eval(print(d), "cget", "-state"), "normal");
    // Six labels from cell 4 on take 4 to 9, which leaves the 10-24 expected in config.ini below.
    set_start(d, "4");
    click_button(print(d));
    const std::string printed = cups->arrived("etiketten");
    ASSERT_FALSE(printed.empty()) << cups->log();
    EXPECT_TRUE(text_of(status(d)).ends_with("ist an den Drucker \"etiketten\" gegangen.")) << text_of(status(d));
    EXPECT_EQ(read_text_file(config_file()), settings_before +
                                                 "[etiketten]\nbogen = Zweckform 3475\nabsender = 1\nauswahl = alle\n\n"
                                                 "[etiketten-frei]\nzweckform_203475 = 10-24\n\n");
    // Sent as drawn: no scaling to the printable area.
    const std::string options = read_text_file(cups->options("etiketten"));
    EXPECT_NE(options.find("print-scaling=none"), std::string::npos) << options;
    EXPECT_NE(options.find("nofit-to-page"), std::string::npos) << options;

    // The same labels as the PDF, word for word and where they stand.
    const auto sent = read_pdf_words(saved_pdf(d, "etiketten.pdf"));
    const auto came = read_pdf_words(printed);
    ASSERT_EQ(came.size(), sent.size());
    ASSERT_EQ(sent.size(), 1u);
    // The number of words is asserted first, because the loop uses the index of one document for
    // the other.
    ASSERT_EQ(came[0].words.size(), sent[0].words.size());
    for (std::size_t w = 0; w < sent[0].words.size(); ++w) {
        EXPECT_EQ(came[0].words[w].text, sent[0].words[w].text);
        EXPECT_NEAR(came[0].words[w].x, sent[0].words[w].x, 0.01);
        EXPECT_NEAR(came[0].words[w].y, sent[0].words[w].y, 0.01);
    }
    const std::string text = page_text(came[0]);
    // The empty sender field leaves no gap between its neighbours: one comma stands between the
    // box number and the town.
    EXPECT_NE(text.find("Quendal GmbH, Postfach 12, 98765 Kleinstadt Alpha Zora Weg 2 222 Ort"), std::string::npos)
        << text;
    // Start position 4: the first label in the second row.
    const LabelSheet& sheet = built_in_sheets().front();
    EXPECT_GT(came[0].words.front().y, sheet.cells[3].y);
    EXPECT_LT(came[0].words.front().x, sheet.cells[3].x + sheet.label_width);

    // Another printer chosen from the list.
    eval(printer(d), "set", "zweiter");
    click_button(print(d));
    EXPECT_FALSE(cups->arrived("zweiter").empty()) << cups->log();
}

TEST_F(PrintingTest, APrinterThatRefusesIsShownAndNothingIsKept) {
    const std::string settings_before = read_text_file(config_file());
    start();
    const std::string d = open_dialog();
    eval(printer(d), "set", "angehalten");
    answer_next_message_box("ok");
    click_button(print(d));
    ASSERT_EQ(message_boxes.size(), 1u);
    EXPECT_EQ(message_boxes[0].title, "Etiketten drucken");
    EXPECT_EQ(message_boxes[0].message,
              "Der Drucker \"angehalten\" ist angehalten (Papierstau).\n\nEs wurde nichts gedruckt.");
    EXPECT_EQ(message_boxes[0].parent, d);
    // Nothing came out of the printer, so neither the sheet's used cells nor any other setting may
    // change. After a job that was accepted, both sections are written.
    EXPECT_EQ(read_text_file(config_file()), settings_before);
    EXPECT_FALSE(path_exists(cups->output("angehalten")));
}

TEST_F(PrintingTest, TheCalibrationOfAPrinterMovesWhatItGetsButNotASavedPdf) {
    start();
    const std::string d = open_dialog();
    // Taken before any correction is entered, as the reference for the printed and the saved pages
    // that follow.
    const auto plain = read_pdf_words(saved_pdf(d, "vorher.pdf"));
    click_button(setup(d));
    const std::vector<std::string> dialogs = open_dialogs();
    ASSERT_EQ(dialogs.size(), 2u);
    const std::string s = dialogs.back();
    EXPECT_EQ(eval("wm", "title", s), "Drucker einrichten");
    EXPECT_EQ(eval("grab", "current"), s);
    // 0 mm and 100 percent: a printer that has not been set up is not corrected.
    EXPECT_EQ(eval(s + ".values.right", "get"), "0");
    EXPECT_EQ(eval(s + ".values.scale", "get"), "100");

    // The test page goes to the chosen printer, on the sheet's page.
    click_button(s + ".test");
    const std::string test_page = cups->arrived("etiketten");
    ASSERT_FALSE(test_page.empty()) << cups->log();
    const auto page = read_pdf_words(test_page);
    ASSERT_EQ(page.size(), 1u);
    EXPECT_NE(page_text(page[0]).find("Testseite für den Drucker \"etiketten\""), std::string::npos);
    EXPECT_TRUE(text_of(s + ".message").starts_with("Die Testseite ist an den Drucker gegangen"))
        << text_of(s + ".message");

    const auto set_field = [&](const std::string& field, const std::string& value) {
        eval(s + ".values." + field, "delete", 0, "end");
        eval(s + ".values." + field, "insert", 0, value);
    };
    set_field("right", "zwei");
    click_button(s + ".buttons.save");
    // A field that is no number keeps this dialog open with a message, and the values can be put
    // right and saved in the same dialog.
    EXPECT_EQ(text_of(s + ".message"), "Bitte in jedes Feld eine Zahl eintragen, z. B. 1,5 oder -0,5 (Maßstab: 100).");
    // The values say how far off the printer is, so the drawing moves the other way: 2 to the
    // right shifts it 2 mm left, and -1.5 down shifts it 1.5 mm lower. The comma typed here is
    // stored as a point.
    set_field("right", "2");
    set_field("down", "-1,5");
    click_button(s + ".buttons.save");
    EXPECT_EQ(open_dialogs(), std::vector<std::string>{d});
    EXPECT_EQ(eval("grab", "current"), d);
    EXPECT_NE(saved_settings().find("[drucker-einrichtung]\netiketten = 2 -1.5 100\n"), std::string::npos)
        << saved_settings();

    // What the printer gets is drawn 2 mm further left and 1.5 mm lower.
    std::filesystem::remove(cups->output("etiketten"));
    // The test page went to the same queue. Its output was removed just above, so that what
    // arrives now can only be this job.
    click_button(print(d));
    const auto printed = read_pdf_words(cups->arrived("etiketten"));
    ASSERT_EQ(printed.size(), 1u);
    ASSERT_EQ(printed[0].words.size(), plain[0].words.size());
    for (std::size_t w = 0; w < plain[0].words.size(); ++w) {
        EXPECT_EQ(printed[0].words[w].text, plain[0].words[w].text);
        // y grows downwards in these coordinates, so "lower" is a larger y, while "further left"
        // is a smaller x.
        EXPECT_NEAR(printed[0].words[w].x, plain[0].words[w].x - mm(2), 0.05);
        EXPECT_NEAR(printed[0].words[w].y, plain[0].words[w].y + mm(1.5), 0.05);
    }
    // A saved PDF stays as the sheet has it.
    const auto saved = read_pdf_words(saved_pdf(d, "nachher.pdf"));
    ASSERT_EQ(saved.size(), 1u);
    for (std::size_t w = 0; w < plain[0].words.size(); ++w) {
        EXPECT_NEAR(saved[0].words[w].x, plain[0].words[w].x, 0.01);
        EXPECT_NEAR(saved[0].words[w].y, plain[0].words[w].y, 0.01);
    }
    // Another printer has none.
    eval(printer(d), "set", "zweiter");
    // The correction is stored under the printer's name, so this queue gets the labels where the
    // sheet has them. Comparing the first word is enough to show a shift.
    click_button(print(d));
    const auto other = read_pdf_words(cups->arrived("zweiter"));
    ASSERT_EQ(other.size(), 1u);
    EXPECT_NEAR(other[0].words[0].x, plain[0].words[0].x, 0.01);
}

TEST_F(PrintingTest, AStoppedPrintSendsNoJob) {
    write_addresses(address_file_of({record_json(0, "x", "", "Kunde0", "2400")}));
    start();
    const std::string d = open_dialog();
    // 2,400 labels are 100 pages, a job long enough to be asked about first and to be stopped
    // while it runs.
    answer_next_message_box("yes");
    when_window_appears(cancel(d), [&] { click_button(cancel(d)); });
    click_button(print(d));
    wait_for_answers();
    wait_for([&] { return text_of(status(d)).starts_with("Abgebrochen"); }, "the job to stop");
    cupsSetServer(nullptr);
    cups_job_t* jobs = nullptr;
    // Counts the jobs of all users, finished and cancelled ones too, so one that was sent and then
    // withdrawn would also show. On an error CUPS returns -1, which fails the check instead of
    // passing for "no jobs".
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "etiketten", 0, CUPS_WHICHJOBS_ALL);
    cupsFreeJobs(count, jobs);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(path_exists(cups->output("etiketten")));
}

TEST_F(PrintingTest, ARollProductPrintsOneLabelPerPageOfItsSize) {
    start();
    const std::string d = open_dialog();
    type(search(d), "dymo 99012");
    tcl().call("event", "generate", search(d), "<KeyPress-Return>");
    settle();
    // A roll has one label per page, so the number of pages equals the number of labels.
    EXPECT_EQ(text_of(count(d)), "6 Etiketten auf 6 Seiten");
    click_button(print(d));
    const auto pages = read_pdf_words(cups->arrived("etiketten"));
    ASSERT_EQ(pages.size(), 6u);
    // The order of the table, by company, each name as often as its count: 1, 2 and 3.
    const char* names[] = {"Zora", "Anna", "Anna", "Max", "Max", "Max"};
    for (std::size_t p = 0; p < pages.size(); ++p) {
        // The page is the size of the label, wider than high, and not an A4 sheet with one label
        // on it.
        EXPECT_NEAR(pages[p].width, mm(89), 0.01);
        EXPECT_NEAR(pages[p].height, mm(36), 0.01);
        EXPECT_NE(page_text(pages[p]).find(names[p]), std::string::npos) << page_text(pages[p]);
    }
    // Each label a page: nothing is left of a roll to offer next time.
    EXPECT_EQ(saved_settings().find("[etiketten-frei]"), std::string::npos) << saved_settings();
}

}  // namespace

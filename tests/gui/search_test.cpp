// The search field: typing narrows the table to the rows that contain the
// text, with the filter and the order kept; Escape and Ctrl+F; what the
// search leaves alone (the counts, the export).

#include <string>
#include <vector>

#include "gui_fixture.h"
#include "search_field.h"

namespace {

constexpr const char* entry = SearchField::entry_path;

class SearchTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // File order: ids 0..4; the first display sorts by company, then name.
        write_addresses(address_file_of({
            record_json(0, "x", "Bäckerei", "Jürgen Müller", "2", "Hauptstraße 1", "01067 Dresden", "jm@beispiel.de"),
            record_json(1, "", "", "ANNA MÜLLER", "3", "Am Markt 3", "04109 Leipzig", "am@beispiel.de"),
            record_json(2, "x", "Café Größenwahn", "", "1", "Kastanienallee 7", "10435 Berlin", "info@cafe.de"),
            record_json(3, "x", "Weingut", "Klaus Weiss", "12", "Weinbergstrasse 4", "71634 Ludwigsburg", ""),
            record_json(4, "x", "Atelier", "Zoë Fuchs", "5", "Gartenweg 2", "80331 München", "zoe@atelier.de"),
        }));
    }

    // Types `text` into the search field: each ASCII character as a key
    // press, anything else as pasted into the entry.
    void type(const std::string& text) {
        give_focus(entry);
        for (std::size_t i = 0; i < text.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (c < 0x80) {
                const std::string keysym = c == ' ' ? "space" : std::string(1, static_cast<char>(c));
                tcl().call("event", "generate", entry, "<KeyPress-" + keysym + ">");
            } else {
                std::size_t end = i + 1;
                while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
                tcl().call(entry, "insert", "insert", text.substr(i, end - i));
                i = end - 1;
            }
            settle();
        }
    }
    void clear_by_escape() { key(entry, "Escape"); }
    std::string search_text() { return eval(entry, "get"); }
    void click_row(const std::string& id, const std::string& modifiers = "") {
        const auto [x, y] = row_point(id);
        click(Application::table_path, x, y, modifiers);
    }
};

TEST_F(SearchTest, TheFieldStandsLastInTheTopBar) {
    start();
    EXPECT_EQ(eval(std::string(SearchField::frame_path) + ".label", "cget", "-text"), "Suche:");
    const std::vector<tk::Obj> packed = tcl().call("pack", "slaves", ".top").elements(tcl().get());
    ASSERT_FALSE(packed.empty());
    EXPECT_EQ(packed.back().str(), SearchField::frame_path);
    EXPECT_EQ(eval("dict", "get", tcl().call("pack", "info", SearchField::frame_path), "-side"), "left");
    // After "Filter aktiv", before "Settings".
    const auto x_of = [&](const std::string& w) { return tcl().call("winfo", "x", w).to_int(tcl().get()); };
    EXPECT_GT(x_of(SearchField::frame_path), x_of(".top.filter"));
    EXPECT_LT(x_of(SearchField::frame_path), x_of(".top.settings"));
}

// A narrow window takes its width from the search field first.
TEST_F(SearchTest, ANarrowWindowShrinksTheFieldAndKeepsTheButtons) {
    start();
    const auto number = [&](const char* what, const std::string& w) {
        return tcl().call("winfo", what, w).to_int(tcl().get());
    };
    long long buttons = number("reqwidth", ".top.filter");
    for (const char* b : {".top.insert", ".top.delete", ".top.export", ".top.toggle", ".top.settings", ".top.quit"}) {
        buttons += number("reqwidth", b);
    }
    const long long label = number("reqwidth", std::string(SearchField::frame_path) + ".label");
    eval("wm", "geometry", ".", std::to_string(buttons + label + 40) + "x500");
    settle();
    EXPECT_LT(number("width", entry), number("reqwidth", entry));
    for (const char* b : {".top.insert", ".top.filter", ".top.settings", ".top.quit"}) {
        SCOPED_TRACE(b);
        EXPECT_EQ(number("width", b), number("reqwidth", b));
        EXPECT_EQ(number("ismapped", b), 1);
    }
    EXPECT_LE(number("x", ".top.quit") + number("width", ".top.quit"), number("width", "."));
}

struct SearchCase {
    std::string typed;
    std::vector<std::string> ids;  // in the first display's order
    friend std::ostream& operator<<(std::ostream& out, const SearchCase& c) { return out << '"' << c.typed << '"'; }
};

TEST_F(SearchTest, TypingNarrowsTheTableToTheRowsThatContainTheText) {
    // First display: "", Atelier, Bäckerei, Café Größenwahn, Weingut.
    const std::vector<SearchCase> cases = {
        {"", {"1", "4", "0", "2", "3"}},
        {"müller", {"1", "0"}},  // "ANNA MÜLLER" too: case ignored beyond ASCII
        {"MÜLLER", {"1", "0"}},
        {"GRÖSSENWAHN", {"2"}},  // "ß" is "ss"
        {"größenwahn", {"2"}},
        {"strasse", {"0", "3"}},  // "Hauptstraße" and "Weinbergstrasse"
        {"mueller", {"1", "0"}},  // "ü" as "ue" and as "u"
        {"muller", {"1", "0"}},
        {"zoë", {"4"}},
        {"zoe", {"4"}},  // in the e-mail address
        {"leipzig", {"1"}},
        {"12", {"3"}},                // the count
        {"x", {"4", "0", "2", "3"}},  // the "x" of the active ones
        {"ÄCKEREI DRESDEN", {}},      // one text, not two together
        {"nirgends", {}},
    };
    for_each_case(cases, [&](const SearchCase& c) {
        start();
        type(c.typed);
        EXPECT_EQ(search_text(), c.typed);
        EXPECT_EQ(table_ids(), c.ids);
    });
}

TEST_F(SearchTest, EachKeystrokeNarrowsAndEscapeClearsTheField) {
    start();
    type("m");
    EXPECT_EQ(table_ids(), (std::vector<std::string>{"1", "4", "0"}));  // "am@", "München", "jm@"
    type("ü");
    EXPECT_EQ(table_ids(), (std::vector<std::string>{"1", "4", "0"}));
    type("l");
    EXPECT_EQ(table_ids(), (std::vector<std::string>{"1", "0"}));
    key(entry, "BackSpace");
    EXPECT_EQ(table_ids(), (std::vector<std::string>{"1", "4", "0"}));
    clear_by_escape();
    EXPECT_EQ(search_text(), "");
    EXPECT_EQ(table_ids(), (std::vector<std::string>{"1", "4", "0", "2", "3"}));
}

// The search is applied on top of the filter and the order, and stays
// applied through every refresh.
TEST_F(SearchTest, TheSearchCombinesWithTheFilterAndTheOrder) {
    start();
    type("e");
    const std::vector<std::string> all_with_e = {"1", "4", "0", "2", "3"};
    EXPECT_EQ(table_ids(), all_with_e);
    click_button(".top.filter");  // file order, only the active ones
    EXPECT_EQ(table_ids(), (std::vector<std::string>{"0", "2", "3", "4"}));
    type("i");  // "ei": "Bäckerei", "Weingut"
    EXPECT_EQ(table_ids(), (std::vector<std::string>{"0", "3"}));
    click_button(".top.filter");  // and "Leipzig"
    EXPECT_EQ(table_ids(), (std::vector<std::string>{"0", "1", "3"}));
    // Sorting by name, descending (the name column counts as sorted).
    const auto [x, y] = heading_point(2);
    click(Application::table_path, x, y);
    EXPECT_EQ(table_ids(), (std::vector<std::string>{"3", "0", "1"}));
    type("n");  // "ein"
    EXPECT_EQ(table_ids(), (std::vector<std::string>{"3"}));
    clear_by_escape();
    EXPECT_EQ(table_ids(), (std::vector<std::string>{"4", "3", "0", "1", "2"}));
    // Closing a dialog reloads the table, the search still applied.
    type("dresden");
    click_button(".top.insert");
    EXPECT_EQ(table_ids(), (std::vector<std::string>{"0"}));
}

TEST_F(SearchTest, TheSearchDoesNotReadTheFile) {
    start();
    write_addresses(address_file_of({record_json(0, "x", "Neu", "Müller")}));
    type("müller");
    EXPECT_EQ(table_ids(), (std::vector<std::string>{"1", "0"}));
    EXPECT_EQ(table_rows()[1][3], "Jürgen Müller");
}

// A row that the search hides leaves the selection for good: it does not come
// back selected when the search is cleared (a command would then act on it).
TEST_F(SearchTest, RowsTheSearchHidesLeaveTheSelection) {
    struct Case {
        std::vector<std::string> clicked;
        std::vector<std::string> selected;  // while "ast" shows only row 2, and after Escape
    };
    const std::vector<Case> cases = {
        {{"0", "2", "3"}, {"2"}},
        {{"0", "3"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.clicked));
        start();
        for (std::size_t i = 0; i < c.clicked.size(); ++i) click_row(c.clicked[i], i == 0 ? "" : "Control");
        ASSERT_EQ(selected_ids().size(), c.clicked.size());
        type("ast");  // "Kastanienallee" only
        EXPECT_EQ(table_ids(), (std::vector<std::string>{"2"}));
        EXPECT_EQ(selected_ids(), c.selected);
        clear_by_escape();
        EXPECT_EQ(table_ids().size(), 5u);
        EXPECT_EQ(selected_ids(), c.selected);
        restart();
    }
}

TEST_F(SearchTest, CtrlFPutsTheCursorIntoTheFieldFromAnywhereInTheMainWindow) {
    start();
    type("abc");
    for (const char* from : {Application::table_path, ".top.insert", ".top.filter"}) {
        SCOPED_TRACE(from);
        key(from, "Escape");
        EXPECT_EQ(search_text(), "abc");  // Escape elsewhere leaves the field alone
        give_focus(from);
        tcl().call("event", "generate", from, "<Control-KeyPress-f>");
        settle();
        EXPECT_EQ(eval("focus"), entry);
        // Its text selected: what is typed next replaces it.
        EXPECT_EQ(eval(entry, "selection", "present"), "1");
    }
    type("x");
    EXPECT_EQ(search_text(), "x");
}

// The status bar counts every address, and the export takes every active
// one, whatever the search shows.
TEST_F(SearchTest, TheCountsAndTheExportIgnoreTheSearch) {
    write_config(data_dir.path(), export_dir.path(), {"A", "B", "C", "D"});
    start();
    const std::string status = status_text();
    EXPECT_EQ(status, "Adressen: 5 | Aktive Adressen: 4 | Total Kaffee: 20");
    type("müller");
    EXPECT_EQ(table_ids().size(), 2u);
    EXPECT_EQ(status_text(), status);
    click_button(".top.export");
    const std::string labels = read_text_file(label_file());
    // 2 + 1 + 12 + 5 labels of the four active addresses, two rows each.
    std::size_t rows = 0;
    for (std::size_t at = labels.find("\r\n"); at != std::string::npos; at = labels.find("\r\n", at + 2)) ++rows;
    EXPECT_EQ(rows, 2u * 20u);
    EXPECT_NE(labels.find("Weingut"), std::string::npos);
}

}  // namespace

/*
 * Checks the catalog of label sheets, from the fixed list of built-in sheets through glabels
 * template files to the lookup by name and the text shown for a sheet. Cases that need particular
 * templates write them as XML into temporary directories, read them through SheetCatalog or
 * load_glabels_templates, and compare names, cells and descriptions with tables in the test. The
 * built-in names and their order reappear in several of those tables, so a change to the built-in
 * list reaches more than one case. The last two cases read the template collection installed on
 * the machine and are skipped where it is absent.
 */
#include "print/sheet_catalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "test_files.h"

namespace {

// One file stands for the whole collection: without paper-sizes.xml in the template directory the
// InstalledTemplates cases are skipped, not failed.
bool have_glabels_data() {
    return std::filesystem::exists(std::string(glabels_template_directory) + "/paper-sizes.xml");
}

// Sheet i is compared with row i of the table, so the rows must keep the order in which
// built_in_sheets() returns the sheets. A new built-in sheet needs its row at the same position.
TEST(BuiltInSheets, HaveTheSizesTheirMakersGive) {
    struct Expected {
        const char* name;
        int columns, rows;
        // In millimetres; mm() converts them to the unit of LabelSheet before they are compared.
        double width_mm, height_mm, page_width_mm, page_height_mm;
    };
    const Expected expected[] = {
        {"Zweckform 3475", 3, 8, 70, 36, 210, 297},     {"Zweckform 3422", 3, 8, 70, 35, 210, 297},
        {"Igepa EA-700x423", 3, 7, 70, 42.3, 210, 297}, {"Igepa EA-1050x370", 2, 8, 105, 37, 210, 297},
        {"Rayfilm 0810", 2, 7, 99.1, 38.1, 210, 297},   {"Brother DK-11209", 1, 1, 62, 29, 62, 29},
        {"Dymo 99012", 1, 1, 89, 36, 89, 36},
    };
    const auto& sheets = built_in_sheets();
    // Fatal, because the loop indexes the table by the position in sheets and would run past its
    // end if there were more sheets than rows.
    ASSERT_EQ(sheets.size(), std::size(expected));
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const LabelSheet& sheet = sheets[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(sheet.name);
        EXPECT_EQ(sheet.name, e.name);
        EXPECT_TRUE(sheet.built_in);
        EXPECT_NEAR(sheet.label_width, mm(e.width_mm), 1e-6);
        EXPECT_NEAR(sheet.label_height, mm(e.height_mm), 1e-6);
        EXPECT_NEAR(sheet.page_width, mm(e.page_width_mm), 1e-6);
        EXPECT_NEAR(sheet.page_height, mm(e.page_height_mm), 1e-6);
        // Must hold before the cells are walked, since c % e.columns takes them as full rows.
        // Zweckform 3475 has 3 x 8 = 24 cells, so 0, 3, 6 and so on up to 21 begin a row.
        ASSERT_EQ(sheet.cells.size(), static_cast<std::size_t>(e.columns * e.rows));
        for (std::size_t c = 0; c < sheet.cells.size(); ++c) {
            const LabelCell& cell = sheet.cells[c];
            // Row by row, left to right, every label on the page, none overlapping.
            if (c % e.columns != 0) {
                // A neighbour in the same row has the same y and starts at or beyond the right
                // edge of the cell before it. The 1e-6 lets labels touch despite rounding, as
                // three of 70 mm must on a page of 210 mm.
                EXPECT_NEAR(cell.y, sheet.cells[c - 1].y, 1e-6);
                EXPECT_GE(cell.x, sheet.cells[c - 1].x + sheet.label_width - 1e-6);
            } else if (c > 0) {
                // The first cell of a row is compared with the last of the row above. One
                // comparison per row is enough, because the branch above ties the other cells of
                // both rows to the same y.
                EXPECT_GE(cell.y, sheet.cells[c - 1].y + sheet.label_height - 1e-6);
            }
            EXPECT_GE(cell.x, -1e-6);
            EXPECT_GE(cell.y, -1e-6);
            // A cell holds only a position, so the label's size is added to reach its far edges.
            // For Brother DK-11209 label and page are both 62 x 29 mm, which leaves the single
            // cell no place but 0, 0.
            EXPECT_LE(cell.x + sheet.label_width, sheet.page_width + 1e-6);
            EXPECT_LE(cell.y + sheet.label_height, sheet.page_height + 1e-6);
        }
    }
}

// The file lists its templates in another order than the one expected, with one brand in lower
// case and one template named like a built-in sheet. No paper-sizes.xml is written, so size A4 has
// to be resolved without it.
TEST(SheetCatalog, OffersBuiltInsFirstThenTemplatesSortedAndUnique) {
    TempDir dir;
    write_text_file(dir.file("t-templates.xml"), R"(<Glabels-templates>
  <Template brand="avery" part="22805" size="A4"><Label-rectangle width="10mm" height="10mm"><Layout nx="1" ny="1" x0="0" y0="0" dx="0" dy="0"/></Label-rectangle></Template>
  <Template brand="Avery" part="5160" size="A4"><Label-rectangle width="10mm" height="10mm"><Layout nx="1" ny="1" x0="0" y0="0" dx="0" dy="0"/></Label-rectangle></Template>
  <Template brand="Zweckform" part="3475" size="A4"><Label-rectangle width="10mm" height="10mm"><Layout nx="1" ny="1" x0="0" y0="0" dx="0" dy="0"/></Label-rectangle></Template>
  <Template brand="Avery" part="L7163" size="A4"><Label-rectangle width="10mm" height="10mm"><Layout nx="1" ny="1" x0="0" y0="0" dx="0" dy="0"/></Label-rectangle></Template>
  <Template brand="Agipa" part="119" size="A4"><Label-rectangle width="10mm" height="10mm"><Layout nx="1" ny="1" x0="0" y0="0" dx="0" dy="0"/></Label-rectangle></Template>
</Glabels-templates>)");
    const SheetCatalog catalog(dir.path());
    std::vector<std::string> names;
    for (const LabelSheet& sheet : catalog.sheets()) names.push_back(sheet.name);
    // The seven built-in sheets keep their own order; only the templates after them are sorted.
    // 5160 comes before 22805 by value, where a comparison of characters would put the 2 first,
    // and L7163 follows because digits rank before letters.
    const std::vector<std::string> expected = {
        "Zweckform 3475", "Zweckform 3422", "Igepa EA-700x423", "Igepa EA-1050x370", "Rayfilm 0810", "Brother DK-11209",
        "Dymo 99012",     "Agipa 119",      "Avery 5160",       "avery 22805",       "Avery L7163"};
    EXPECT_EQ(names, expected);
    // The template of a built-in's name is not offered a second time.
    EXPECT_TRUE(catalog.find("Zweckform 3475")->built_in);
    // Addresses are compared, not contents: the default has to be the very element that find()
    // returns, not a copy of it.
    EXPECT_EQ(&catalog.default_sheet(), catalog.find("Zweckform 3475"));
}

// The directory "keine" is not created, so the catalog must come up with the built-in sheets alone
// instead of failing. find() wants the whole name in its exact case; search() is the tolerant way.
TEST(SheetCatalog, FindsByExactNameAndSearchesBrandArticleAndSizeInAnyOrder) {
    TempDir empty;
    const SheetCatalog catalog(empty.file("keine"));
    ASSERT_EQ(catalog.sheets().size(), built_in_sheets().size());
    EXPECT_NE(catalog.find("Dymo 99012"), nullptr);
    EXPECT_EQ(catalog.find("dymo 99012"), nullptr);
    EXPECT_EQ(catalog.find("Dymo"), nullptr);

    struct Case {
        const char* typed;
        std::vector<std::string> found;
    };
    // The typed text is split at blanks and each word must match, which is why "3475 3422" finds
    // nothing. Words may match the description as well as the name: "rolle" and "2 x 8" occur only
    // there. Case, blanks around the x, the sign × and comma or point in a number make no
    // difference. "70x" leaves the height open and so finds three sheets.
    const Case cases[] = {
        {"3475", {"Zweckform 3475"}},
        {"zweckform 3475", {"Zweckform 3475"}},
        {"3475 ZWECKFORM", {"Zweckform 3475"}},
        {"  zweck  3475 ", {"Zweckform 3475"}},
        {"70x36", {"Zweckform 3475"}},
        {"70 x 36", {"Zweckform 3475"}},
        {"70 X 36", {"Zweckform 3475"}},
        {"70×36", {"Zweckform 3475"}},
        {"42,3", {"Igepa EA-700x423"}},
        {"70x42.3", {"Igepa EA-700x423"}},
        {"70x", {"Zweckform 3475", "Zweckform 3422", "Igepa EA-700x423"}},
        {"IGEPA", {"Igepa EA-700x423", "Igepa EA-1050x370"}},
        {"rolle", {"Brother DK-11209", "Dymo 99012"}},
        {"dk-112", {"Brother DK-11209"}},
        {"2 x 8", {"Igepa EA-1050x370"}},
        {"Avery", {}},
        {"3475 3422", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> found;
        // Names are collected as search() returns them, so the comparison also fixes the order of
        // the hits, which is that of the catalog.
        for (const LabelSheet* sheet : catalog.search(c.typed)) found.push_back(sheet->name);
        EXPECT_EQ(found, c.found) << c.typed;
    }
    // A text without any word rules nothing out, so the whole catalog comes back.
    EXPECT_EQ(catalog.search("").size(), catalog.sheets().size());
    EXPECT_EQ(catalog.search("   ").size(), catalog.sheets().size());
}

// look_up() must end with one sheet or a message. It accepts a name in any case or a search text
// with a single hit, such as "3422"; several hits or none are refused.
TEST(SheetCatalog, LooksUpAForCommandLineNameOrSaysWhatWasMeant) {
    TempDir empty;
    const SheetCatalog catalog(empty.file("keine"));
    struct Case {
        std::string typed;
        std::string sheet;  // "" when refused
        // Left empty where the wording is not compared. A refused text must still yield some
        // message, which the loop checks separately.
        std::string error;
    };
    // The two full messages show both ways to be refused. "zweckform" fits two sheets, so both are
    // named and more detail is asked for. "Zweckform 3457" fits none, so similar names are
    // offered, the one with two digits swapped first.
    const std::vector<Case> cases = {
        {"Zweckform 3475", "Zweckform 3475", ""},
        {"zweckform 3422", "Zweckform 3422", ""},
        {"3422", "Zweckform 3422", ""},
        {"70 x 42,3", "Igepa EA-700x423", ""},
        {"zweckform", "",
         "Zu \"zweckform\" passen 2 Etikettenbögen: \"Zweckform 3475\", \"Zweckform 3422\". Bitte genauer angeben."},
        {"Zweckform 3457", "",
         "Den Etikettenbogen \"Zweckform 3457\" gibt es nicht. Am ähnlichsten: \"Zweckform 3475\", \"Zweckform "
         "3422\", \"Rayfilm 0810\"."},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        const SheetCatalog::Lookup found = catalog.look_up(c.typed);
        // The null check turns a refusal into "", the same value the table uses for it.
        EXPECT_EQ(found.sheet ? found.sheet->name : "", c.sheet) << c.typed;
        if (!c.error.empty()) {
            EXPECT_EQ(found.error, c.error) << c.typed;
        }
        if (c.sheet.empty()) {
            EXPECT_FALSE(found.error.empty()) << c.typed;
        }
    }
    // A huge text is neither compared whole nor repeated whole.
    const SheetCatalog::Lookup huge = catalog.look_up(std::string(300000, 'q'));
    EXPECT_EQ(huge.sheet, nullptr);
    // The limit leaves room for the message and its suggestions, yet is far below the 300000
    // characters typed.
    EXPECT_LT(huge.error.size(), 1000u);
}

// The fixture varies one thing per template: units, category, number of layouts, page size and the
// roll. The expected texts show how each enters the description.
TEST(SheetDescription, IsBuiltFromTheMeasuresAndTheCategory) {
    TempDir dir;
    write_text_file(dir.file("paper-sizes.xml"), R"(<Glabels-paper-sizes>
  <Paper-size id="A4" width="210mm" height="297mm"/><Paper-size id="A5" width="148mm" height="210mm"/>
  <Paper-size id="US-Letter" width="8.5in" height="11in"/></Glabels-paper-sizes>)");
    // Numbers without a unit are points, 72 to the inch: 198.570 / 72 x 25.4 is 70.05 and 102.121
    // gives 36.03, which the description shows as 70 x 36 mm.
    write_text_file(dir.file("d-templates.xml"), R"(<Glabels-templates>
  <Template brand="Probe" part="Post" size="A4"><Meta category="label"/><Meta category="mail"/>
    <Label-rectangle width="198.570" height="102.121"><Layout nx="3" ny="8" x0="0" y0="12.566" dx="198.570" dy="102.121"/></Label-rectangle></Template>
  <Template brand="Probe" part="Karte" size="A5"><Meta category="business-card"/><Meta category="card"/>
    <Label-rectangle width="85mm" height="54mm"><Layout nx="1" ny="3" x0="10mm" y0="10mm" dx="0" dy="60mm"/></Label-rectangle></Template>
  <Template brand="Probe" part="Letter" size="US-Letter">
    <Label-rectangle width="1in" height="0.5in"><Layout nx="2" ny="1" x0="0" y0="0" dx="2in" dy="0"/><Layout nx="1" ny="1" x0="0" y0="2in" dx="0" dy="0"/></Label-rectangle></Template>
  <Template brand="Probe" part="Frei" size="Other" width="100mm" height="150mm">
    <Label-rectangle width="42.34mm" height="20mm"><Layout nx="2" ny="1" x0="0" y0="0" dx="50mm" dy="0"/></Label-rectangle></Template>
  <Template brand="Probe" part="Rolle" size="Other" width="29mm" height="90mm"><Meta category="mail"/>
    <Label-rectangle width="29mm" height="90mm"><Layout nx="1" ny="1" x0="0" y0="0" dx="0" dy="0"/></Label-rectangle></Template>
</Glabels-templates>)");
    // Keyed by name, so the order in which the templates are loaded plays no part here.
    std::map<std::string, std::string> described;
    for (const LabelSheet& sheet : load_glabels_templates(dir.path())) described[sheet.name] = sheet.description;
    // "mail" wins over the plain "label" that stands before it. Two layouts of 2 and 1 labels form
    // no single grid, so their sum of 3 is given instead of columns and rows. 42.34 is rounded to
    // one decimal and written with a comma. A page the size of its only label counts as a roll,
    // and its longer side comes first: 29 x 90 becomes 90 x 29.
    const std::map<std::string, std::string> expected = {
        {"Probe Post", "Adress-Etiketten 70 x 36 mm, 3 x 8 auf A4"},
        {"Probe Karte", "Visitenkarten 85 x 54 mm, 1 x 3 auf A5"},
        {"Probe Letter", "Etiketten 25,4 x 12,7 mm, 3 Stück auf Letter"},
        {"Probe Frei", "Etiketten 42,3 x 20 mm, 2 x 1 auf 100 x 150 mm"},
        {"Probe Rolle", "Adress-Etiketten 90 x 29 mm, Rolle"},
    };
    EXPECT_EQ(described, expected);
    EXPECT_EQ(sheet_list_line(built_in_sheets().front()), "Zweckform 3475 – Adress-Etiketten 70 x 36 mm, 3 x 8 auf A4");
}

// Three directories take part: one in the place of the installed collection and two of the user's.
// Both sides define "Mein Bogen", with different cells, so the cell count tells whose sheet was
// taken.
TEST(SheetCatalog, ListsTheUsersTemplatesAfterTheBuiltInOnesAndNotesBrokenFiles) {
    TempDir system, hand_made, editor;
    write_text_file(system.file("s-templates.xml"), R"(<Glabels-templates>
  <Template brand="Avery" part="1" size="A4"><Label-rectangle width="10mm" height="10mm"><Layout nx="1" ny="1" x0="0" y0="0" dx="0" dy="0"/></Label-rectangle></Template>
  <Template brand="Mein" part="Bogen" size="A4"><Label-rectangle width="20mm" height="20mm"><Layout nx="1" ny="1" x0="0" y0="0" dx="0" dy="0"/></Label-rectangle></Template>
</Glabels-templates>)");
    write_text_file(hand_made.file("Mein Bogen.template"), R"(<?xml version="1.0"?>
<Glabels-templates><Template brand="Mein" part="Bogen" size="A4" description="von Hand">
  <Label-rectangle width="30mm" height="30mm"><Layout nx="2" ny="2" x0="5mm" y0="5mm" dx="40mm" dy="40mm"/></Label-rectangle>
</Template></Glabels-templates>)");
    // Ends inside a tag, so the XML cannot be parsed. The file must cost a note and nothing else;
    // the templates beside it still load.
    write_text_file(hand_made.file("kaputt.template"), "<Glabels-templates><Template brand=");
    write_text_file(hand_made.file("rund.template"), R"(<Glabels-templates><Template brand="R" part="1" size="A4">
  <Label-round radius="10mm"><Layout nx="1" ny="1" x0="0" y0="0" dx="0" dy="0"/></Label-round></Template></Glabels-templates>)");
    // Neither a sheet nor a note may come of this file, as its name does not end in .template.
    write_text_file(hand_made.file("notiz.txt"), "keine Vorlage");
    // Here Template is the root element, without the Glabels-templates around it, and must be read
    // all the same. The sheet's name comes from brand and part, "Zeta 9", not from the file name
    // with its underscore.
    write_text_file(editor.file("Zeta_9.template"), R"(<Template brand="Zeta" part="9" size="A4">
  <Label-rectangle width="10mm" height="10mm"><Layout nx="1" ny="1" x0="0" y0="0" dx="0" dy="0"/></Label-rectangle></Template>)");
    std::ostringstream notes;
    // The last directory does not exist. That is no error and adds no line to the notes.
    const SheetCatalog catalog(system.path(), {hand_made.path(), editor.path(), system.file("fehlt")}, &notes);
    std::vector<std::string> names;
    for (const LabelSheet& sheet : catalog.sheets()) {
        if (!sheet.built_in) names.push_back(sheet.name);
    }
    // Sorted as one list, "Avery 1" would come first; it stands last because the user's sheets
    // precede the collection as a group.
    EXPECT_EQ(names, (std::vector<std::string>{"Mein Bogen", "Zeta 9", "Avery 1"}));
    // The user's sheet of a name the collection has too is the user's.
    EXPECT_EQ(catalog.find("Mein Bogen")->cells.size(), 4u);
    const std::string said = notes.str();
    // Only the beginning of the note is compared. The reason after the colon is left open, while
    // the next check spells it out for the file with round labels.
    EXPECT_NE(said.find("Vorlage " + hand_made.file("kaputt.template") + " übersprungen: "), std::string::npos) << said;
    EXPECT_NE(said.find("Vorlage " + hand_made.file("rund.template") +
                        " übersprungen: kein rechteckiger Etikettenbogen darin"),
              std::string::npos)
        << said;
    // One line for each of the two unusable files. A third would mean that notiz.txt, the missing
    // directory or the replaced "Mein Bogen" had been reported too.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
}

// Each pair differs in the point that decides it. In "A 2a" and "A 10" the numbers 2 and 10 settle
// the order before the letter is looked at; "Herma 07" counts as 7 and so precedes 8; a name that
// ends first precedes its longer form.
TEST(NaturalOrder, ComparesDigitRunsByValueAndLettersWithoutCase) {
    const std::vector<std::pair<const char*, const char*>> before = {{"Avery 5160", "Avery 22805"},
                                                                     {"avery 9", "Avery 10"},
                                                                     {"Avery 5160", "Avery L7163"},
                                                                     {"A 2a", "A 10"},
                                                                     {"Herma 4", "Herma 4a"},
                                                                     {"Herma 07", "Herma 8"},
                                                                     {"Agipa", "avery"},
                                                                     {"Dymo 99012", "Dymo 99013"}};
    for (const auto& [a, b] : before) {
        EXPECT_TRUE(natural_less(a, b)) << a << " < " << b;
        // The reverse is checked too, since a function that always said true would pass the first
        // check. Sorting needs a strict order, hence also the false for equal names below.
        EXPECT_FALSE(natural_less(b, a)) << b << " < " << a;
    }
    EXPECT_FALSE(natural_less("Avery 5160", "Avery 5160"));
}

// The templates of the installed template collection.
class InstalledTemplates : public testing::Test {
protected:
    void SetUp() override {
        if (!have_glabels_data()) GTEST_SKIP() << "glabels-data is not installed (scripts/install-deps.sh)";
    }
};

TEST_F(InstalledTemplates, AreAllReadWithUniqueNames) {
    const auto templates = load_glabels_templates();
    // About 1,750 templates, some 1,500 of them rectangular sheets.
    EXPECT_GT(templates.size(), 1400u);
    EXPECT_LT(templates.size(), 1800u);
    std::set<std::string> names;
    for (const LabelSheet& sheet : templates) {
        // insert() reports false in second when the name is already in the set, which makes this
        // the check for duplicates.
        EXPECT_TRUE(names.insert(sheet.name).second) << sheet.name;
        EXPECT_GT(sheet.label_width, 0) << sheet.name;
        EXPECT_GT(sheet.label_height, 0) << sheet.name;
        EXPECT_FALSE(sheet.cells.empty()) << sheet.name;
    }
    for (const char* known : {"Zweckform 3475", "Avery L7163", "Avery 5160", "Herma 4283", "Dymo 99012"}) {
        EXPECT_TRUE(names.count(known)) << known;
    }
    const SheetCatalog catalog;
    // A built-in sheet hides the template of its name, so such templates are subtracted once. With
    // five shared names, seven built-in sheets and N templates make N + 2 sheets.
    EXPECT_EQ(catalog.sheets().size(), built_in_sheets().size() + templates.size() -
                                           std::count_if(built_in_sheets().begin(), built_in_sheets().end(),
                                                         [&](const LabelSheet& s) { return names.count(s.name); }));
    // The built-in sheets in front have an order of their own and are left out of the check for
    // sorting.
    const std::vector<LabelSheet> listed(std::next(catalog.sheets().begin(), built_in_sheets().size()),
                                         catalog.sheets().end());
    for (std::size_t i = 1; i < listed.size(); ++i) {
        // Only a step backwards fails; neighbours that compare as equal may stand in either order.
        EXPECT_FALSE(natural_less(listed[i].name, listed[i - 1].name)) << listed[i].name;
    }
}

// Compares the built-in measures with an independent source. Cells are matched by index, so both
// sides must number them row by row.
TEST_F(InstalledTemplates, AgreeWithTheBuiltInSheetsOfTheSameName) {
    const auto templates = load_glabels_templates();
    // Half a millimetre instead of the 1e-6 used above, because the two sources have to agree as
    // measures, not digit for digit.
    const double tolerance = mm(0.5);
    // Counts the sheets really compared; without it, a change of names in the collection could
    // leave the loop with less and less to check.
    int compared = 0;
    for (const LabelSheet& built_in : built_in_sheets()) {
        const auto found = std::find_if(templates.begin(), templates.end(),
                                        [&](const LabelSheet& t) { return t.name == built_in.name; });
        if (found == templates.end()) {
            // The collection has no 62 x 29 mm roll label under any name,
            // and not the 70 x 35 mm sheet.
            EXPECT_TRUE(built_in.name == "Brother DK-11209" || built_in.name == "Zweckform 3422") << built_in.name;
            continue;
        }
        ++compared;
        SCOPED_TRACE(built_in.name);
        EXPECT_NEAR(found->page_width, built_in.page_width, tolerance);
        EXPECT_NEAR(found->page_height, built_in.page_height, tolerance);
        EXPECT_NEAR(found->label_width, built_in.label_width, tolerance);
        EXPECT_NEAR(found->label_height, built_in.label_height, tolerance);
        // Fatal, as the loop below reads found->cells with indexes taken from the built-in sheet.
        ASSERT_EQ(found->cells.size(), built_in.cells.size());
        for (std::size_t i = 0; i < built_in.cells.size(); ++i) {
            EXPECT_NEAR(found->cells[i].x, built_in.cells[i].x, tolerance) << "cell " << i + 1;
            EXPECT_NEAR(found->cells[i].y, built_in.cells[i].y, tolerance) << "cell " << i + 1;
        }
    }
    // The two sheets named above have no counterpart, which leaves 7 - 2 = 5.
    EXPECT_EQ(compared, static_cast<int>(built_in_sheets().size()) - 2);
}

}  // namespace

/*
 * Checks how gLabels template files become LabelSheet values: lengths in several units, the grid
 * of cells, templates that stand for another one, and entries that are left out. The fixture
 * writes XML files into a temporary directory and load() reads that directory, so a test writes
 * first and loads afterwards. Sizes and positions come out in points, 72 to the inch, whatever
 * unit the file uses. The expected values are therefore given in points or converted with mm().
 */
#include "print/glabels_templates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "test_files.h"

namespace {

// Lengths are compared to a hundredth of a millimetre.
constexpr double close = mm(0.01);

// Gives the first sheet of that name, or null if there is none. The pointer leads into the
// caller's vector and holds only as long as that vector lives unchanged.
const LabelSheet* named(const std::vector<LabelSheet>& sheets, const std::string& name) {
    const auto found = std::find_if(sheets.begin(), sheets.end(), [&](const LabelSheet& s) { return s.name == name; });
    return found == sheets.end() ? nullptr : &*found;
}

TEST(TemplateLength, ReadsEveryUnitAndRefusesOthers) {
    struct Case {
        const char* text;
        std::optional<double> points;
    };
    // A bare number is in points; 25.4mm and 1in are both 72, and 1pc is 12. Blank text reads as 0
    // and not as an error, which the template with x0="" below needs. An unknown unit, a unit
    // without a number and a decimal comma are refused.
    const Case cases[] = {
        {"12", 12},
        {"12pt", 12},
        {"1in", 72},
        {"25.4mm", 72},
        {"2.54cm", 72},
        {"1pc", 12},
        {"", 0},
        {"  ", 0},
        {" 3.5 mm ", mm(3.5)},
        {"+2mm", mm(2)},
        {"-1.5mm", mm(-1.5)},
        {"0.53475in", 0.53475 * 72},
        {"abc", std::nullopt},
        {"5furlong", std::nullopt},
        {"mm", std::nullopt},
        {"1,5mm", std::nullopt},
    };
    for (const Case& c : cases) {
        // No case expects -999, so a parser that reports success without setting the value is
        // caught.
        double points = -999;
        const bool read = parse_template_length(c.text, points);
        EXPECT_EQ(read, c.points.has_value()) << '"' << c.text << '"';
        // The value counts only if the text was read and should have been; for a refused text
        // there is no expected number to dereference.
        if (read && c.points) {
            EXPECT_NEAR(points, *c.points, 1e-9) << c.text;
        }
    }
}

// GoogleTest makes a new fixture object for each test, so each has a directory of its own and
// finds no files of another.
class TemplateFiles : public testing::Test {
protected:
    void write(const std::string& name, const std::string& content) { write_text_file(dir_.file(name), content); }
    std::vector<LabelSheet> load() { return load_glabels_templates(dir_.path()); }
    TempDir dir_;
};

// The templates refer to these sizes by id. Klein is in inches, so its page must come out as 288 x
// 432 points, while A4 is in millimetres.
const char* const paper_sizes = R"(<?xml version="1.0"?>
<Glabels-paper-sizes>
  <Paper-size id="A4" _name="A4" width="210mm" height="297mm"/>
  <Paper-size id="Klein" _name="Klein" width="4in" height="6in"/>
</Glabels-paper-sizes>
)";

TEST_F(TemplateFiles, ReadsGeometryInAnyUnitWithBlankOffsets) {
    write("paper-sizes.xml", paper_sizes);
    // The root element has a namespace here and none in the later tests, and both forms must load.
    // Template A mixes millimetres, inches, points and picas in one label to show that each
    // attribute is converted by its own unit.
    write("test-templates.xml", R"(<?xml version="1.0"?>
<Glabels-templates xmlns="http://glabels.org/xmlns/3.0/">
  <Template brand="Probe" part="A" size="A4" _description="Adressen">
    <Meta category="label"/>
    <Label-rectangle id="0" width="70mm" height="1.5in" round="0">
      <Markup-margin size="5pt"/>
      <Layout nx="3" ny="2" x0="" y0="1cm" dx="198.425" dy="4pc"/>
    </Label-rectangle>
  </Template>
  <Template brand="Probe" part="B" size="Klein">
    <Label-rectangle id="0" width="1in" height="1in">
      <Layout nx="1" ny="1" x0="0.5in" y0="0.5in" dx="0" dy="0"/>
    </Label-rectangle>
  </Template>
</Glabels-templates>
)");
    const auto sheets = load();
    ASSERT_EQ(sheets.size(), 2u);
    const LabelSheet& a = sheets[0];
    EXPECT_EQ(a.name, "Probe A");
    // The description is built from the geometry and not from the file's "Adressen": 1.5 in is
    // 38.1 mm, written with a decimal comma, while 70 has no decimals.
    EXPECT_EQ(a.description, "Etiketten 70 x 38,1 mm, 3 x 2 auf A4");
    EXPECT_FALSE(a.built_in);
    EXPECT_NEAR(a.page_width, mm(210), close);
    EXPECT_NEAR(a.page_height, mm(297), close);
    EXPECT_NEAR(a.label_width, mm(70), close);
    EXPECT_NEAR(a.label_height, 1.5 * 72, close);
    EXPECT_NEAR(a.margin, 5, close);
    ASSERT_EQ(a.cells.size(), 6u);
    // Filled by rows: x0 blank is 0, dx in points, dy in picas.
    const double xs[] = {0, 198.425, 2 * 198.425};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_NEAR(a.cells[i].x, xs[i % 3], close) << i;
        const std::size_t row = i / 3;
        // For i = 4, the row is 1 and the column 1: x is 198.425 and y is 10 mm + 4 picas, about
        // 28.35 + 48 = 76.35 points.
        EXPECT_NEAR(a.cells[i].y, mm(10) + static_cast<double>(row) * 48.0, close) << i;
    }
    const LabelSheet& b = sheets[1];
    EXPECT_NEAR(b.page_width, 4 * 72, close);
    EXPECT_NEAR(b.page_height, 6 * 72, close);
    ASSERT_EQ(b.cells.size(), 1u);
    EXPECT_NEAR(b.cells[0].x, 36, close);
}

TEST_F(TemplateFiles, ResolvesEquivalentsAndSkipsWhatIsNoRectangleSheet) {
    write("paper-sizes.xml", paper_sizes);
    // Only L100 and 100 may survive. L100 names a template that comes later in the file, so the
    // target need not be read first. X1 names one that does not exist, X2 one that is itself an
    // equivalent, and RundGleich a round one. The others fail by themselves: a round or CD label,
    // an unreadable x0 or nx, no layout, an unknown paper size, and in Ueberstand two labels of
    // 110 mm, 220 mm on a page of 210 mm.
    write("a-templates.xml", R"(<?xml version="1.0"?>
<Glabels-templates>
  <Template brand="Probe" part="L100" equiv="100"/>
  <Template brand="Probe" part="100" size="A4" _description="Original">
    <Label-rectangle id="0" width="100mm" height="50mm">
      <Layout nx="2" ny="5" x0="5mm" y0="10mm" dx="100mm" dy="55mm"/>
    </Label-rectangle>
  </Template>
  <Template brand="Probe" part="X1" equiv="fehlt"/>
  <Template brand="Probe" part="X2" equiv="L100"/>
  <Template brand="Probe" part="Rund" size="A4">
    <Label-round id="0" radius="20mm"><Layout nx="2" ny="2" x0="0" y0="0" dx="50mm" dy="50mm"/></Label-round>
  </Template>
  <Template brand="Probe" part="RundGleich" equiv="Rund"/>
  <Template brand="Probe" part="CD" size="A4">
    <Label-cd id="0" radius="58mm" hole="20mm"><Layout nx="1" ny="2" x0="0" y0="0" dx="0" dy="140mm"/></Label-cd>
  </Template>
  <Template brand="Probe" part="Kaputt" size="A4">
    <Label-rectangle id="0" width="10mm" height="10mm"><Layout nx="1" ny="1" x0="abc" y0="0" dx="0" dy="0"/></Label-rectangle>
  </Template>
  <Template brand="Probe" part="Zaehler" size="A4">
    <Label-rectangle id="0" width="10mm" height="10mm"><Layout nx="zwei" ny="1" x0="0" y0="0" dx="0" dy="0"/></Label-rectangle>
  </Template>
  <Template brand="Probe" part="OhneLayout" size="A4">
    <Label-rectangle id="0" width="10mm" height="10mm"/>
  </Template>
  <Template brand="Probe" part="Papier" size="Unbekannt">
    <Label-rectangle id="0" width="10mm" height="10mm"><Layout nx="1" ny="1" x0="0" y0="0" dx="0" dy="0"/></Label-rectangle>
  </Template>
  <Template brand="Probe" part="Ueberstand" size="A4">
    <Label-rectangle id="0" width="110mm" height="10mm"><Layout nx="2" ny="1" x0="0" y0="0" dx="110mm" dy="0"/></Label-rectangle>
  </Template>
</Glabels-templates>
)");
    // A second file repeats a name: the first one read stays.
    write("b-templates.xml", R"(<?xml version="1.0"?>
<Glabels-templates>
  <Template brand="Probe" part="100" size="A4" _description="Doppelt">
    <Label-rectangle id="0" width="10mm" height="10mm"><Layout nx="1" ny="1" x0="0" y0="0" dx="0" dy="0"/></Label-rectangle>
  </Template>
</Glabels-templates>
)");
    // Breaks off inside a tag. Such a file gives no sheet, and it must not cost the sheets of the
    // other files.
    write("c-templates.xml", "<Glabels-templates><Template brand=\"Probe\" part=\"Abgebrochen\"");
    // The template itself would load, but the file name does not end in "-templates.xml" like the
    // others, so it must not be read.
    write("notes.xml", R"(<Glabels-templates><Template brand="Probe" part="Fremd" size="A4">
      <Label-rectangle id="0" width="10mm" height="10mm"><Layout nx="1" ny="1" x0="0" y0="0" dx="0" dy="0"/></Label-rectangle>
    </Template></Glabels-templates>)");

    const auto sheets = load();
    std::vector<std::string> names;
    for (const LabelSheet& sheet : sheets) names.push_back(sheet.name);
    // The order is that of the file, with the equivalent at its own place and not behind its
    // original.
    EXPECT_EQ(names, (std::vector<std::string>{"Probe L100", "Probe 100"}));

    const LabelSheet* original = named(sheets, "Probe 100");
    const LabelSheet* equivalent = named(sheets, "Probe L100");
    ASSERT_TRUE(original && equivalent);
    // The template of the same name in b-templates.xml would give 10 x 10 mm, so this also shows
    // that the first one stayed.
    EXPECT_EQ(original->description, "Etiketten 100 x 50 mm, 2 x 5 auf A4");
    EXPECT_EQ(equivalent->description, original->description);
    EXPECT_NEAR(equivalent->label_width, mm(100), close);
    ASSERT_EQ(equivalent->cells.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_NEAR(equivalent->cells[i].x, original->cells[i].x, close);
        const std::size_t row = i / 2;
        // Two cells to a row: i = 7 is in row 3, at 10 + 3 x 55 = 175 mm.
        EXPECT_NEAR(equivalent->cells[i].y, mm(10) + static_cast<double>(row) * mm(55), close);
    }
}

TEST_F(TemplateFiles, PutsCellsOfSeveralLayoutsIntoRowOrder) {
    write("paper-sizes.xml", paper_sizes);
    // The right-hand column comes first in the file and lies 0.2 mm higher than the left one.
    // Sorting by y alone would put the right cell first in each row; cells this close in height
    // must count as one row and go from left to right.
    write("x-templates.xml", R"(<Glabels-templates>
  <Template brand="Probe" part="Zwei" size="A4">
    <Label-rectangle id="0" width="50mm" height="20mm">
      <Layout nx="1" ny="3" x0="110mm" y0="10mm" dx="0" dy="30mm"/>
      <Layout nx="1" ny="3" x0="10mm" y0="10.2mm" dx="0" dy="30mm"/>
    </Label-rectangle>
  </Template>
</Glabels-templates>)");
    const auto sheets = load();
    ASSERT_EQ(sheets.size(), 1u);
    const auto& cells = sheets[0].cells;
    ASSERT_EQ(cells.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_NEAR(cells[i].x, i % 2 == 0 ? mm(10) : mm(110), close) << i;
        const std::size_t row = i / 2;
        // Even cells are in the left column: i = 2 is row 1 at 10 + 30 + 0.2 = 40.2 mm, and its
        // right neighbour i = 3 is at 40 mm.
        EXPECT_NEAR(cells[i].y, mm(10) + static_cast<double>(row) * mm(30) + (i % 2 == 0 ? mm(0.2) : 0), close) << i;
    }
}

TEST_F(TemplateFiles, SetsARollLabelLandscape) {
    // The size "Other" brings its width and height in the template itself, so no paper-sizes.xml
    // is written here. Page and label are both upright, 36 x 89 mm, and must both be turned to 89
    // x 36 mm, or the label would no longer match its page.
    write("y-templates.xml", R"(<Glabels-templates>
  <Template brand="Rolle" part="Hoch" size="Other" width="36mm" height="89mm">
    <Label-rectangle id="0" width="36mm" height="89mm">
      <Markup-margin size="2mm"/>
      <Layout nx="1" ny="1" x0="0" y0="0" dx="0" dy="0"/>
    </Label-rectangle>
  </Template>
</Glabels-templates>)");
    const auto sheets = load();
    ASSERT_EQ(sheets.size(), 1u);
    const LabelSheet& roll = sheets[0];
    EXPECT_NEAR(roll.page_width, mm(89), close);
    EXPECT_NEAR(roll.page_height, mm(36), close);
    EXPECT_NEAR(roll.label_width, mm(89), close);
    EXPECT_NEAR(roll.label_height, mm(36), close);
    EXPECT_NEAR(roll.margin, mm(2), close);
}

// A missing directory counts as one without templates: the result is empty and nothing is thrown.
TEST_F(TemplateFiles, MissingDirectoryGivesNone) { EXPECT_TRUE(load_glabels_templates(dir_.file("fehlt")).empty()); }

}  // namespace

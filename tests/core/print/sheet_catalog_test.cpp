#include "print/sheet_catalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "test_files.h"

namespace {

bool have_glabels_data() {
    return std::filesystem::exists(std::string(glabels_template_directory) + "/paper-sizes.xml");
}

TEST(BuiltInSheets, HaveTheSizesTheirMakersGive) {
    struct Expected {
        const char* name;
        int columns, rows;
        double width_mm, height_mm, page_width_mm, page_height_mm;
    };
    const Expected expected[] = {
        {"Zweckform 3475", 3, 8, 70, 36, 210, 297},     {"Igepa EA-700x423", 3, 7, 70, 42.3, 210, 297},
        {"Igepa EA-1050x370", 2, 8, 105, 37, 210, 297}, {"Rayfilm 0810", 2, 7, 99.1, 38.1, 210, 297},
        {"Brother DK-11209", 1, 1, 62, 29, 62, 29},     {"Dymo 99012", 1, 1, 89, 36, 89, 36},
    };
    const auto& sheets = built_in_sheets();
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
        ASSERT_EQ(sheet.cells.size(), static_cast<std::size_t>(e.columns * e.rows));
        for (std::size_t c = 0; c < sheet.cells.size(); ++c) {
            const LabelCell& cell = sheet.cells[c];
            // Row by row, left to right, every label on the page, none overlapping.
            if (c % e.columns != 0) {
                EXPECT_NEAR(cell.y, sheet.cells[c - 1].y, 1e-6);
                EXPECT_GE(cell.x, sheet.cells[c - 1].x + sheet.label_width - 1e-6);
            } else if (c > 0) {
                EXPECT_GE(cell.y, sheet.cells[c - 1].y + sheet.label_height - 1e-6);
            }
            EXPECT_GE(cell.x, -1e-6);
            EXPECT_GE(cell.y, -1e-6);
            EXPECT_LE(cell.x + sheet.label_width, sheet.page_width + 1e-6);
            EXPECT_LE(cell.y + sheet.label_height, sheet.page_height + 1e-6);
        }
    }
}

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
    const std::vector<std::string> expected = {
        "Zweckform 3475", "Igepa EA-700x423", "Igepa EA-1050x370", "Rayfilm 0810", "Brother DK-11209",
        "Dymo 99012",     "Agipa 119",        "Avery 5160",        "avery 22805",  "Avery L7163"};
    EXPECT_EQ(names, expected);
    // The template of a built-in's name is not offered a second time.
    EXPECT_TRUE(catalog.find("Zweckform 3475")->built_in);
    EXPECT_EQ(&catalog.default_sheet(), catalog.find("Zweckform 3475"));
}

TEST(SheetCatalog, FindsByExactNameAndSearchesByAnyPart) {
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
    const Case cases[] = {
        {"3475", {"Zweckform 3475"}},
        {"zweck", {"Zweckform 3475"}},
        {"IGEPA", {"Igepa EA-700x423", "Igepa EA-1050x370"}},
        {"0X", {"Igepa EA-700x423", "Igepa EA-1050x370"}},
        {"x3", {"Igepa EA-1050x370"}},
        {"dk-112", {"Brother DK-11209"}},
        {"Avery", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> found;
        for (const LabelSheet* sheet : catalog.search(c.typed)) found.push_back(sheet->name);
        EXPECT_EQ(found, c.found) << c.typed;
    }
    EXPECT_EQ(catalog.search("").size(), catalog.sheets().size());
}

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
        EXPECT_TRUE(names.insert(sheet.name).second) << sheet.name;
        EXPECT_GT(sheet.label_width, 0) << sheet.name;
        EXPECT_GT(sheet.label_height, 0) << sheet.name;
        EXPECT_FALSE(sheet.cells.empty()) << sheet.name;
    }
    for (const char* known : {"Zweckform 3475", "Avery L7163", "Avery 5160", "Herma 4283", "Dymo 99012"}) {
        EXPECT_TRUE(names.count(known)) << known;
    }
    const SheetCatalog catalog;
    EXPECT_EQ(catalog.sheets().size(), built_in_sheets().size() + templates.size() -
                                           std::count_if(built_in_sheets().begin(), built_in_sheets().end(),
                                                         [&](const LabelSheet& s) { return names.count(s.name); }));
    for (std::size_t i = built_in_sheets().size() + 1; i < catalog.sheets().size(); ++i) {
        EXPECT_FALSE(natural_less(catalog.sheets()[i].name, catalog.sheets()[i - 1].name)) << catalog.sheets()[i].name;
    }
}

TEST_F(InstalledTemplates, AgreeWithTheBuiltInSheetsOfTheSameName) {
    const auto templates = load_glabels_templates();
    const double tolerance = mm(0.5);
    int compared = 0;
    for (const LabelSheet& built_in : built_in_sheets()) {
        const auto found = std::find_if(templates.begin(), templates.end(),
                                        [&](const LabelSheet& t) { return t.name == built_in.name; });
        if (found == templates.end()) {
            // The collection has no 62 x 29 mm roll label under any name.
            EXPECT_EQ(built_in.name, "Brother DK-11209");
            continue;
        }
        ++compared;
        SCOPED_TRACE(built_in.name);
        EXPECT_NEAR(found->page_width, built_in.page_width, tolerance);
        EXPECT_NEAR(found->page_height, built_in.page_height, tolerance);
        EXPECT_NEAR(found->label_width, built_in.label_width, tolerance);
        EXPECT_NEAR(found->label_height, built_in.label_height, tolerance);
        ASSERT_EQ(found->cells.size(), built_in.cells.size());
        for (std::size_t i = 0; i < built_in.cells.size(); ++i) {
            EXPECT_NEAR(found->cells[i].x, built_in.cells[i].x, tolerance) << "cell " << i + 1;
            EXPECT_NEAR(found->cells[i].y, built_in.cells[i].y, tolerance) << "cell " << i + 1;
        }
    }
    EXPECT_EQ(compared, static_cast<int>(built_in_sheets().size()) - 1);
}

}  // namespace

// A sheet of the user's own measures: written as a template file that the
// catalogue's template reader reads back as the same sheet.

#include "print/own_sheet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>

#include "print/print_error.h"
#include "print/sheet_catalog.h"
#include "test_files.h"

namespace {

// Measures go through decimal text in the template and come back converted, so they are compared
// within 1e-6; names and descriptions must match exactly.
void expect_same(const LabelSheet& read, const LabelSheet& made) {
    EXPECT_EQ(read.name, made.name);
    EXPECT_EQ(read.description, made.description);
    EXPECT_EQ(read.category, made.category);
    EXPECT_NEAR(read.page_width, made.page_width, 1e-6);
    EXPECT_NEAR(read.page_height, made.page_height, 1e-6);
    EXPECT_NEAR(read.label_width, made.label_width, 1e-6);
    EXPECT_NEAR(read.label_height, made.label_height, 1e-6);
    EXPECT_NEAR(read.corner_radius, made.corner_radius, 1e-6);
    EXPECT_NEAR(read.margin, made.margin, 1e-6);
    EXPECT_EQ(read.roll, made.roll);
    // The counts must agree before the loop, which would otherwise read past the end of the
    // shorter list.
    ASSERT_EQ(read.cells.size(), made.cells.size());
    for (std::size_t i = 0; i < made.cells.size(); ++i) {
        EXPECT_NEAR(read.cells[i].x, made.cells[i].x, 1e-6) << i;
        EXPECT_NEAR(read.cells[i].y, made.cells[i].y, 1e-6) << i;
    }
}

TEST(OwnSheet, IsWrittenAsATemplateThatReadsBackAsTheSameSheet) {
    TempDir dir;
    std::vector<OwnSheetDesign> designs(3);
    designs[0].name = "Zweckform 3422";
    designs[0].label_height = 35;
    // Eight rows of 35 mm below a top margin of 8.5 mm end at 288.5 mm, within the 297 mm of A4.
    // The fields not set here keep their defaults.
    designs[0].top = 8.5;
    designs[0].pitch_y = 35;
    // The name has characters with a meaning in XML, an umlaut and a slash. The first must survive
    // writing and reading the template, the slash must not end up in the file name.
    designs[1] = {"Versand <&> \"Groß\" 5/7", "A5", 2, 3, 60.5, 40.25, 10, 9, 70, 45, 3};
    // With one column and one row a distance of 0 is accepted although it is less than the label's
    // width and height: there is no neighbour to overlap.
    designs[2] = {"Einzeln", "Letter", 1, 1, 100, 50, 20, 20, 0, 0, 0};
    for (const OwnSheetDesign& design : designs) {
        SCOPED_TRACE(design.name);
        const std::string path = save_own_template(design, dir.file("glabels"));
        EXPECT_EQ(std::filesystem::path(path).parent_path(), dir.file("glabels"));
        // The reader reports templates it skips in this stream, so an empty one means that the
        // files saved so far were all read without complaint.
        std::ostringstream notes;
        const auto read = load_user_templates({dir.file("glabels")}, notes);
        EXPECT_EQ(notes.str(), "");
        const LabelSheet made = own_sheet(design);
        const auto found =
            std::find_if(read.begin(), read.end(), [&](const LabelSheet& s) { return s.name == made.name; });
        // Must stop the test here, as the next line dereferences the iterator.
        ASSERT_NE(found, read.end());
        expect_same(*found, made);
    }
    EXPECT_EQ(own_sheet(designs[0]).description, "Adress-Etiketten 70 x 35 mm, 3 x 8 auf A4");
    EXPECT_EQ(own_sheet(designs[1]).name, "Versand <&> \"Groß\" 5/7");
    // Just the slash of "5/7" is replaced, by a hyphen. The sheet's own name keeps it, as the
    // check above shows, so the file name cannot serve as the name.
    EXPECT_EQ(
        entries_of(dir.file("glabels")),
        (std::set<std::string>{"Zweckform 3422.template", "Versand <&> \"Groß\" 5-7.template", "Einzeln.template"}));
    // Saved again with other measures, the same file holds the new ones.
    designs[2].label_width = 90;
    save_own_template(designs[2], dir.file("glabels"));
    std::ostringstream notes;
    const auto again = load_user_templates({dir.file("glabels")}, notes);
    // Still three sheets: the changed one took the place of its file instead of adding a second.
    EXPECT_EQ(again.size(), 3u);
    for (const LabelSheet& sheet : again) {
        if (sheet.name == "Einzeln") {
            EXPECT_NEAR(sheet.label_width, mm(90), 1e-6);
        }
    }
}

TEST(OwnSheet, SaysWhatIsWrongWithMeasuresThatMakeNoSheet) {
    struct Case {
        std::string what;
        // Changes one field of a design that is otherwise valid, so the message can come from that
        // field alone.
        std::function<void(OwnSheetDesign&)> change;
        std::string message;
    };
    // The values lie just past a limit where there is one: 51 rows where 50 are allowed, a
    // distance of 69 mm for labels 70 mm wide. NaN has a case of its own because each comparison
    // such as top < 0 is false for it, so checks of the range alone could let it through.
    const std::vector<Case> cases = {
        {"no name", [](OwnSheetDesign& s) { s.name = "  "; }, "Bitte dem Bogen einen Namen geben (Marke und Artikel)."},
        {"two lines", [](OwnSheetDesign& s) { s.name = "A\nB"; }, "Der Name des Bogens muss eine Zeile sein."},
        {"unknown paper", [](OwnSheetDesign& s) { s.paper = "A3"; },
         "Das Papier \"A3\" gibt es nicht; möglich sind A4, A5 und Letter."},
        {"no columns", [](OwnSheetDesign& s) { s.columns = 0; }, "Spalten und Zeilen: je 1 bis 50."},
        {"too many rows", [](OwnSheetDesign& s) { s.rows = 51; }, "Spalten und Zeilen: je 1 bis 50."},
        {"no width", [](OwnSheetDesign& s) { s.label_width = 0; },
         "Breite und Höhe der Etiketten müssen größer als 0 sein."},
        {"not a number", [](OwnSheetDesign& s) { s.top = std::nan(""); }, "Jedes Maß muss eine Zahl sein."},
        {"negative margin", [](OwnSheetDesign& s) { s.left = -1; }, "Die Ränder dürfen nicht negativ sein."},
        {"overlapping columns", [](OwnSheetDesign& s) { s.pitch_x = 69; },
         "Der waagrechte Abstand ist kleiner als die Breite: die Etiketten überlappen."},
        {"overlapping rows", [](OwnSheetDesign& s) { s.pitch_y = 30; },
         "Der senkrechte Abstand ist kleiner als die Höhe: die Etiketten überlappen."},
        {"round beyond half", [](OwnSheetDesign& s) { s.corner_radius = 19; },
         "Der Eckenradius muss zwischen 0 und der halben Breite oder Höhe liegen."},
        {"off the page", [](OwnSheetDesign& s) { s.top = 10; },
         "Die Etiketten reichen über das Blatt hinaus (A4: 210 x 297 mm)."},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OwnSheetDesign design;
        // A default design has no name yet. Without this each case would risk the message about
        // the missing name.
        design.name = "Probe 1";
        c.change(design);
        try {
            // Goes through saving rather than own_sheet(), so that the check after the loop can
            // show that no refused design left a file behind.
            save_own_template(design, dir.path());
            ADD_FAILURE() << "saved";
        } catch (const PrintError& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
    EXPECT_EQ(entries_of(dir.path()), std::set<std::string>{});
    // The blanks around the name go, the slash becomes a hyphen, and an underscore is put before
    // the leading dot so that the file is not a hidden one.
    EXPECT_EQ(own_template_file_name(" .versteckt/x "), "_.versteckt-x.template");
}

}  // namespace

/*
 * Saves print settings to a config.ini in a temporary HOME and reads them back, checking both the
 * values and the text of the file. The settings cover the sheet and sender, the choice of
 * addresses, the free positions per sheet and the calibration per printer. Most checks go through
 * a Config object; others write the file by hand to see how unusable values are taken. The last
 * test turns a saved sheet name into a sheet of the catalogue.
 */
#include "print/print_settings.h"

#include <gtest/gtest.h>

#include "settings/config.h"
#include "test_files.h"

namespace {

class PrintSettingsTest : public testing::Test {
protected:
    // Must be declared before scoped_home_, which takes its path while being built.
    TempDir home_;
    ScopedHome scoped_home_{home_.path()};
    std::string file() const { return home_.path() + "/.config/quendal-adress-etiketten/config.ini"; }
};

TEST_F(PrintSettingsTest, NothingSavedMeansNoSheetAndPrintingTheSender) {
    Config config;
    const PrintSettings settings = read_print_settings(config);
    EXPECT_EQ(settings.sheet_name, "");
    EXPECT_TRUE(settings.print_sender);
}

TEST_F(PrintSettingsTest, KeepsSheetAndSenderChoiceInSectionEtiketten) {
    {
        // The block ends this Config before the next one is made, so the values read below come
        // from the file and not from memory.
        Config config;
        write_print_settings(config, {"Avery L7163 (100%)", false});
    }
    const std::string ini = read_text_file(file());
    EXPECT_NE(ini.find("[etiketten]"), std::string::npos) << ini;
    // The percent sign is doubled in the file and single again when read.
    EXPECT_NE(ini.find("bogen = Avery L7163 (100%%)"), std::string::npos) << ini;
    EXPECT_NE(ini.find("absender = 0"), std::string::npos) << ini;

    Config config;
    PrintSettings settings = read_print_settings(config);
    EXPECT_EQ(settings.sheet_name, "Avery L7163 (100%)");
    EXPECT_FALSE(settings.print_sender);

    write_print_settings(config, {"Dymo 99012", true});
    EXPECT_NE(read_text_file(file()).find("absender = 1"), std::string::npos);
    settings = read_print_settings(config);
    EXPECT_EQ(settings.sheet_name, "Dymo 99012");
    EXPECT_TRUE(settings.print_sender);
}

TEST_F(PrintSettingsTest, KeepsTheChoiceOfAddresses) {
    struct Case {
        AddressChoice choice;
        const char* written;
    };
    const Case cases[] = {{AddressChoice::shown, "auswahl = angezeigt"},
                          {AddressChoice::selected, "auswahl = ausgewählt"},
                          {AddressChoice::all_active, "auswahl = alle"}};
    for (const Case& c : cases) {
        Config config;
        write_print_settings(config, {"Dymo 99012", true, c.choice});
        EXPECT_NE(read_text_file(file()).find(c.written), std::string::npos) << read_text_file(file());
        EXPECT_EQ(read_print_settings(config).choice, c.choice) << c.written;
    }
    // A value written by hand that means nothing is all active addresses.
    write_text_file(file(), "[etiketten]\nauswahl = manche\n");
    // The hand-written file has no sheet or sender either; only the choice is of interest here.
    Config config;
    EXPECT_EQ(read_print_settings(config).choice, AddressChoice::all_active);
}

TEST_F(PrintSettingsTest, RemembersFreePositionsPerSheetInASectionOfTheirOwn) {
    Config config;
    write_free_positions(config, "Zweckform 3475", {13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24});
    write_free_positions(config, "Avery L7163 (100%)", {2, 4, 5, 6});
    EXPECT_EQ(read_free_positions(config, "Zweckform 3475"),
              (std::vector<int>{13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}));
    EXPECT_EQ(read_free_positions(config, "Avery L7163 (100%)"), (std::vector<int>{2, 4, 5, 6}));
    // A sheet with nothing remembered gives nullopt, not an empty list, which would say that no
    // position is free.
    EXPECT_EQ(read_free_positions(config, "Dymo 99012"), std::nullopt);
    const std::string ini = read_text_file(file());
    // Sheet names become keys in lower case, with other characters written as an underscore and
    // their hex code: the space in "Zweckform 3475" is 20, so the key is zweckform_203475. Runs
    // are shortened, so 2, 4, 5, 6 is stored as "2, 4-6".
    EXPECT_NE(ini.find("[etiketten-frei]\nzweckform_203475 = 13-24\navery_20l7163_20_28100_25_29 = 2, 4-6\n"),
              std::string::npos)
        << ini;
    // A sheet used up is forgotten.
    write_free_positions(config, "Zweckform 3475", {});
    EXPECT_EQ(read_free_positions(config, "Zweckform 3475"), std::nullopt);
    // Nothing remembered, nothing forgotten: the file is not written.
    const std::string before = read_text_file(file());
    write_free_positions(config, "Herma 5051", {});
    EXPECT_EQ(read_text_file(file()), before);
}

TEST_F(PrintSettingsTest, ReadsPositionListsAndRefusesOthers) {
    struct Case {
        const char* text;
        std::optional<std::vector<int>> positions;
    };
    // Lists come back sorted and without duplicates: "5,5,1" gives 1 and 5. Empty text is a valid
    // empty list, while position 0, a range running backwards or anything unreadable gives
    // nullopt. The range up to 2000000000 must be refused before it is expanded, as its list would
    // take gigabytes.
    const std::vector<Case> cases = {
        {"", std::vector<int>{}},
        {"3", std::vector<int>{3}},
        {"1-3, 7,9 - 10", std::vector<int>{1, 2, 3, 7, 9, 10}},
        {"5,5,1", std::vector<int>{1, 5}},
        {"0", std::nullopt},
        {"3-1", std::nullopt},
        {"1-2-3", std::nullopt},
        {"x", std::nullopt},
        {"1-2000000000", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_positions(c.text), c.positions) << c.text;
    // The input need not be sorted. Two neighbours already make a range, hence "9-10".
    EXPECT_EQ(positions_text({9, 1, 2, 3, 7, 10}), "1-3, 7, 9-10");
}

TEST_F(PrintSettingsTest, KeepsACalibrationPerPrinter) {
    Config config;
    EXPECT_TRUE(read_calibration(config, "buero").is_identity());
    write_calibration(config, "buero", {1.5, -0.75, 99.5});
    // A colon or an equals sign would end the key in an ini file, so they are stored as _3a and
    // _3d, and the name still finds its entry.
    write_calibration(config, "Keller:2=a", {0, 2, 100});
    const PrinterCalibration buero = read_calibration(config, "buero");
    // Exact comparison works because 1.5, -0.75 and 99.5 have exact binary values.
    EXPECT_EQ(buero.right_mm, 1.5);
    EXPECT_EQ(buero.down_mm, -0.75);
    EXPECT_EQ(buero.scale_percent, 99.5);
    EXPECT_EQ(read_calibration(config, "Keller:2=a").down_mm, 2);
    const std::string ini = read_text_file(file());
    EXPECT_NE(ini.find("[drucker-einrichtung]\nbuero = 1.5 -0.75 99.5\nkeller_3a2_3da = 0 2 100\n"), std::string::npos)
        << ini;
    // What makes no calibration is none.
    for (const char* text : {"1 2", "a b c", "1 2 0", "1 2 -5", "1 2 3 4"}) {
        // The file changes behind the open Config. The check holds only if the next read sees the
        // new text, since the old calibration was not an identity.
        write_text_file(file(), std::string("[drucker-einrichtung]\nbuero = ") + text + "\n");
        EXPECT_TRUE(read_calibration(config, "buero").is_identity()) << text;
    }
}

TEST_F(PrintSettingsTest, AnUnknownSavedSheetFallsBackToTheDefaultAndSaysSo) {
    // The directory is never created, so the user's own templates play no part.
    const SheetCatalog catalog(home_.file("keine-vorlagen"));
    struct Case {
        const char* saved;
        const char* chosen;
        bool fell_back;
    };
    // The saved name must match exactly: "dymo 99012" falls back, although the search on the
    // command line takes lower case. An empty name means that nothing was saved, so the default is
    // used without a notice.
    const Case cases[] = {
        {"Dymo 99012", "Dymo 99012", false},
        {"", "Zweckform 3475", false},
        {"Avery 9999", "Zweckform 3475", true},
        {"dymo 99012", "Zweckform 3475", true},
    };
    for (const Case& c : cases) {
        const SheetChoice choice = choose_sheet(catalog, c.saved);
        ASSERT_NE(choice.sheet, nullptr);
        EXPECT_EQ(choice.sheet->name, c.chosen) << c.saved;
        EXPECT_EQ(choice.fell_back, c.fell_back) << c.saved;
    }
}

}  // namespace

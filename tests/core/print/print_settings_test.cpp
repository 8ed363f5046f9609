#include "print/print_settings.h"

#include <gtest/gtest.h>

#include "settings/config.h"
#include "test_files.h"

namespace {

class PrintSettingsTest : public testing::Test {
protected:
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
        Config config;
        write_print_settings(config, {"Avery L7163 (100%)", false});
    }
    const std::string ini = read_text_file(file());
    EXPECT_NE(ini.find("[etiketten]"), std::string::npos) << ini;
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

TEST_F(PrintSettingsTest, AnUnknownSavedSheetFallsBackToTheDefaultAndSaysSo) {
    const SheetCatalog catalog(home_.file("keine-vorlagen"));
    struct Case {
        const char* saved;
        const char* chosen;
        bool fell_back;
    };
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

/*
 * Feeds guide texts to guide_blocks and compares the headings, paragraphs and items that come
 * back, with the path names in braces replaced. Two tests use texts written here; the last one
 * reads the guide from disk and checks only its shape. That check builds on the one before it: an
 * unknown name keeps its braces, so a leftover brace gives it away.
 */
#include "settings/user_guide.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using Kind = GuideBlock::Kind;
// No path here contains a brace, so a brace in the filled-in guide can only come from the guide's
// own text.
const GuidePaths paths{"/home/anna/.config/q/config.ini", "/daten/adressen.json", "/export/etiketten.csv"};

TEST(UserGuide, HeadingsParagraphsAndItemsWithTheirLinesJoined) {
    // Lines join with one space whether indented or not. A blank line, a dash or a heading ends
    // the block before it, and neither the carriage return nor the missing final newline leaves a
    // trace.
    const std::string text =
        "# Titel\n"
        "Ein Absatz\n"
        "  über zwei Zeilen.\n"
        "\n"
        "- Ein Punkt,\n"
        "  weiter\n"
        "- Zweiter Punkt\n"
        "Noch zum zweiten.\n"
        "\n\n"
        "Neuer Absatz\r\n"
        "# Zweiter Titel\n"
        "Schluss";
    EXPECT_EQ(guide_blocks(text, paths), (std::vector<GuideBlock>{
                                             {Kind::heading, "Titel"},
                                             {Kind::paragraph, "Ein Absatz über zwei Zeilen."},
                                             {Kind::item, "Ein Punkt, weiter"},
                                             {Kind::item, "Zweiter Punkt Noch zum zweiten."},
                                             {Kind::paragraph, "Neuer Absatz"},
                                             {Kind::heading, "Zweiter Titel"},
                                             {Kind::paragraph, "Schluss"},
                                         }));
}

TEST(UserGuide, PathsFilledInEveryTimeOtherBracesKept) {
    const GuidePaths odd{"{label_file}", "/a", "/b"};  // a path that looks like a name is not filled in again
    // The first name becomes {label_file} and stays so, while the text's own {label_file} becomes
    // /b.
    EXPECT_EQ(guide_blocks("- {settings_file} und {settings_file}, {address_file}; {label_file} {andere}", odd),
              (std::vector<GuideBlock>{{Kind::item, "{label_file} und {label_file}, /a; /b {andere}"}}));
    EXPECT_TRUE(guide_blocks("", paths).empty());
    EXPECT_TRUE(guide_blocks("\n  \n", paths).empty());
}

// The guide that the program shows: every name in braces is one of the paths.
TEST(UserGuide, TheShippedGuideNamesOnlyKnownPaths) {
    std::ifstream file(QUENDAL_GUIDE_FILE);
    ASSERT_TRUE(file) << QUENDAL_GUIDE_FILE;
    std::stringstream text;
    text << file.rdbuf();
    const std::vector<GuideBlock> blocks = guide_blocks(text.str(), paths);
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(blocks.front().kind, Kind::heading);
    std::string all;
    for (const GuideBlock& block : blocks) all += block.text + "\n";
    EXPECT_EQ(all.find('{'), std::string::npos);
    for (const std::string& path : {paths.settings_file, paths.address_file, paths.label_file}) {
        EXPECT_NE(all.find(path), std::string::npos) << path;
    }
}

}  // namespace

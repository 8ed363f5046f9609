// The arrow that shows the sort: it follows the heading clicks and goes when
// the table shows the file's order again.

#include "gui_fixture.h"

namespace {

class SortArrowTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        write_addresses(
            address_file_of({record_json(0, "x", "Beta", "anna", "2"), record_json(1, "", "Alpha", "Zoe", "10")}));
    }
    void click_heading(int column) {
        const auto [x, y] = heading_point(column);
        click(Application::table_path, x, y);
    }
    // What each heading shows besides its text: "" (nothing), "up" or
    // "down", read from the image's pixels: an arrow pointing up is one
    // pixel wide at the top and widest at the bottom.
    std::vector<std::string> arrows() {
        std::vector<std::string> shown;
        for (int column = 0; column < 7; ++column) {
            const std::string image = eval(Application::table_path, "heading", column, "-image");
            if (image.empty()) {
                shown.emplace_back("");
                continue;
            }
            const int bottom = static_cast<int>(tcl().call("image", "height", image).to_int(tcl().get())) - 1;
            const auto opaque = [&](int x, int y) { return eval(image, "transparency", "get", x, y) == "0"; };
            if (opaque(0, bottom) && !opaque(0, 0)) {
                shown.emplace_back("up");
            } else if (opaque(0, 0) && !opaque(0, bottom)) {
                shown.emplace_back("down");
            } else {
                shown.emplace_back("?");
            }
        }
        return shown;
    }
    std::vector<std::string> texts() {
        std::vector<std::string> shown;
        for (int column = 0; column < 7; ++column)
            shown.push_back(eval(Application::table_path, "heading", column, "-text"));
        return shown;
    }
    using Arrows = std::vector<std::string>;
};

TEST_F(SortArrowTest, TheArrowFollowsTheClicksAndTheTextsStay) {
    start();
    const std::vector<std::string> headings = texts();
    EXPECT_EQ(arrows(), (Arrows{"", "", "", "", "", "", ""}));  // after start
    click_heading(1);
    EXPECT_EQ(arrows(), (Arrows{"", "up", "", "", "", "", ""}));
    click_heading(1);
    EXPECT_EQ(arrows(), (Arrows{"", "down", "", "", "", "", ""}));
    click_heading(2);  // Name counts as sorted ascending only until another heading is clicked
    EXPECT_EQ(arrows(), (Arrows{"", "", "up", "", "", "", ""}));
    click_heading(2);
    EXPECT_EQ(arrows(), (Arrows{"", "", "down", "", "", "", ""}));
    EXPECT_EQ(texts(), headings);
}

TEST_F(SortArrowTest, FirstClickOnNameShowsDescending) {
    start();
    click_heading(2);
    EXPECT_EQ(arrows(), (Arrows{"", "", "down", "", "", "", ""}));
}

TEST_F(SortArrowTest, FileOrderAgainRemovesTheArrow) {
    start();
    click_heading(1);
    click_button(".top.filter");
    EXPECT_EQ(arrows(), (Arrows{"", "", "", "", "", "", ""}));

    click_heading(6);
    ASSERT_EQ(arrows(), (Arrows{"", "", "", "", "", "", "up"}));
    when_dialog_appears([this](const std::string& dialog) { tcl().call(dialog + ".buttons.cancel", "invoke"); });
    click_button(".top.settings");
    EXPECT_EQ(arrows(), (Arrows{"", "", "", "", "", "", ""}));
}

TEST_F(SortArrowTest, ToggleAktivKeepsTheSortAndItsArrow) {
    start();
    click_heading(3);
    const auto [x, y] = row_point("0");
    click(Application::table_path, x, y);
    click_button(".top.toggle");
    EXPECT_EQ(arrows(), (Arrows{"", "", "", "up", "", "", ""}));
}

}  // namespace

// The fixture itself: a message box that no test answered is reported with
// its title and text, closed, and fails the test at once instead of holding
// it until its time limit; an answer that no box took fails the test too.
// Both for the scripted prompts and for Tk's own boxes.

#include <gtest/gtest-spi.h>

#include "gui_fixture.h"

namespace {

class FixtureTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        write_addresses(address_file_of({record_json(0, "x", "Alpha", "a"), record_json(1, "x", "Beta", "b")}));
    }
    void start_as(const std::string& prompts) {
        if (prompts == "Tk") use_real_dialogs();
        start();
    }
    void select_rows(const std::vector<std::string>& ids) {
        for (size_t i = 0; i < ids.size(); ++i) {
            const auto [x, y] = row_point(ids[i]);
            click(Application::table_path, x, y, i ? "Control" : "");
        }
        ASSERT_EQ(selected_ids(), ids);
    }
    const std::vector<std::string> kinds = {"scripted", "Tk"};
};

TEST_F(FixtureTest, AnUnansweredWarningFailsTheTestWithItsTitleAndText) {
    for_each_case(kinds, [&](const std::string& prompts) {
        start_as(prompts);
        select_rows({"0", "1"});
        EXPECT_NONFATAL_FAILURE(click_button(".top.delete"),
                                "unexpected message box \"Mehrere Adressen ausgewählt\": "
                                "Es können nur einzelne Adressen gelöscht werden");
        ASSERT_EQ(unexpected_message_boxes.size(), 1u);
        EXPECT_EQ(unexpected_message_boxes[0].icon, "warning");
        EXPECT_TRUE(message_boxes.empty());
        if (prompts == "Tk") {
            EXPECT_EQ(eval("::quendal_test_find_messagebox"), "");
        }
        EXPECT_EQ(table_ids(), (std::vector<std::string>{"0", "1"}));
    });
}

TEST_F(FixtureTest, AnUnansweredQuestionIsClosedWithItsCancellingButton) {
    for_each_case(kinds, [&](const std::string& prompts) {
        start_as(prompts);
        select_rows({"1"});
        EXPECT_NONFATAL_FAILURE(click_button(".top.delete"), "unexpected message box \"Eintrag löschen?\"");
        ASSERT_EQ(unexpected_message_boxes.size(), 1u);
        // Closed as "no": the address stays.
        EXPECT_EQ(table_ids(), (std::vector<std::string>{"0", "1"}));
        EXPECT_NE(read_addresses().find("Beta"), std::string::npos);
    });
}

TEST_F(FixtureTest, AnAnsweredBoxIsNoFailure) {
    for_each_case(kinds, [&](const std::string& prompts) {
        start_as(prompts);
        select_rows({"1"});
        answer_next_message_box("yes");
        click_button(".top.delete");
        wait_for_answers();
        EXPECT_TRUE(unexpected_message_boxes.empty());
        ASSERT_EQ(message_boxes.size(), 1u);
        EXPECT_EQ(message_boxes[0].title, "Eintrag löschen?");
        EXPECT_EQ(table_ids(), std::vector<std::string>{"0"});
    });
}

TEST_F(FixtureTest, AnAnswerThatNoBoxTookFailsTheTest) {
    start();
    answer_next_message_box("yes");
    answer_next_directory_chooser("/tmp");
    click_button(".top.insert");  // asks nothing
    EXPECT_NONFATAL_FAILURE(wait_for_answers(),
                            "a prompt that the test answered never came: 1 message box(es), 1 directory chooser(s)");
}

}  // namespace

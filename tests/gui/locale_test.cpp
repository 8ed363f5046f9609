// Paths and texts are UTF-8 whatever the locale: under the C locale a
// directory read from the file system keeps its name, and directories with
// such names work. Every start here is the whole program in a child process,
// because Tcl settles its encoding once per process.

#include <cstdlib>
#include <filesystem>

#include "gui_fixture.h"

namespace {

class LocaleTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // Tk's own chooser reads the names from the file system.
        use_real_dialogs();
        // The program's child inherits these; a locale without UTF-8.
        setenv("LC_ALL", "C", 1);
        setenv("LANG", "C", 1);
    }

    // Once the main window shows its table: runs `action`, then closes it.
    void when_main_window_shows(std::function<void()> action) {
        when_window_appears(".data.table", [this, action] {
            action();
            tcl().call("eval", eval("wm", "protocol", ".", "WM_DELETE_WINDOW"));
        });
    }
};

TEST_F(LocaleTest, ADirectoryPickedInTheChooserIsSavedWithItsName) {
    const std::string parent = data_dir.path() + "/Kunden";
    std::filesystem::create_directories(std::filesystem::path(parent) / "Müller");
    when_dialog_appears([this, parent](const std::string& dialog) {
        eval(dialog + ".paths.json", "delete", 0, "end");
        eval(dialog + ".paths.json", "insert", 0, parent);
        pick_in_next_directory_chooser(0);
        click_button(dialog + ".paths.json_choose");
        notes.push_back("field: " + eval(dialog + ".paths.json", "get"));
        click_button(dialog + ".buttons.ok");
    });
    when_main_window_shows([this] { click_button(".top.settings"); });
    EXPECT_EQ(run_program_in_child(), 0);
    EXPECT_EQ(child_stderr, "");

    const std::string chosen = parent + "/Müller";
    ASSERT_EQ(directory_choosers.size(), 1u);
    EXPECT_EQ(directory_choosers[0].start_dir, parent);
    EXPECT_EQ(directory_choosers[0].entries, std::vector<std::string>{"Müller"});
    EXPECT_EQ(notes, std::vector<std::string>{"field: " + chosen});
    const std::string saved = read_text_file(config_file());
    EXPECT_NE(saved.find("[json]\npath = " + chosen + "\n"), std::string::npos) << saved;
}

TEST_F(LocaleTest, DirectoriesWithSuchNamesWork) {
    // Home, data and export directory, all with names beyond ASCII.
    const std::string new_home = home.path() + "/Jürgen";
    const std::string data = data_dir.path() + "/Daten Ä";
    const std::string exports = export_dir.path() + "/Etiketten ö";
    for (const std::string& dir : {new_home, data, exports}) std::filesystem::create_directories(dir);
    ScopedHome scoped_home(new_home);
    const std::string settings_dir = new_home + "/.config/quendal-adress-etiketten";
    std::filesystem::create_directories(settings_dir);
    write_text_file(settings_dir + "/config.ini", "[json]\npath = " + data + "\n\n[csv]\npath = " + exports +
                                                      "\n\n[absender]\n0 = Größe\n1 = \n2 = \n3 = \n\n");
    write_text_file(data + "/" + address_file_name, address_file_of({record_json(0, "x", "Bäckerei", "Zoë")}));

    when_dialog_appears([this](const std::string& dialog) {
        // "Pfad" starts in the directory of the field, or in the home directory.
        answer_next_directory_chooser("");
        click_button(dialog + ".paths.json_choose");
        eval(dialog + ".paths.json", "delete", 0, "end");
        answer_next_directory_chooser("");
        click_button(dialog + ".paths.json_choose");
        click_button(dialog + ".buttons.cancel");
    });
    when_main_window_shows([this] {
        for (const auto& row : table_rows()) notes.push_back(row[2] + " " + row[3]);
        click_button(".top.export");
        click_button(".top.settings");
    });
    EXPECT_EQ(run_program_in_child(), 0);
    EXPECT_EQ(child_stderr, "");

    EXPECT_EQ(notes, std::vector<std::string>{"Bäckerei Zoë"});
    ASSERT_EQ(directory_choosers.size(), 2u);
    EXPECT_EQ(directory_choosers[0].start_dir, data);
    EXPECT_EQ(directory_choosers[1].start_dir, new_home);
    EXPECT_EQ(read_text_file(exports + "/quendal-adress-etiketten.csv"), "Größe,,,\r\nBäckerei,Zoë,S,P\r\n");
    EXPECT_TRUE(message_boxes.empty());
}

}  // namespace

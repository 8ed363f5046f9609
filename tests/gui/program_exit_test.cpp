// How the installed program ends, as a user starts it: the real binary runs
// as a child process with its own environment; the test drives its windows
// from outside through Tk's send (the events are generated inside the
// program), reads its message boxes and answers them, and then reads the
// exit status and standard error.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <thread>

#include "eventually.h"
#include "gui_fixture.h"
#include "settings/file_names.h"

namespace {

using namespace std::chrono_literals;

struct StartCase {
    std::string name;
    // Prepares the start; returns the HOME the program gets (nullopt: unset).
    std::function<std::optional<std::string>(const std::string& home, const std::string& data)> prepare;
    int exit_status;
    std::string box_title;  // "": the main window opens and is closed
    using Part = std::function<std::string(const std::string& home, const std::string& data)>;
    Part message_part;         // in the box, and on standard error unless said_part is given
    Part said_part = nullptr;  // on standard error, where it keeps the technical text
};

std::ostream& operator<<(std::ostream& out, const StartCase& c) { return out << c.name; }

std::vector<std::string> split_list(const std::string& list) {
    std::vector<std::string> words;
    std::istringstream in(list);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

class ProgramExitTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        if (IsSkipped()) return;
        observer = std::make_unique<tk::Interp>("startup-exit-test", "StartupExitTest", "::observer");
    }
    void TearDown() override {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        observer.reset();
        GuiTest::TearDown();
    }

    // Runs a script from the program's own event loop, without waiting for
    // it: one that waits in a message box would keep a plain send from
    // returning, and the program answers no further send while it runs a
    // sent script.
    void in_program_async(const std::string& name, const std::string& script) { in_program(name, "after", 0, script); }

    // A key pressed in `widget`: Tk gives a key event to the window that has
    // the keyboard focus, and the focus moves only once the X server has
    // told the program so; the key waits for that.
    void press_key_in(const std::string& name, const std::string& widget, const std::string& key) {
        in_program(name, "focus", "-force", widget);
        ASSERT_TRUE(eventually_while_running([&] { return in_program(name, "focus") == widget; }))
            << "the keyboard focus never reached " << widget;
        in_program_async(name, tk::list({"event", "generate", widget, "<KeyPress-" + key + ">"}).str());
    }

    // Tk puts the box under the window it is shown over.
    bool shows_message_box(const std::string& name, const std::string& box = ".__tk__messagebox") {
        return in_program(name, "winfo", "exists", box) == "1" && in_program(name, "winfo", "ismapped", box) == "1";
    }

    void start_program(const std::optional<std::string>& program_home) {
        stderr_file = data_dir.path() + "/stderr.txt";
        pid = fork();
        if (pid == 0) {
            if (!std::freopen(stderr_file.c_str(), "w", stderr)) _exit(126);
            if (program_home) {
                setenv("HOME", program_home->c_str(), 1);
            } else {
                unsetenv("HOME");
            }
            alarm(60);  // a window that nobody answers would wait for ever
            execl(QUENDAL_PROGRAM, QUENDAL_PROGRAM, static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    // The program's name for send: the application on the display whose
    // process is the child. Empty while it has none.
    std::string send_name() {
        for (const tk::Obj& name : observer->call("winfo", "interps").elements(observer->get())) {
            if (!name.str().starts_with(program_name)) continue;
            try {
                if (observer->call("send", name.str(), "pid").str() == std::to_string(pid)) return name.str();
            } catch (const std::exception&) {
                // gone meanwhile, or another program's stale entry
            }
        }
        return "";
    }

    template <class... Words>
    std::string in_program(const std::string& name, const Words&... words) {
        return observer->call("send", name, tk::list({tk::Obj(words)...})).str();
    }

    // Polls until `condition` holds or the program has ended.
    bool eventually_while_running(const std::function<bool()>& condition) {
        bool met = false;
        eventually([&] { return (met = condition()) || exited(); });
        return met;
    }

    bool exited() {
        if (status) return true;
        int raw = 0;
        if (waitpid(pid, &raw, WNOHANG) != pid) return false;
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        pid = -1;
        return true;
    }

    int wait_for_exit() {
        if (eventually([this] { return exited(); })) return *status;
        ADD_FAILURE() << "the program did not end";
        return -1;
    }

    std::unique_ptr<tk::Interp> observer;
    pid_t pid = -1;
    std::optional<int> status;
    std::string stderr_file;
};

class StartupExitTest : public ProgramExitTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartupExitTest, ExitStatusAndWhatTheUserIsShown) {
    const StartCase& c = GetParam();
    const std::string program_home = home.path();
    start_program(c.prepare(program_home, data_dir.path()));

    std::string name;
    ASSERT_TRUE(eventually_while_running([&] { return !(name = send_name()).empty(); }))
        << "the program never came up on the display; standard error: " << read_text_file(stderr_file);
    if (c.box_title.empty()) {
        ASSERT_TRUE(eventually_while_running(
            [&] { return in_program(name, "winfo", "exists", Application::table_path) == "1"; }));
        in_program_async(name, in_program(name, "wm", "protocol", ".", "WM_DELETE_WINDOW"));
    } else {
        const std::string box = ".__tk__messagebox";
        ASSERT_TRUE(eventually_while_running([&] { return shows_message_box(name); }))
            << "no message box; standard error: " << read_text_file(stderr_file);
        EXPECT_EQ(in_program(name, "wm", "title", box), c.box_title);
        EXPECT_EQ(in_program(name, box + ".bitmap", "cget", "-image"), "::tk::icons::warning");
        const std::string message = without_path_breaks(in_program(name, box + ".msg", "cget", "-text"));
        EXPECT_NE(message.find(c.message_part(program_home, data_dir.path())), std::string::npos) << message;
        EXPECT_TRUE(message.ends_with("\n\nDas Programm wird beendet.")) << message;
        in_program_async(name, box + ".ok invoke");
    }
    EXPECT_EQ(wait_for_exit(), c.exit_status);
    const std::string errors = read_text_file(stderr_file);
    if (c.box_title.empty()) {
        EXPECT_EQ(errors, "");
    } else {
        // Its last line says why, also for a start that never reached the display.
        const std::string said = std::string(program_name) + ": the program could not start: ";
        const size_t last_line = errors.rfind(said);
        ASSERT_NE(last_line, std::string::npos) << errors;
        const StartCase::Part& reason = c.said_part ? c.said_part : c.message_part;
        EXPECT_NE(errors.find(reason(program_home, data_dir.path()), last_line), std::string::npos) << errors;
    }
}

const StartCase start_cases[] = {
    {"normal start, main window closed",
     [](const std::string& h, const std::string&) -> std::optional<std::string> { return h; }, 0, "", nullptr},
    {"damaged config.ini",
     [](const std::string& h, const std::string&) -> std::optional<std::string> {
         write_text_file(h + "/.config/quendal-adress-etiketten/config.ini", "[json]\npath = /tmp\n[json]\n");
         return h;
     },
     1, "Unerwarteter Fehler",
     [](const std::string& h, const std::string&) { return h + "/.config/quendal-adress-etiketten/config.ini"; }},
    {"damaged address file",
     [](const std::string& h, const std::string& data) -> std::optional<std::string> {
         write_text_file(data + "/" + address_file_name, "kein JSON");
         return h;
     },
     1, "Unerwarteter Fehler",
     [](const std::string&, const std::string& data) { return data + "/" + address_file_name; }},
    {"HOME unset", [](const std::string&, const std::string&) -> std::optional<std::string> { return std::nullopt; }, 1,
     "Unerwarteter Fehler",
     [](const std::string&, const std::string&) {
         return std::string(
             "Die Umgebungsvariable HOME ist nicht gesetzt, deshalb findet das Programm seine "
             "Einstellungen nicht.");
     },
     [](const std::string&, const std::string&) { return std::string("The environment variable HOME is not set"); }},
    {"settings directory cannot be created",
     [](const std::string& h, const std::string&) -> std::optional<std::string> {
         // A file where the directory ".config" would go: not even root can
         // create the directory below it.
         const std::string file_home = h + "/eine Datei";
         write_text_file(file_home, "");
         return file_home;
     },
     1, "Unerwarteter Fehler",
     [](const std::string& h, const std::string&) {
         return "Der Ordner für die Einstellungen " + h +
                "/eine Datei/.config/quendal-adress-etiketten konnte "
                "nicht angelegt werden: " +
                std::strerror(ENOTDIR) + ".";
     },
     [](const std::string& h, const std::string&) {
         return "Could not create the settings directory " + h +
                "/eine Datei/.config/quendal-adress-etiketten: " + "Not a directory";
     }},
};

INSTANTIATE_TEST_SUITE_P(Starts, StartupExitTest, ::testing::ValuesIn(start_cases), [](const auto& info) {
    std::string name;
    for (char ch : info.param.name) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
});

// The user closes the main window while the edit dialog's warning about the
// count waits for an answer: the program ends as usual, and the address
// stays as it was.
TEST_F(ProgramExitTest, ClosingTheMainWindowDuringTheEditDialogsWarningEndsTheProgram) {
    write_text_file(data_dir.path() + "/" + address_file_name,
                    address_file_of({record_json(0, "x", "Alpha", "Anna"), record_json(1, "x", "Beta", "Ben")}));
    const std::string file_before = read_text_file(data_dir.path() + "/" + address_file_name);
    start_program(home.path());
    std::string name;
    ASSERT_TRUE(eventually_while_running([&] { return !(name = send_name()).empty(); })) << read_text_file(stderr_file);
    ASSERT_TRUE(
        eventually_while_running([&] { return in_program(name, "winfo", "exists", Application::table_path) == "1"; }));

    // Return on the focus row opens the edit dialog.
    const std::string table = Application::table_path;
    in_program(name, table, "selection", "set", "1");
    in_program(name, table, "focus", "1");
    press_key_in(name, table, "Return");
    std::string dialog;
    ASSERT_TRUE(eventually_while_running([&] {
        for (const std::string& child : split_list(in_program(name, "winfo", "children", "."))) {
            if (child.starts_with(".dialog") && in_program(name, "winfo", "viewable", child) == "1") dialog = child;
        }
        return !dialog.empty();
    })) << read_text_file(stderr_file);

    // A count that is no number, then Return in its entry saves.
    const std::string count = dialog + ".fields.anzahl";
    in_program(name, count, "delete", 0, "end");
    in_program(name, count, "insert", 0, "drei");
    press_key_in(name, count, "Return");
    const std::string box = dialog + ".__tk__messagebox";
    ASSERT_TRUE(eventually_while_running([&] { return shows_message_box(name, box); })) << read_text_file(stderr_file);
    EXPECT_EQ(in_program(name, "wm", "title", box), "Fehlerhafte Anzahl");
    EXPECT_EQ(in_program(name, "grab", "current"), box);

    in_program_async(name, in_program(name, "wm", "protocol", ".", "WM_DELETE_WINDOW"));
    EXPECT_EQ(wait_for_exit(), 0);
    EXPECT_EQ(read_text_file(stderr_file), "");
    EXPECT_EQ(read_text_file(data_dir.path() + "/" + address_file_name), file_before);
}

}  // namespace

// The exit status of the installed program as a user starts it: the real
// binary runs as a child process with its own environment; the test finds
// its message box from outside through Tk's send, reads it, answers it and
// then reads the exit status and standard error.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include "file_names.h"
#include "gui_fixture.h"

namespace {

using namespace std::chrono_literals;

struct StartCase {
    std::string name;
    // Prepares the start; returns the HOME the program gets (nullopt: unset).
    std::function<std::optional<std::string>(const std::string& home, const std::string& data)> prepare;
    int exit_status;
    std::string box_title;           // "": the main window opens and is closed
    std::function<std::string(const std::string& home, const std::string& data)> message_part;  // in the box and on standard error
};

std::ostream& operator<<(std::ostream& out, const StartCase& c) { return out << c.name; }

class StartupExitTest : public GuiTest, public ::testing::WithParamInterface<StartCase> {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        if (IsSkipped()) return;
        observer = std::make_unique<tk::Interp>("startup-exit-test", "StartupExitTest");
    }
    void TearDown() override {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        observer.reset();
        GuiTest::TearDown();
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
    bool eventually(const std::function<bool()>& condition) {
        for (auto waited = 0ms; waited < 20s; waited += 20ms) {
            if (condition()) return true;
            if (exited()) return false;
            std::this_thread::sleep_for(20ms);
        }
        return false;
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
        for (auto waited = 0ms; waited < 20s; waited += 20ms) {
            if (exited()) return *status;
            std::this_thread::sleep_for(20ms);
        }
        ADD_FAILURE() << "the program did not end";
        return -1;
    }

    std::unique_ptr<tk::Interp> observer;
    pid_t pid = -1;
    std::optional<int> status;
    std::string stderr_file;
};

TEST_P(StartupExitTest, ExitStatusAndWhatTheUserIsShown) {
    const StartCase& c = GetParam();
    const std::string program_home = home.path();
    start_program(c.prepare(program_home, data_dir.path()));

    std::string name;
    ASSERT_TRUE(eventually([&] { return !(name = send_name()).empty(); }))
        << "the program never came up on the display; standard error: " << read_text_file(stderr_file);
    if (c.box_title.empty()) {
        ASSERT_TRUE(eventually([&] { return in_program(name, "winfo", "exists", Application::table_path) == "1"; }));
        in_program(name, "after", "idle", in_program(name, "wm", "protocol", ".", "WM_DELETE_WINDOW"));
    } else {
        const std::string box = ".__tk__messagebox";
        ASSERT_TRUE(eventually([&] {
            return in_program(name, "winfo", "exists", box) == "1" && in_program(name, "winfo", "ismapped", box) == "1";
        })) << "no message box; standard error: " << read_text_file(stderr_file);
        EXPECT_EQ(in_program(name, "wm", "title", box), c.box_title);
        EXPECT_EQ(in_program(name, box + ".bitmap", "cget", "-image"), "::tk::icons::warning");
        const std::string message = in_program(name, box + ".msg", "cget", "-text");
        EXPECT_NE(message.find(c.message_part(program_home, data_dir.path())), std::string::npos) << message;
        EXPECT_TRUE(message.ends_with("\n\nDas Programm wird beendet.")) << message;
        observer->call("send", "-async", name, box + ".ok invoke");
        observer->update();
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
        EXPECT_NE(errors.find(c.message_part(program_home, data_dir.path()), last_line), std::string::npos) << errors;
    }
}

const StartCase start_cases[] = {
    {"normal start, main window closed", [](const std::string& h, const std::string&) -> std::optional<std::string> { return h; },
     0, "", nullptr},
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
     "Unerwarteter Fehler", [](const std::string&, const std::string&) { return std::string("The environment variable HOME is not set"); }},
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
         return "Could not create the settings directory " + h + "/eine Datei/.config/quendal-adress-etiketten: " +
                "Not a directory";
     }},
};

INSTANTIATE_TEST_SUITE_P(Starts, StartupExitTest, ::testing::ValuesIn(start_cases),
                         [](const auto& info) {
                             std::string name;
                             for (char ch : info.param.name) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

}  // namespace

// One program per address file. The real program runs here as a child
// process, the way a user starts it twice; the test watches and answers its
// windows from outside through Tk's send, and reads the locks the kernel
// lists in /proc/locks.

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "eventually.h"
#include "gui_fixture.h"
#include "system/directory_lock.h"

namespace {

using namespace std::chrono_literals;

std::string proc_locks() { return read_text_file("/proc/locks"); }

// The process that /proc/locks names as holding the directory.
std::optional<pid_t> holder_of(const std::string& directory) {
    struct stat st;
    if (stat(directory.c_str(), &st) != 0) return std::nullopt;
    return flock_holder(proc_locks(), st.st_dev, st.st_ino);
}

// Whether /proc/locks lists any flock of this process: "1: FLOCK ADVISORY WRITE pid ...".
bool holds_a_flock(pid_t pid) {
    std::istringstream lines(proc_locks());
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string number, kind, mode, access, holder;
        if (words >> number >> kind >> mode >> access >> holder && kind == "FLOCK" && holder == std::to_string(pid))
            return true;
    }
    return false;
}

class SingleInstanceTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        if (IsSkipped()) return;
        // The test's own connection to the display, to talk to the programs.
        observer = std::make_unique<tk::Interp>("single-instance-test", "SingleInstanceTest", "::observer");
    }

    void TearDown() override {
        for (pid_t pid : running) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        observer.reset();
        GuiTest::TearDown();
    }

    struct Program {
        pid_t pid = -1;
        std::string name;         // its name for Tk's send
        std::string stderr_file;  // what it writes to standard error
    };

    // Starts the program, with this test's environment (HOME, DISPLAY).
    // `as_nobody`: when the test runs as root, the program runs as the user
    // nobody.
    Program start_program(bool as_nobody = false) {
        Program program;
        program.stderr_file = home.path() + "/stderr-" + std::to_string(running.size()) + ".txt";
        const pid_t pid = fork();
        if (pid == 0) {
            const int err = open(program.stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (err < 0 || dup2(err, STDERR_FILENO) < 0) _exit(126);
            if (as_nobody && geteuid() == 0) {
                if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(126);
            }
            alarm(60);  // a window that nobody answers would wait for ever
            execl(QUENDAL_PROGRAM, QUENDAL_PROGRAM, static_cast<char*>(nullptr));
            _exit(127);
        }
        program.pid = pid;
        program.name = send_name_of(pid);
        running.push_back(pid);
        return program;
    }

    // The exit status, or -1 when it did not exit in time (it is killed then).
    int wait_for_exit(const Program& program) {
        int status = 0;
        if (::eventually([&] { return waitpid(program.pid, &status, WNOHANG) == program.pid; })) {
            std::erase(running, program.pid);
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        ADD_FAILURE() << "the program did not end";
        return -1;
    }

    // Polls until `condition` holds; fails the test after a while.
    bool eventually(const std::function<bool()>& condition, const std::string& what) {
        if (::eventually(condition)) return true;
        ADD_FAILURE() << "never happened: " << what;
        return false;
    }

    bool is_on_display(const Program& program) {
        for (const tk::Obj& name : observer->call("winfo", "interps").elements(observer->get())) {
            if (name.str() == program.name) return true;
        }
        return false;
    }

    // Runs one command in the program and returns its result.
    template <class... Words>
    std::string in_program(const Program& program, const Words&... words) {
        return observer->call("send", program.name, tk::list({tk::Obj(words)...})).str();
    }

    bool shows_its_table(const Program& program) {
        return is_on_display(program) && in_program(program, "winfo", "exists", ".data.table") == "1";
    }

    bool shows_message_box(const Program& program) {
        return is_on_display(program) && in_program(program, "winfo", "exists", ".__tk__messagebox") == "1" &&
               in_program(program, "winfo", "ismapped", ".__tk__messagebox") == "1";
    }

    // Runs a script in the program without waiting for it to finish.
    void in_program_async(const Program& program, const std::string& script) {
        observer->call("send", "-async", program.name, script);
        observer->update();  // hands the request to the X server
    }

    void close_main_window(const Program& program) {
        in_program_async(program, in_program(program, "wm", "protocol", ".", "WM_DELETE_WINDOW"));
    }

    std::unique_ptr<tk::Interp> observer;
    std::vector<pid_t> running;
};

TEST_F(SingleInstanceTest, ASecondStartSaysWhyAndBringsTheRunningWindowForward) {
    // Under a locale without UTF-8 and with a name beyond ASCII, too.
    setenv("LC_ALL", "C", 1);
    const std::string data = data_dir.path() + "/Daten Müller";
    std::filesystem::create_directory(data);
    write_config(data, export_dir.path());
    write_text_file(data + "/" + address_file_name, address_file_of({record_json(0, "x", "A", "a")}));

    const Program first = start_program();
    ASSERT_TRUE(eventually([&] { return shows_its_table(first); }, "the first window"));
    EXPECT_EQ(holder_of(data), first.pid);
    in_program(first, "wm", "withdraw", ".");  // to see it come forward
    const auto entries = entries_of(data);
    const std::string config_text = read_text_file(config_file());

    const Program second = start_program();
    ASSERT_TRUE(eventually([&] { return shows_message_box(second); }, "the second copy's message"))
        << read_text_file(second.stderr_file);
    EXPECT_EQ(in_program(second, "wm", "title", ".__tk__messagebox"), "Programm läuft bereits");
    EXPECT_EQ(without_path_breaks(in_program(second, ".__tk__messagebox.msg", "cget", "-text")),
              "Die Adressdatei in " + data + " wird schon von diesem Programm bearbeitet. (Prozess " +
                  std::to_string(first.pid) + ")");
    EXPECT_EQ(in_program(second, ".__tk__messagebox.bitmap", "cget", "-image"), "::tk::icons::warning");
    // No main window of its own, and the first still where it was: the
    // message comes first.
    EXPECT_EQ(in_program(second, "winfo", "ismapped", "."), "0");
    EXPECT_EQ(in_program(second, "winfo", "exists", ".data.table"), "0");
    EXPECT_EQ(in_program(first, "winfo", "ismapped", "."), "0");

    in_program_async(second, ".__tk__messagebox.ok invoke");
    EXPECT_EQ(wait_for_exit(second), 0);
    EXPECT_EQ(read_text_file(second.stderr_file), "");
    EXPECT_TRUE(eventually([&] { return in_program(first, "winfo", "ismapped", ".") == "1"; },
                           "the first window coming forward"));
    EXPECT_EQ(holder_of(data), first.pid);
    EXPECT_EQ(entries_of(data), entries);
    EXPECT_EQ(read_text_file(config_file()), config_text);

    close_main_window(first);
    EXPECT_EQ(wait_for_exit(first), 0);
    EXPECT_EQ(holder_of(data), std::nullopt);
    EXPECT_EQ(entries_of(data), entries);
}

TEST_F(SingleInstanceTest, AHolderThatIsNoWindowOnThisDisplayIsNamedInTheMessageOnly) {
    DirectoryLock held_here(data_dir.path());
    ASSERT_EQ(held_here.state(), DirectoryLock::State::held);
    const Program second = start_program();
    ASSERT_TRUE(eventually([&] { return shows_message_box(second); }, "the message"))
        << read_text_file(second.stderr_file);
    EXPECT_EQ(without_path_breaks(in_program(second, ".__tk__messagebox.msg", "cget", "-text")),
              "Die Adressdatei in " + data_dir.path() + " wird schon von diesem Programm bearbeitet. (Prozess " +
                  std::to_string(getpid()) + ")");
    in_program_async(second, ".__tk__messagebox.ok invoke");
    EXPECT_EQ(wait_for_exit(second), 0);
    EXPECT_EQ(read_text_file(second.stderr_file), "");
    EXPECT_EQ(entries_of(data_dir.path()), std::set<std::string>{});
}

TEST_F(SingleInstanceTest, TheLockGoesWithAKilledProgram) {
    const Program first = start_program();
    ASSERT_TRUE(eventually([&] { return shows_its_table(first); }, "the window"));
    EXPECT_EQ(holder_of(data_dir.path()), first.pid);
    kill(first.pid, SIGKILL);
    EXPECT_EQ(wait_for_exit(first), -1);
    EXPECT_EQ(holder_of(data_dir.path()), std::nullopt);
    EXPECT_EQ(DirectoryLock(data_dir.path()).state(), DirectoryLock::State::held);
    EXPECT_EQ(entries_of(data_dir.path()), std::set<std::string>{});

    // And the next start works on the directory as usual.
    const Program next = start_program();
    ASSERT_TRUE(eventually([&] { return shows_its_table(next); }, "the next window"));
    EXPECT_EQ(holder_of(data_dir.path()), next.pid);
    close_main_window(next);
    EXPECT_EQ(wait_for_exit(next), 0);
}

TEST_F(SingleInstanceTest, ADirectoryThatCannotBeLockedIsUsedWithoutALock) {
    struct Case {
        std::string name;
        std::string directory;
        std::string note;  // on standard error
    };
    const std::string unreadable = data_dir.path() + "/ohne Leserecht";
    const std::vector<Case> cases = {
        {"missing", data_dir.path() + "/fehlt", ""},
        {"no read permission", unreadable,
         "quendal-adress-etiketten-verwaltung: the data directory \"" + unreadable +
             "\" is used without a lock against a second copy of the program: Permission denied\n"},
    };
    // The program may run as nobody: it must reach its settings and files.
    for (const std::string& dir : {home.path(), data_dir.path(), export_dir.path()}) chmod(dir.c_str(), 0755);
    std::filesystem::create_directory(unreadable);
    write_text_file(unreadable + "/" + address_file_name, address_file_of({record_json(0, "x", "A", "a")}));
    chmod(unreadable.c_str(), 0333);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_config(c.directory, export_dir.path());
        chmod(config_file().c_str(), 0644);
        const Program program = start_program(/*as_nobody=*/true);
        ASSERT_TRUE(eventually([&] { return shows_its_table(program); }, "the window"));
        EXPECT_FALSE(holds_a_flock(program.pid));
        EXPECT_EQ(in_program(program, Application::statusbar_path, "cget", "-text"),
                  c.name == "missing" ? "Adressen: 0 | Aktive Adressen: 0 | Total Kaffee: 0"
                                      : "Adressen: 1 | Aktive Adressen: 1 | Total Kaffee: 1");
        close_main_window(program);
        EXPECT_EQ(wait_for_exit(program), 0);
        EXPECT_EQ(read_text_file(program.stderr_file), c.note);
    }
    chmod(unreadable.c_str(), 0755);
}

}  // namespace

/*
 * Starts X servers of a given screen size for the tests, with openbox on them if asked, reads from
 * the X server where windows and their frames lie, and sends real clicks and keys. One XServers
 * object per process keeps what was started, so a second request for the same size and manager
 * gets the same display, and its destructor ends the processes. use_display_of_size() sets
 * DISPLAY, which counts only for connections opened afterwards, so it has to run before Tk starts.
 * xdotool finds its server through the same variable.
 */
#include "x_servers.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
// After GoogleTest, whose names Xlib's macros would take.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <tk.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

#include "eventually.h"

namespace {

// Returns in the parent only, with the child's pid or -1 when the fork failed; the caller has to
// wait for the child. A program that cannot be run shows only later, as exit status 127.
pid_t spawn(const std::vector<std::string>& words, const std::string& display = "", const std::string& home = "") {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    if (!home.empty()) {
        // The window manager's own files stay in the test's directory.
        setenv("HOME", home.c_str(), 1);
        // These would take precedence over the directories below HOME.
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
            unsetenv(name);
        }
    }
    // _exit and not exit: the child is a copy of the test process, and exit would run its static
    // destructors, among them the one that ends the X servers.
    if (!std::freopen("/dev/null", "w", stderr) || !std::freopen("/dev/null", "w", stdout)) _exit(126);
    std::vector<char*> argv;
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

// Whether the window manager on `display` has announced itself: the root
// window names its check window, and that window names itself, as the
// window manager sets them once it manages the screen.
bool window_manager_announced(const std::string& display_name) {
    Display* display = XOpenDisplay(display_name.c_str());
    if (!display) return false;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const auto named_window = [&](Window on) -> Window {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        Window named = None;
        if (XGetWindowProperty(display, on, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
                Success &&
            type == XA_WINDOW && count == 1) {
            // Xlib hands out 32-bit property items as unsigned long, also where that has 64 bits.
            named = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
        }
        if (data) XFree(data);
        return named;
    };
    const Window child = named_window(DefaultRootWindow(display));
    const bool announced = child != None && named_window(child) == child;
    XCloseDisplay(display);
    return announced;
}

class XServers {
public:
    XServers() = default;
    // A copy would end the same processes a second time.
    XServers(const XServers&) = delete;
    XServers& operator=(const XServers&) = delete;
    ~XServers() {
        for (const auto& [key, server] : servers_) {
            // The window manager goes before the server it is connected to. A pid of -1 stands for
            // "none" and must not reach kill(), where it means every process that may be
            // signalled.
            for (const pid_t pid : {server.window_manager, server.pid}) {
                if (pid <= 0) continue;
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
        }
        for (const std::string& home : homes_) {
            std::error_code ignored;
            std::filesystem::remove_all(home, ignored);
        }
    }

    std::string display_for(const ScreenSize& size, WindowManager manager) {
        const std::string screen = std::to_string(size.width) + "x" + std::to_string(size.height);
        const std::string key = screen + (manager == WindowManager::openbox ? " openbox" : "");
        if (auto found = servers_.find(key); found != servers_.end()) return found->second.display;
        // From display :98 upwards (QUENDAL_TEST_DISPLAY_BASE sets another start).
        const char* base_text = std::getenv("QUENDAL_TEST_DISPLAY_BASE");
        const int base = base_text ? std::atoi(base_text) : 98;
        for (int number = base; number < base + 40; ++number) {
            if (const pid_t pid = start(number, screen); pid > 0) {
                // Entered before openbox is started, so that the destructor ends the server even
                // if openbox fails.
                Server& server = servers_[key] = {pid, -1, ":" + std::to_string(number)};
                if (manager == WindowManager::openbox && !start_openbox(server)) return "";
                return server.display;
            }
        }
        return "";
    }

private:
    struct Server {
        pid_t pid;
        pid_t window_manager;
        std::string display;
    };
    // Xvfb writes the display's number to -displayfd once it takes
    // connections, and nothing when the display is in use.
    static pid_t start(int number, const std::string& size) {
        int ready[2];
        if (pipe(ready) != 0) return -1;
        const pid_t pid = fork();
        if (pid == 0) {
            close(ready[0]);
            const std::string display = ":" + std::to_string(number);
            const std::string screen = size + "x24";
            const std::string fd = std::to_string(ready[1]);
            if (!std::freopen("/dev/null", "w", stderr)) _exit(126);
            // -noreset: the server would otherwise start afresh each time its
            // last client leaves, which a window manager starting meanwhile
            // does not survive.
            execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
                   "-displayfd", fd.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // While the parent holds the writing end too, the read below never sees the end of the
        // pipe, and it would hang if Xvfb quits without an answer.
        close(ready[1]);
        // The whole line: Xvfb ends itself when it cannot write all of it.
        std::string answer;
        char c = 0;
        while (pid > 0 && read(ready[0], &c, 1) == 1 && c != '\n') answer += c;
        close(ready[0]);
        // An empty answer means that the server did not come up; the ended child is collected and
        // display_for() tries the next number.
        if (!answer.empty()) return pid;
        if (pid > 0) waitpid(pid, nullptr, 0);
        return -1;
    }

    // Started, and running once it has announced itself; a window mapped
    // after that is the window manager's to place and frame.
    bool start_openbox(Server& server) {
        char home[] = "/tmp/quendal-openbox-XXXXXX";
        if (!mkdtemp(home)) return false;
        homes_.emplace_back(home);
        server.window_manager = spawn({"openbox", "--sm-disable"}, server.display, home);
        if (server.window_manager <= 0) return false;
        bool ended = false;
        const bool running = eventually([&] {
            // With WNOHANG this gives 0 while openbox runs and its pid once it has ended, so a
            // failed start stops the waiting early.
            if (waitpid(server.window_manager, nullptr, WNOHANG) == server.window_manager) ended = true;
            return ended || window_manager_announced(server.display);
        });
        // The pid has been collected and may be given to another process, so the destructor must
        // not signal it.
        if (ended) server.window_manager = -1;
        return running && !ended;
    }

    std::map<std::string, Server> servers_;
    std::vector<std::string> homes_;
};

XServers& servers() {
    // Created at the first request and destroyed when the process exits normally.
    static XServers started;
    return started;
}

struct XWindow {
    Display* display = nullptr;
    Window window = None;
};

XWindow x_window_of(tk::Interp& interp, const std::string& path) {
    const Tk_Window window = Tk_NameToWindow(interp.get(), path.c_str(), Tk_MainWindow(interp.get()));
    if (!window) return {};
    return {Tk_Display(window), Tk_WindowId(window)};
}

// The parents of `window` up to the root's child, innermost first.
std::vector<Window> ancestors(Display* display, Window window) {
    // For a toplevel in its wrapper in a frame this gives the wrapper, then the frame; without a
    // window manager, the wrapper alone.
    std::vector<Window> found;
    for (;;) {
        Window root = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count)) break;
        if (children) XFree(children);
        if (parent == root || parent == None) break;
        found.push_back(parent);
        window = parent;
    }
    return found;
}

void run_xdotool(const std::vector<std::string>& words) {
    std::vector<std::string> command{"xdotool"};
    command.insert(command.end(), words.begin(), words.end());
    const pid_t pid = spawn(command);
    int status = 0;
    // Waits for xdotool to end. A failure here is recorded but leaves only this function, so the
    // calling test goes on.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "xdotool " << words.front() << " failed";
}

}  // namespace

std::string display_of_size(const ScreenSize& size, WindowManager manager) {
    return servers().display_for(size, manager);
}

bool use_display_of_size(const ScreenSize& size, WindowManager manager) {
    const std::string display = display_of_size(size, manager);
    if (display.empty()) return false;
    setenv("DISPLAY", display.c_str(), 1);
    return true;
}

ScreenBox outer_box(tk::Interp& interp, const std::string& window) {
    const XWindow toplevel = x_window_of(interp, window);
    if (!toplevel.display || toplevel.window == None) return {};
    const std::vector<Window> around = ancestors(toplevel.display, toplevel.window);
    // The outermost window is a child of the root, so its x and y are already screen coordinates.
    const Window outer = around.empty() ? toplevel.window : around.back();
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(toplevel.display, outer, &attributes)) return {};
    // X counts the border outside the width: 100 with a border of 1 takes up 102.
    return {attributes.x, attributes.y, attributes.width + 2 * attributes.border_width,
            attributes.height + 2 * attributes.border_width};
}

// Tk puts each toplevel into a wrapper of its own; a window manager puts
// the wrapper into its frame.
bool framed_by_window_manager(tk::Interp& interp, const std::string& window) {
    const XWindow toplevel = x_window_of(interp, window);
    return toplevel.display && toplevel.window != None && ancestors(toplevel.display, toplevel.window).size() >= 2;
}

void real_click(int root_x, int root_y) {
    run_xdotool({"mousemove", "--sync", std::to_string(root_x), std::to_string(root_y), "click", "1"});
}

void real_typing(const std::string& text) { run_xdotool({"type", "--delay", "20", text}); }

namespace {

int count_press(ClientData counter, XEvent* event) {
    if (event->type == ButtonPress) ++*static_cast<int*>(counter);
    // 0 lets Tk go on handling the event; any other value would swallow the click.
    return 0;
}

}  // namespace

ButtonPressCount::ButtonPressCount() { Tk_CreateGenericHandler(count_press, &count_); }
// Tk finds the handler by the same function and pointer, and must forget it before the counter is
// gone.
ButtonPressCount::~ButtonPressCount() { Tk_DeleteGenericHandler(count_press, &count_); }

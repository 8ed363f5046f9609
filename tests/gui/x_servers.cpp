#include "x_servers.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

class XServers {
public:
    XServers() = default;
    XServers(const XServers&) = delete;
    XServers& operator=(const XServers&) = delete;
    ~XServers() {
        for (const auto& [size, server] : servers_) {
            kill(server.pid, SIGTERM);
            waitpid(server.pid, nullptr, 0);
        }
    }

    std::string display_for(const ScreenSize& size) {
        const std::string key = std::to_string(size.width) + "x" + std::to_string(size.height);
        if (auto found = servers_.find(key); found != servers_.end()) return found->second.display;
        // From display :98 upwards (QUENDAL_TEST_DISPLAY_BASE sets another start).
        const char* base_text = std::getenv("QUENDAL_TEST_DISPLAY_BASE");
        const int base = base_text ? std::atoi(base_text) : 98;
        for (int number = base; number < base + 40; ++number) {
            if (const pid_t pid = start(number, key); pid > 0) {
                servers_[key] = {pid, ":" + std::to_string(number)};
                return servers_[key].display;
            }
        }
        return "";
    }

private:
    struct Server {
        pid_t pid;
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
            execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-displayfd",
                   fd.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        // The whole line: Xvfb ends itself when it cannot write all of it.
        std::string answer;
        char c = 0;
        while (pid > 0 && read(ready[0], &c, 1) == 1 && c != '\n') answer += c;
        close(ready[0]);
        if (!answer.empty()) return pid;
        if (pid > 0) waitpid(pid, nullptr, 0);
        return -1;
    }
    std::map<std::string, Server> servers_;
};

XServers& servers() {
    static XServers started;
    return started;
}

}  // namespace

std::string display_of_size(const ScreenSize& size) { return servers().display_for(size); }

bool use_display_of_size(const ScreenSize& size) {
    const std::string display = display_of_size(size);
    if (display.empty()) return false;
    setenv("DISPLAY", display.c_str(), 1);
    return true;
}

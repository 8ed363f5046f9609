/*
 * Builds a complete cupsd installation inside a temporary directory, runs it as a child process
 * and reads back what its queues printed. The constructor writes the filter, the configuration and
 * the queues, hands the files to the service's user when run as root, and returns only once the
 * socket accepts connections. Clients then call use() to point libcups there; arrived() and
 * final_state() ask through that same default connection, so they need use() first. Waiting goes
 * through eventually(), and the destructor stops the process before root_ is destroyed.
 */
#include "private_cups.h"

#include <cups/cups.h>
#include <grp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "eventually.h"

namespace {

using namespace std::chrono_literals;

// A raw-like queue: its PPD runs a filter that passes the PDF on unchanged,
// and the scheduler writes what comes out into a file. (A queue without a
// PPD writes nothing to a file device when there is no filter at all.)
const char* const pass_through_ppd = R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "ETIKETT.PPD"
*Manufacturer: "Quendal"
*Product: "(Etiketten)"
*ModelName: "Etiketten"
*ShortNickName: "Etiketten"
*NickName: "Etiketten"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter: "@FORMAT@ 0 @FILTER@"
*OpenUI *PageSize: PickOne
*DefaultPageSize: A4
*PageSize A4/A4: ""
*CloseUI: *PageSize
*DefaultPageRegion: A4
*PageRegion A4/A4: ""
*DefaultImageableArea: A4
*ImageableArea A4/A4: "0 0 595 842"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
)ppd";

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement that contains `from` is not
    // replaced again. `from` must not be empty, as an empty string is found at every position.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

}  // namespace

PrivateCups::PrivateCups(const std::vector<Queue>& queues) {
    namespace fs = std::filesystem;
    for (const char* dir : {"conf/ppd", "spool/tmp", "cache", "state", "log", "out", "client", "home"}) {
        fs::create_directories(root_.file(dir));
    }
    // CUPS hands a filter the job options as its fifth argument and, if there is one, the input
    // file as its sixth; without a file the data comes on standard input. The script saves the
    // options under the queue's name, then lets cat pass the document on.
    write_text_file(root_.file("pass-through"),
                    "#!/bin/sh\nprintf '%s' \"$5\" > " + root_.file("out") +
                        "/\"$PRINTER\".options\nif [ -n \"$6\" ]; then exec cat \"$6\"; else exec cat; fi\n");
    fs::permissions(root_.file("pass-through"), fs::perms(0755));
    // Every directory and log is named, so that the service does not fall back on the machine's
    // own. FileDevice Yes is needed because cupsd otherwise refuses queues that print to a file.
    write_text_file(root_.file("conf/cups-files.conf"),
                    "ServerRoot " + root_.file("conf") + "\nRequestRoot " + root_.file("spool") + "\nTempDir " +
                        root_.file("spool/tmp") + "\nCacheDir " + root_.file("cache") + "\nStateDir " +
                        root_.file("state") + "\nPrintcap " + root_.file("state/printcap") + "\nErrorLog " +
                        root_.file("log/error_log") + "\nAccessLog " + root_.file("log/access_log") + "\nPageLog " +
                        root_.file("log/page_log") + "\nFileDevice Yes\n");
    write_text_file(root_.file("conf/cupsd.conf"), "Listen " + socket() + R"(
LogLevel info
Browsing No
WebInterface No
DefaultAuthType None
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
)");
    std::string printers;
    for (const Queue& queue : queues) {
        printers += std::string(queue.is_default ? "<DefaultPrinter " : "<Printer ") + queue.name + ">\n";
        if (!queue.description.empty()) printers += "Info " + queue.description + "\n";
        printers += "DeviceURI file://" + output(queue.name) + "\n";
        // Stopped and Accepting are independent: a stopped queue that accepts still takes jobs,
        // but they stay pending.
        printers += std::string("State ") + (queue.stopped ? "Stopped\nStateMessage Papierstau\n" : "Idle\n");
        printers += std::string("Accepting ") + (queue.accepting ? "Yes\n" : "No\n");
        printers += std::string(queue.is_default ? "</DefaultPrinter>\n" : "</Printer>\n");
        // cupsd finds a queue's PPD by name, as ppd/<queue>.ppd below ServerRoot. The queue's
        // format becomes the source type in the cupsFilter line, which sends such documents
        // through the filter.
        write_text_file(
            root_.file("conf/ppd/" + queue.name + ".ppd"),
            replaced(replaced(pass_through_ppd, "@FILTER@", root_.file("pass-through")), "@FORMAT@", queue.format));
    }
    write_text_file(root_.file("conf/printers.conf"), printers);
    if (geteuid() == 0) {
        // Has to follow the last file written and precede start(): the child gives up root and
        // could otherwise not write to its spool, state and output directories. The iterator does
        // not yield the top directory, so that one is changed separately.
        for (const auto& entry : fs::recursive_directory_iterator(root_.path())) {
            if (lchown(entry.path().c_str(), 65534, 65534) != 0) throw std::runtime_error("chown failed");
        }
        if (chown(root_.path().c_str(), 65534, 65534) != 0) throw std::runtime_error("chown failed");
    }
    start();
}

PrivateCups::~PrivateCups() {
    // kill() with 0 would signal this process's whole group, and with -1 every process it may
    // signal.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // Polls without blocking, so that a service that ignores SIGTERM can still be killed after the
    // deadline. Either way waitpid() collects the child and leaves no zombie.
    if (eventually([this] { return waitpid(pid_, nullptr, WNOHANG) == pid_; })) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

std::string PrivateCups::arrived(const std::string& queue) const {
    const bool all_there = eventually([&] {
        cups_job_t* jobs = nullptr;
        const int active = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ACTIVE);
        cupsFreeJobs(active, jobs);
        // Both conditions are needed: the file can exist while the job is still writing it, and no
        // job may be active before anything was printed. A failed request gives -1, not 0, and is
        // asked again. On a stopped queue a waiting job stays active, so the call takes the full
        // deadline and returns "".
        return active == 0 && path_exists(output(queue));
    });
    return all_there ? read_text_file(output(queue)) : "";
}

std::optional<ipp_jstate_t> PrivateCups::final_state(const std::string& queue, int job) {
    std::optional<ipp_jstate_t> state;
    eventually([&] {
        cups_job_t* jobs = nullptr;
        const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
        // Cleared in each round, so that a job missing from the latest list does not keep the
        // state of an earlier one.
        state.reset();
        for (int k = 0; k < count; ++k) {
            if (jobs[k].id == job) state = jobs[k].state;
        }
        cupsFreeJobs(count, jobs);
        // The IPP job states are ordered: pending, held and processing (3 to 5) lie below stopped
        // (6), while canceled, aborted and completed (7 to 9) lie above. Processing keeps the loop
        // waiting; stopped already counts as an end.
        return state && *state >= IPP_JSTATE_STOPPED;
    });
    if (state && *state < IPP_JSTATE_STOPPED) state.reset();
    return state;
}

std::string PrivateCups::log() const {
    return path_exists(root_.file("log/error_log")) ? read_text_file(root_.file("log/error_log")) : "";
}

void PrivateCups::use(bool own_home) const {
    // The variables are set before the server is reset, since libcups works out its default server
    // anew after that. They stay set for the rest of the process.
    setenv("CUPS_SERVER", socket().c_str(), 1);
    setenv("CUPS_SERVERROOT", root_.file("client").c_str(), 1);
    if (own_home) setenv("HOME", root_.file("home").c_str(), 1);
    cupsSetServer(nullptr);  // forget the connection to any other service
}

void PrivateCups::start() {
    // The paths are built before fork(), which leaves the child little to do before it becomes
    // cupsd.
    const std::string conf = root_.file("conf/cupsd.conf");
    const std::string files = root_.file("conf/cups-files.conf");
    const std::string log = root_.file("log/cupsd.out");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // Groups go first, because after setuid() the child may no longer change them. The death
        // signal is requested only afterwards, since Linux clears it when the effective user
        // changes.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
        // The service ends with the test, however the test ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (!freopen(log.c_str(), "w", stdout) || !freopen(log.c_str(), "a", stderr)) _exit(126);
        // With -f cupsd stays in the foreground, so pid_ remains the service's own process, which
        // waitpid() and kill() depend on.
        execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl() fails. _exit() skips the exit handlers and buffered output
        // inherited from the test process.
        _exit(127);
    }
    bool ended = false;
    const bool answers = eventually([&] {
        ended = waitpid(pid_, nullptr, WNOHANG) == pid_;
        // A service that has ended also stops the wait, so a bad configuration shows at once and
        // not after the deadline. That is why `ended` is checked before `answers` below.
        return ended || accepts_connections();
    });
    if (ended) {
        // waitpid() has already collected the child, so the number may be given to another
        // process.
        pid_ = 0;
        throw std::runtime_error("cupsd ended at start:\n" + this->log());
    }
    if (!answers) throw std::runtime_error("cupsd does not answer:\n" + this->log());
}

bool PrivateCups::accepts_connections() const {
    // The :: is needed because the member socket() hides the system call.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket().c_str());
    // Succeeds only when a process is listening; a socket file alone is not enough.
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

// Checks the same path that start() executes, so a test can ask before it builds a PrivateCups.
bool have_cupsd() { return access("/usr/sbin/cupsd", X_OK) == 0; }

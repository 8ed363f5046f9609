// A writer killed at any moment leaves each of the three files either as it
// was or complete with the new content: never empty, never a mix. A helper
// process rewrites the file in a loop and is killed with SIGKILL, hundreds
// of times: at random moments, and as a write begins.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "export/label_export.h"
#include "settings/config.h"
#include "store/connector.h"
#include "system/atomic_file.h"
#include "test_files.h"

namespace {

// Forking a process under AddressSanitizer costs many times more; fewer
// rounds keep the sanitizer run short.
#if defined(__SANITIZE_ADDRESS__)
constexpr int rounds = 100;
#else
constexpr int rounds = 250;
#endif

// A private directory in memory when there is a tmpfs: a kill tests the
// rename, not the disk, and without the disk's fsync a round takes a
// fraction of the time.
class ScratchDir {
public:
    ScratchDir() {
        std::error_code error;
        const bool in_memory = std::filesystem::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK) == 0;
        std::string pattern = (in_memory ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path()) /
                              "quendal-crash-XXXXXX";
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// An address list of realistic size; `variant` changes every record.
AddressList addresses(int count, const std::string& variant) {
    AddressList list;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        list.push_back({{"record_id", i},
                        {"aktiv", i % 3 ? "x" : ""},
                        {"firma", i % 2 ? "Kaffeerösterei " + variant + " " + n + " GmbH" : ""},
                        {"name", "Müller-" + variant + " " + n},
                        {"strasse", "Bahnhofstrasse " + n},
                        {"plzort", std::to_string(8000 + i) + " Zürich"},
                        {"email", "kunde" + n + "@beispiel-" + variant + ".ch"},
                        {"anzahl", std::to_string(1 + (i + variant.size()) % 4)}});
    }
    return list;
}

// Files created in a directory, as inotify reports them.
class DirectoryWatch {
public:
    explicit DirectoryWatch(const std::string& directory) : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
        if (fd_ < 0 || ::inotify_add_watch(fd_, directory.c_str(), IN_CREATE) < 0)
            throw std::runtime_error("cannot watch " + directory);
    }
    ~DirectoryWatch() { ::close(fd_); }
    DirectoryWatch(const DirectoryWatch&) = delete;
    DirectoryWatch& operator=(const DirectoryWatch&) = delete;

    // Forgets what was created so far.
    void forget() const {
        alignas(inotify_event) char buffer[4096];
        while (::read(fd_, buffer, sizeof buffer) > 0) {
        }
    }

    // Waits for the next file created; its name, or "" when none comes
    // within a minute (the writer must have stopped).
    std::string next_created() const {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            pollfd ready = {fd_, POLLIN, 0};
            if (::poll(&ready, 1, 60'000) != 1) return "";
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) continue;
            // The first event will do: the caller acts at once.
            const auto* event = reinterpret_cast<const inotify_event*>(buffer);
            if (event->len > 0) return event->name;
        }
    }

private:
    int fd_;
};

// Waits until a writer creates its temporary file: a file that was not in
// the directory `before`. False when none appears.
bool next_temporary_file(const DirectoryWatch& watch, const std::set<std::string>& before) {
    watch.forget();  // those of the writes already done
    for (;;) {
        const std::string name = watch.next_created();
        if (name.empty()) return false;
        if (!before.count(name)) return true;
    }
}

struct KillReport {
    int writes = 0;                       // complete writes the killed helpers reported
    int kills_mid_write = 0;              // kills that left a temporary file behind
    int kills_mid_write_on_creation = 0;  // those of them that followed the creation
    std::set<int> versions_seen;
};

// Runs `write_version(v)` for v = 0, 1, 0, 1, ... in a helper process and
// kills it `rounds` times: in even rounds at a random moment, in odd ones as
// soon as a temporary file appears, the start of a write. After every kill the file at
// `path` must be exactly one of the versions (`which_version` gives -1 for
// anything else), and `directory` may hold, besides the files it held before,
// at most the one temporary file of the killed helper.
// NOLINTNEXTLINE(readability-function-cognitive-complexity): each round's checks of the killed write belong together
KillReport kill_writer_repeatedly(const std::string& directory, const std::string& path,
                                  const std::function<void(int)>& write_version,
                                  const std::function<int(const std::string&)>& which_version) {
    KillReport report;
    const std::set<std::string> before = entries_of(directory);

    // Kill within about two writes, so that the moments spread over a whole write.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 4; ++i) write_version(i % 2);
    const auto per_write =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start) / 4;
    std::uniform_int_distribution<long> delay_us(0, std::max<long>(200, 2 * per_write.count()));
    std::mt19937 random(20240607);

    const DirectoryWatch watch(directory);
    for (int round = 0; round < rounds; ++round) {
        int pipe_fds[2];
        if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
        const pid_t parent = ::getpid();
        const pid_t child = ::fork();
        if (child < 0) throw std::runtime_error("fork failed");
        if (child == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(1);
            ::close(pipe_fds[0]);
            for (int version = round % 2;; version ^= 1) {
                try {
                    write_version(version);
                } catch (...) {
                    ::_exit(2);
                }
                if (::write(pipe_fds[1], "w", 1) != 1) ::_exit(3);
            }
        }
        ::close(pipe_fds[1]);
        // Wait for the first complete write, so every kill hits the loop.
        char byte;
        const bool started = ::read(pipe_fds[0], &byte, 1) == 1;
        if (round % 2 == 0) {
            // A random moment of the loop.
            std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        } else if (started && !next_temporary_file(watch, before)) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            ADD_FAILURE() << "round " << round << ": no temporary file appeared";
            break;
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        char buffer[4096];
        ssize_t n;
        int writes = started ? 1 : 0;
        while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) writes += static_cast<int>(n);
        ::close(pipe_fds[0]);
        if (!started || !WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
            ADD_FAILURE() << "round " << round << ": the helper failed before the kill (status " << status << ")";
            break;
        }
        report.writes += writes;

        const int version = which_version(read_text_file(path));
        if (version < 0) {
            ADD_FAILURE() << "round " << round << ": the file is neither the old nor the new content";
            break;
        }
        report.versions_seen.insert(version);

        std::vector<std::string> extra;
        for (const std::string& name : entries_of(directory)) {
            if (std::find(before.begin(), before.end(), name) == before.end()) extra.push_back(name);
        }
        if (extra.size() > 1) {
            ADD_FAILURE() << "round " << round << ": " << extra.size() << " leftover files, e.g. " << extra[0];
            break;
        }
        if (!extra.empty()) ++report.kills_mid_write;
        if (!extra.empty() && round % 2) ++report.kills_mid_write_on_creation;
    }

    // The next write that succeeds clears what killed writers left behind.
    write_version(0);
    EXPECT_EQ(entries_of(directory).size(), before.size());
    return report;
}

void expect_real_kills(const KillReport& report) {
    if (testing::Test::HasFailure()) return;  // the loop stopped early
    std::printf("%d kills, %d of them mid-write (%d at a creation); %d complete writes\n", rounds,
                report.kills_mid_write, report.kills_mid_write_on_creation, report.writes);
    EXPECT_GE(report.writes, rounds);
    EXPECT_EQ(report.versions_seen, (std::set<int>{0, 1}));
    // Kills between the start of a write and its rename, the moments that
    // matter. Every other kill follows the creation of a temporary file at
    // once; the writer would have to finish its whole write before this
    // process wakes, in every one of those rounds, for none to land there.
    EXPECT_GE(report.kills_mid_write_on_creation, 1) << "of " << rounds / 2 << " kills on a creation";
}

class CrashSafetyTest : public testing::Test {
protected:
    void SetUp() override {
        scoped_home.emplace(home.path());
        config = std::make_unique<Config>();
        config->set("json", "path", data.path());
        config->set("csv", "path", out.path());
    }

    ScratchDir home, data, out;
    std::optional<ScopedHome> scoped_home;
    std::unique_ptr<Config> config;
};

TEST_F(CrashSafetyTest, AddressFileRewrittenByTheStore) {
    // Each version differs in every record; the store rewrites the whole file
    // for the one update that changes a record in the middle, whose notes make
    // the two versions differ in length too.
    const AddressList base = addresses(300, "A");
    AddressList versions[2] = {base, base};
    versions[0][150]["notiz"] = std::string(200, 'k');
    versions[1][150]["notiz"] = std::string(30000, 'L');
    versions[1][150]["name"] = "Geändert";
    write_text_file(join_path(data.path(), address_file_name), format_address_file(versions[0]));

    JSONConnector store(*config);
    const KillReport report = kill_writer_repeatedly(
        data.path(), store.json_file(),
        [&](int version) {
            JSONConnector writer(*config);
            writer.update_record(versions[version][150]);
        },
        [&](const std::string& text) {
            try {
                const AddressList loaded = parse_address_file(text, "file");
                for (int v : {0, 1}) {
                    if (loaded == versions[v]) return v;
                }
            } catch (const AddressFileError&) {
            }
            return -1;
        });
    expect_real_kills(report);
    EXPECT_EQ(store.get_all(), versions[0]);
}

TEST_F(CrashSafetyTest, SettingsFileRewrittenBySet) {
    const std::string values[2] = {"Quendal Kaffee AG", "Anna Muster, Rösterei am Bahnhof, Abteilung Versand"};
    std::string texts[2];
    for (int v : {1, 0}) {
        config->set("absender", "0", values[v]);
        texts[v] = read_text_file(config->config_file());
    }
    const std::string directory = std::filesystem::path(config->config_file()).parent_path();

    const KillReport report = kill_writer_repeatedly(
        directory, config->config_file(), [&](int version) { Config().set("absender", "0", values[version]); },
        [&](const std::string& text) { return text == texts[0]   ? 0
                                              : text == texts[1] ? 1
                                                                 : -1; });
    expect_real_kills(report);
    EXPECT_EQ(Config().get("absender", "0"), values[0]);
}

TEST_F(CrashSafetyTest, LabelFileRewrittenByTheExport) {
    for (int i = 0; i < 4; ++i) config->set("absender", std::to_string(i), "Absenderzeile " + std::to_string(i));
    const AddressList lists[2] = {addresses(200, "A"), addresses(120, "Zweite Fassung")};
    const std::string csv_file = join_path(out.path(), label_file_name);
    std::string texts[2];
    for (int v : {1, 0}) {
        export_labels(lists[v], *config, csv_file);
        texts[v] = read_text_file(csv_file);
    }
    ASSERT_NE(texts[0], texts[1]);

    const KillReport report = kill_writer_repeatedly(
        out.path(), csv_file, [&](int version) { export_labels(lists[version], *config, csv_file); },
        [&](const std::string& text) { return text == texts[0]   ? 0
                                              : text == texts[1] ? 1
                                                                 : -1; });
    expect_real_kills(report);
}

TEST(AbandonedTemporaryFiles, OnlyThoseOfDeadWritersAreRemoved) {
    TempDir dir;
    const std::string path = dir.file("f.json");
    write_text_file(path, "old");
    // What a killed writer leaves, and files that only look alike.
    write_text_file(dir.file(".f.json.Ab12Cd.tmp"), "half");
    const std::vector<std::string> kept = {".f.json.backup", ".f.json.Ab12Cd.tmp~", "f.json.Ab12Cd.tmp",
                                           ".g.json.Ab12Cd.tmp", ".f.json.toolong.tmp"};
    for (const std::string& name : kept) write_text_file(dir.file(name), "user's");

    AtomicFileWriter live(path);  // a writer still at work
    live.write("from the live writer");
    write_file_atomically(path, "new");

    const std::set<std::string> names = entries_of(dir.path());
    std::vector<std::string> expected = kept;
    expected.emplace_back("f.json");
    std::sort(expected.begin(), expected.end());
    // The live writer's file is still there; the dead one's is gone.
    ASSERT_EQ(names.size(), expected.size() + 1);
    for (const std::string& name : expected) EXPECT_TRUE(names.count(name)) << name;
    EXPECT_EQ(std::find(names.begin(), names.end(), ".f.json.Ab12Cd.tmp"), names.end());

    live.commit();
    EXPECT_EQ(read_text_file(path), "from the live writer");
    EXPECT_EQ(entries_of(dir.path()).size(), expected.size());
}

// A writer in a process of its own that has made its temporary file and
// written into it; it commits when told, or is killed there.
class WriterProcess {
public:
    WriterProcess(const std::string& path, const std::string& content) {
        if (::pipe(ready_) != 0 || ::pipe(go_) != 0) throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            AtomicFileWriter writer(path);
            writer.write(content);
            char byte = 1;
            if (::write(ready_[1], &byte, 1) != 1 || ::read(go_[0], &byte, 1) != 1) std::_Exit(1);
            writer.commit();
            std::_Exit(0);
        }
        char byte = 0;
        if (::read(ready_[0], &byte, 1) != 1) throw std::runtime_error("the writer did not start");
    }
    ~WriterProcess() {
        if (pid_ > 0) end(SIGKILL);
        for (const int fd : {ready_[0], ready_[1], go_[0], go_[1]}) ::close(fd);
    }
    WriterProcess(const WriterProcess&) = delete;
    WriterProcess& operator=(const WriterProcess&) = delete;

    // Its exit status once it has committed.
    int commit() {
        const char byte = 1;
        if (::write(go_[1], &byte, 1) != 1) return -1;
        return end(0);
    }
    void kill() { end(SIGKILL); }

private:
    int end(int signal) {
        if (signal) ::kill(pid_, signal);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t pid_ = -1;
    int ready_[2] = {-1, -1};
    int go_[2] = {-1, -1};
};

// Files beside `directory`'s entries `before`.
std::set<std::string> added_to(const std::string& directory, const std::set<std::string>& before) {
    std::set<std::string> added;
    for (const std::string& name : entries_of(directory)) {
        if (!before.count(name)) added.insert(name);
    }
    return added;
}

}  // namespace

// What the start removes beside each of the program's files: the temporary
// file of a writer that was killed, not that of one still at work in another
// program, whose commit then goes through; beside a link's target too.
TEST(AbandonedTemporaryFiles, AtTheStartOnlyThoseNoRunningWriterHoldsGo) {
    TempDir dir;
    const std::string path = dir.file("f.json");
    write_text_file(path, "old");
    const std::set<std::string> before = entries_of(dir.path());

    WriterProcess killed(path, "half");
    killed.kill();
    const std::set<std::string> abandoned = added_to(dir.path(), before);
    ASSERT_EQ(abandoned.size(), 1u);
    WriterProcess live(path, "from the live writer");
    const std::set<std::string> both = added_to(dir.path(), before);
    ASSERT_EQ(both.size(), 2u);

    std::filesystem::create_symlink("f.json", dir.file("link.json"));
    remove_abandoned_temporaries(dir.file("link.json"));
    std::set<std::string> left = added_to(dir.path(), before);
    left.erase("link.json");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(abandoned.count(*left.begin()), 0u) << "the killed writer's file is still there";

    EXPECT_EQ(live.commit(), 0);
    EXPECT_EQ(read_text_file(path), "from the live writer");
    EXPECT_EQ(added_to(dir.path(), before), std::set<std::string>{"link.json"});
}

// A writer killed at any moment leaves each of the three files either as it
// was or complete with the new content: never empty, never a mix. A helper
// process rewrites the file in a loop and is killed with SIGKILL at random
// moments, hundreds of times.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <csignal>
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

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "atomic_file.h"
#include "config.h"
#include "connector.h"
#include "label_export.h"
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
        std::string pattern =
            (in_memory ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path()) /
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

struct KillReport {
    int writes = 0;              // complete writes the killed helpers reported
    int kills_mid_write = 0;     // kills that left a temporary file behind
    std::set<int> versions_seen;
};

// Runs `write_version(v)` for v = 0, 1, 0, 1, ... in a helper process and
// kills it at a random moment, `rounds` times. After every kill the file at
// `path` must be exactly one of the versions (`which_version` gives -1 for
// anything else), and `directory` may hold, besides the files it held before,
// at most the one temporary file of the killed helper.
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
        } else {
            // Shortly after a temporary file shows: the moments of a write
            // that matter most, which random moments hit less often.
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
            while (entries_of(directory).size() == before.size() && std::chrono::steady_clock::now() < give_up) {
            }
            std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random) / 20));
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
    }

    // The next write that succeeds clears what killed writers left behind.
    write_version(0);
    EXPECT_EQ(entries_of(directory).size(), before.size());
    return report;
}

void expect_real_kills(const KillReport& report) {
    if (testing::Test::HasFailure()) return;  // the loop stopped early
    std::printf("%d kills, %d of them mid-write; %d complete writes\n", rounds, report.kills_mid_write,
                report.writes);
    EXPECT_GE(report.writes, rounds);
    EXPECT_EQ(report.versions_seen, (std::set<int>{0, 1}));
    // Kills between the start of a write and its rename, the moments that
    // matter; none would mean the test never hit a write. How many land there
    // depends on the machine's load (dozens when idle, a few when busy).
    EXPECT_GE(report.kills_mid_write, 1) << "of " << rounds << " kills";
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
        [&](const std::string& text) { return text == texts[0] ? 0 : text == texts[1] ? 1 : -1; });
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
        [&](const std::string& text) { return text == texts[0] ? 0 : text == texts[1] ? 1 : -1; });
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
    expected.push_back("f.json");
    std::sort(expected.begin(), expected.end());
    // The live writer's file is still there; the dead one's is gone.
    ASSERT_EQ(names.size(), expected.size() + 1);
    for (const std::string& name : expected)
        EXPECT_TRUE(names.count(name)) << name;
    EXPECT_EQ(std::find(names.begin(), names.end(), ".f.json.Ab12Cd.tmp"), names.end());

    live.commit();
    EXPECT_EQ(read_text_file(path), "from the live writer");
    EXPECT_EQ(entries_of(dir.path()).size(), expected.size());
}

}  // namespace

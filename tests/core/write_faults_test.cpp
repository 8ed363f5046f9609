// Writes that fail: a file size limit, a full file system and a file the user
// may not write. For each of the three files the old content stays whole,
// nothing half-written is left beside it, and the error names the file and
// the reason (the window shows that message). Each case runs in a child
// process, which takes the limit, the small file system (in a mount namespace
// of its own) or the ordinary user's rights with it.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "atomic_file.h"
#include "config.h"
#include "connector.h"
#include "label_export.h"
#include "test_files.h"

namespace {

constexpr const char* skip_mark = "SKIP: ";

// The three files, each with an old content and a new one of 100 KB or more.
struct FileCase {
    const char* name;
    std::function<std::string(Config&)> path;
    std::function<void(Config&)> write_old;
    std::function<void(Config&)> write_new;
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

AddressRecord address(RecordId id, const std::string& name, const std::string& anzahl) {
    return {{"record_id", id}, {"aktiv", "x"},  {"firma", "Rösterei"},   {"name", name},
            {"strasse", "Weg 1"}, {"plzort", "8000 Zürich"}, {"email", ""}, {"anzahl", anzahl}};
}

const std::vector<FileCase>& file_cases() {
    static const std::vector<FileCase> cases = {
        {"address file",
         [](Config& config) { return JSONConnector(config).json_file(); },
         [](Config& config) {
             JSONConnector store(config);
             for (const char* name : {"Anna", "Ben", "Clara"}) {
                 AddressRecord record = address(0, name, "1");
                 store.create_new(record);
             }
         },
         [](Config& config) {
             AddressRecord changed = address(1, "Ben", "1");
             changed["notiz"] = std::string(100000, 'n');
             JSONConnector(config).update_record(changed);
         }},
        {"settings file",
         [](Config& config) { return config.config_file(); },
         [](Config& config) { config.set("absender", "0", "Quendal Kaffee AG"); },
         [](Config& config) { config.set("absender", "0", std::string(100000, 's')); }},
        {"label file",
         [](Config& config) { return join_path(config.get("csv", "path"), label_file_name); },
         [](Config& config) {
             export_labels({address(0, "Anna", "2")}, config, join_path(config.get("csv", "path"), label_file_name));
         },
         [](Config& config) {
             export_labels({address(0, "Anna", "2000")}, config,
                           join_path(config.get("csv", "path"), label_file_name));
         }},
    };
    return cases;
}

// Sets up HOME and both directories under `base`, writes the old content,
// applies `fault`, tries the new write and checks what it left.
std::string write_under_fault(const FileCase& c, const std::string& base, int expected_errno,
                              const std::function<std::string(const std::string& path)>& fault) {
    ::setenv("HOME", (base + "/home").c_str(), 1);
    std::filesystem::create_directories(base + "/daten");
    std::filesystem::create_directories(base + "/export");
    Config config;
    config.set("json", "path", base + "/daten");
    config.set("csv", "path", base + "/export");
    c.write_old(config);
    const std::string path = c.path(config);
    const std::string old_content = read_text_file(path);
    const std::string directory = std::filesystem::path(path).parent_path();
    const std::set<std::string> old_entries = entries_of(directory);

    if (std::string problem = fault(path); !problem.empty()) return problem;

    std::string failures;
    try {
        c.write_new(config);
        failures += "the write did not fail; ";
    } catch (const FileError& e) {
        const std::string expected =
            "Could not write file " + path + ": " + std::strerror(expected_errno);
        if (e.what() != expected) failures += std::string("message \"") + e.what() + "\", not \"" + expected + "\"; ";
    }
    if (read_text_file(path) != old_content) failures += "the old content changed; ";
    if (entries_of(directory) != old_entries) failures += "files were left beside it; ";
    return failures;
}

class WriteFaultTest : public testing::TestWithParam<FileCase> {};

TEST_P(WriteFaultTest, FileSizeLimit) {
    TempDir base;
    const std::string result = run_in_child([&] {
        return write_under_fault(GetParam(), base.path(), EFBIG, [](const std::string&) {
            // Ignored, the signal would kill the process instead of failing the write.
            std::signal(SIGXFSZ, SIG_IGN);
            const struct rlimit limit = {16384, 16384};
            return ::setrlimit(RLIMIT_FSIZE, &limit) == 0 ? std::string() : std::string("setrlimit failed");
        });
    });
    EXPECT_EQ(result, "") << GetParam().name;
}

TEST_P(WriteFaultTest, FullFileSystem) {
    TempDir mount_point;
    const std::string result = run_in_child([&]() -> std::string {
        // A 64 KB file system that only this child sees, gone when it ends.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", mount_point.path().c_str(), "tmpfs", 0, "size=64k") != 0)
            return std::string(skip_mark) + "cannot mount a small file system here: " + std::strerror(errno);
        return write_under_fault(GetParam(), mount_point.path(), ENOSPC, [&](const std::string&) {
            // Fill what is left.
            const std::string filler = mount_point.path() + "/filler";
            FILE* file = std::fopen(filler.c_str(), "wb");
            if (!file) return std::string("cannot create the filler");
            const std::string block(4096, 'f');
            while (std::fwrite(block.data(), 1, block.size(), file) == block.size() && std::fflush(file) == 0) {
            }
            std::fclose(file);
            return std::string();
        });
    });
    if (result.rfind(skip_mark, 0) == 0) GTEST_SKIP() << result;
    EXPECT_EQ(result, "") << GetParam().name;
}

// A file the user may not write stays as it is, though its directory would
// let a rename replace it: the same error as a direct write.
TEST_P(WriteFaultTest, FileTheUserMayNotWrite) {
    TempDir base;
    hand_to_ordinary_user(base.path());
    const std::string result = as_ordinary_user([&] {
        return write_under_fault(GetParam(), base.path(), EACCES, [](const std::string& path) {
            return ::chmod(path.c_str(), 0444) == 0 ? std::string() : std::string("chmod failed");
        });
    });
    EXPECT_EQ(result, "") << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Files, WriteFaultTest, testing::ValuesIn(file_cases()),
                         [](const testing::TestParamInfo<FileCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 if (ch == ' ') ch = '_';
                             }
                             return name;
                         });

// The settings directory removed while the program runs: the next change
// fails with the file's name, and nothing is created in its place.
TEST(SettingsWriteFault, DirectoryRemovedWhileRunning) {
    TempDir home;
    const char* saved = std::getenv("HOME");
    const std::string saved_home = saved ? saved : "";
    ::setenv("HOME", home.path().c_str(), 1);
    Config config;
    config.set("json", "path", "/daten");
    const std::string directory = std::filesystem::path(config.config_file()).parent_path();
    std::filesystem::remove_all(directory);
    try {
        config.set("csv", "path", "/export");
        ADD_FAILURE() << "no FileError";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Could not write file " + config.config_file() + ": " + std::strerror(ENOENT));
    }
    EXPECT_FALSE(path_exists(directory));
    if (saved) ::setenv("HOME", saved_home.c_str(), 1);
}

}  // namespace

// Reads and writes of the three files when the disk fails. A failed write
// leaves the old content whole and nothing half-written beside it, and its
// error names the file and the reason (the window shows that message); once
// the new file is renamed into place, a directory that cannot be synced is
// only a note. A failed read is an error, except that a settings file that
// cannot be opened reads as missing.
//
// Every step fails in turn on a FaultyDisk. On the real disk, one case per
// kind of fault shows the same end to end: a file size limit, a full file
// system (in a mount namespace of its own) and a file the user may not write,
// each in a child process, which takes the limit, the file system or the
// ordinary user's rights with it.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "export/label_export.h"
#include "faulty_disk.h"
#include "settings/config.h"
#include "store/connector.h"
#include "system/atomic_file.h"
#include "test_files.h"

namespace {

using Operation = FaultyDisk::Operation;

constexpr const char* skip_mark = "SKIP: ";
// Only the new content of each file holds this.
constexpr const char* new_mark = "Neuer Inhalt";

AddressRecord address(RecordId id, const std::string& name, const std::string& anzahl) {
    return {{"record_id", id},         {"aktiv", "x"}, {"firma", "Rösterei"}, {"name", name}, {"strasse", "Weg 1"},
            {"plzort", "8000 Zürich"}, {"email", ""},  {"anzahl", anzahl}};
}

std::string label_file(Config& config) { return join_path(config.get("csv", "path"), label_file_name); }

// The files, each with an old content and a new one of 100 KB or more.
struct FileCase {
    const char* name;
    std::function<std::string(Config&, Disk&)> path;
    std::function<void(Config&, Disk&)> write_old;
    std::function<void(Config&, Disk&)> write_new;
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

const std::vector<FileCase>& file_cases() {
    static const std::vector<FileCase> cases = {
        {"address_file", [](Config& config, Disk& disk) { return JSONConnector(config, disk).json_file(); },
         [](Config& config, Disk& disk) {
             JSONConnector store(config, disk);
             for (const char* name : {"Anna", "Ben", "Clara"}) {
                 AddressRecord record = address(0, name, "1");
                 store.create_new(record);
             }
         },
         [](Config& config, Disk& disk) {
             AddressRecord changed = address(1, "Ben", "1");
             changed["notiz"] = new_mark + std::string(100000, 'n');
             JSONConnector(config, disk).update_record(changed);
         }},
        // Large enough that the store streams the new text into the
        // temporary file while it reads the old one.
        {"large_address_file", [](Config& config, Disk& disk) { return JSONConnector(config, disk).json_file(); },
         [](Config& config, Disk& disk) {
             JSONConnector store(config, disk);
             AddressRecord large = address(0, "Anna", "1");
             large["notiz"] = std::string(1500000, 'a');
             store.create_new(large);
             AddressRecord small = address(0, "Ben", "1");
             store.create_new(small);
         },
         [](Config& config, Disk& disk) {
             AddressRecord changed = address(1, "Ben", "1");
             changed["notiz"] = new_mark;
             JSONConnector(config, disk).update_record(changed);
         }},
        {"settings_file", [](Config& config, Disk&) { return config.config_file(); },
         [](Config& config, Disk&) { config.set("absender", "0", "Quendal Kaffee AG"); },
         [](Config& config, Disk&) { config.set("absender", "0", new_mark + std::string(100000, 's')); }},
        {"label_file", [](Config& config, Disk&) { return label_file(config); },
         [](Config& config, Disk& disk) { export_labels({address(0, "Anna", "2")}, config, label_file(config), disk); },
         [](Config& config, Disk& disk) {
             export_labels({address(0, new_mark, "2000")}, config, label_file(config), disk);
         }},
    };
    return cases;
}

const FileCase& file_case(std::string_view name) {
    for (const FileCase& c : file_cases()) {
        if (c.name == name) return c;
    }
    throw std::logic_error("no such file case");
}

// The settings in HOME, which must be base/home, pointing at base/daten and
// base/export, and the file written with its old content.
struct OldFile {
    OldFile(const FileCase& file, const std::string& base, Disk& disk) {
        std::filesystem::create_directories(base + "/daten");
        std::filesystem::create_directories(base + "/export");
        config = std::make_unique<Config>(settings_file_name, disk);
        config->set("json", "path", base + "/daten");
        config->set("csv", "path", base + "/export");
        file.write_old(*config, disk);
        path = file.path(*config, disk);
        content = read_text_file(path);
        directory = std::filesystem::path(path).parent_path();
        entries = entries_of(directory);
    }

    // "" when the new write of `file` failed with `error` and left everything
    // as it was, else what went wrong.
    std::string check_refused(const FileCase& file, Disk& disk, int error) {
        std::string failures;
        try {
            file.write_new(*config, disk);
            failures += "the write did not fail; ";
        } catch (const FileError& e) {
            const std::string expected = "Could not write file " + path + ": " + std::strerror(error);
            if (e.what() != expected)
                failures += std::string("message \"") + e.what() + "\", not \"" + expected + "\"; ";
        }
        if (read_text_file(path) != content) failures += "the old content changed; ";
        if (entries_of(directory) != entries) failures += "files were left beside it; ";
        return failures;
    }

    std::unique_ptr<Config> config;
    std::string path, content, directory;
    std::set<std::string> entries;
};

// One step of a write failing.
enum class Outcome {
    refused,  // before the rename: the write fails with the step's error
    noted,    // after it: the file is written, standard error has a note
    written,  // the file is written, nothing to say
};

enum class Target { file, temporary_file, directory };

struct Step {
    const char* name;
    Operation operation;
    Target target;
    int error;
    Outcome outcome;
};

void PrintTo(const Step& s, std::ostream* os) { *os << s.name << " " << strerrorname_np(s.error); }

const std::vector<Step>& steps() {
    static const std::vector<Step> steps = {
        {"access_check", Operation::faccessat, Target::file, EACCES, Outcome::refused},
        {"temporary_file", Operation::mkostemps, Target::temporary_file, ENOSPC, Outcome::refused},
        {"temporary_file", Operation::mkostemps, Target::temporary_file, EACCES, Outcome::refused},
        {"mode", Operation::fchmod, Target::temporary_file, EPERM, Outcome::refused},
        {"write", Operation::write, Target::temporary_file, ENOSPC, Outcome::refused},
        {"write", Operation::write, Target::temporary_file, EIO, Outcome::refused},
        {"write", Operation::write, Target::temporary_file, EFBIG, Outcome::refused},
        {"write", Operation::write, Target::temporary_file, EDQUOT, Outcome::refused},
        {"sync", Operation::fsync, Target::temporary_file, EIO, Outcome::refused},
        {"sync", Operation::fsync, Target::temporary_file, ENOSPC, Outcome::refused},
        // close() reports delayed write errors on some file systems (NFS).
        {"close", Operation::close, Target::temporary_file, EIO, Outcome::refused},
        {"close", Operation::close, Target::temporary_file, EDQUOT, Outcome::refused},
        {"rename", Operation::rename, Target::file, EIO, Outcome::refused},
        {"rename", Operation::rename, Target::file, ENOSPC, Outcome::refused},
        {"directory_open", Operation::open, Target::directory, EACCES, Outcome::noted},
        {"directory_sync", Operation::fsync, Target::directory, EIO, Outcome::noted},
        // File systems that cannot sync a directory say so with EINVAL.
        {"directory_sync", Operation::fsync, Target::directory, EINVAL, Outcome::written},
    };
    return steps;
}

class WriteStepFaultTest : public testing::TestWithParam<std::tuple<FileCase, Step>> {};

TEST_P(WriteStepFaultTest, OldContentStaysOrTheWriteIsComplete) {
    const auto& [file, step] = GetParam();
    TempDir base;
    ScopedHome home(base.file("home"));
    FaultyDisk disk;
    OldFile old(file, base.path(), disk);

    const std::string& path = old.path;
    disk.fail_every(step.operation, step.error,
                    step.target == Target::file             ? FaultyDisk::path_is(path)
                    : step.target == Target::temporary_file ? FaultyDisk::temporary_of(path)
                                                            : FaultyDisk::path_is(old.directory));
    CapturedStderr captured;
    if (step.outcome == Outcome::refused) {
        EXPECT_EQ(old.check_refused(file, disk, step.error), "");
        EXPECT_EQ(captured.text(), "");
    } else {
        try {
            file.write_new(*old.config, disk);
        } catch (const FileError& e) {
            ADD_FAILURE() << "the write failed: " << e.what();
        }
        EXPECT_NE(read_text_file(path).find(new_mark), std::string::npos) << "the new content is not in place";
        EXPECT_EQ(entries_of(old.directory), old.entries);
        const std::string note = "Note: wrote file " + path + ", but its directory " + old.directory +
                                 " could not be synced: " + std::strerror(step.error) + "\n";
        EXPECT_EQ(captured.text(), step.outcome == Outcome::noted ? note : "");
    }
    EXPECT_GT(disk.failures(), 0) << "the write never reached the step";
}

INSTANTIATE_TEST_SUITE_P(EachFileEachStep, WriteStepFaultTest,
                         testing::Combine(testing::ValuesIn(file_cases()), testing::ValuesIn(steps())),
                         [](const testing::TestParamInfo<std::tuple<FileCase, Step>>& info) {
                             const Step& step = std::get<Step>(info.param);
                             return std::string(std::get<FileCase>(info.param).name) + "_" + step.name + "_" +
                                    strerrorname_np(step.error);
                         });

// A file that cannot be read is an error for every operation of the store,
// and none of them writes.
TEST(ReadFault, AddressFileThatCannotBeReadIsAnError) {
    const std::vector<std::pair<const char*, std::function<void(JSONConnector&)>>> operations = {
        {"get_all", [](JSONConnector& store) { store.get_all(); }},
        {"get_by_id", [](JSONConnector& store) { store.get_by_id(0); }},
        {"get_all_sorted_by", [](JSONConnector& store) { store.get_all_sorted_by("name"); }},
        {"create_new",
         [](JSONConnector& store) {
             AddressRecord record = address(0, "Neu", "1");
             store.create_new(record);
         }},
        {"update_record", [](JSONConnector& store) { store.update_record(address(0, "Neu", "1")); }},
        {"delete_by_id", [](JSONConnector& store) { store.delete_by_id(0); }},
    };
    for (const auto& [operation, error] :
         {std::pair{Operation::open, EACCES}, std::pair{Operation::open, EIO}, std::pair{Operation::read, EIO}}) {
        TempDir base;
        ScopedHome home(base.file("home"));
        FaultyDisk disk;
        OldFile old(file_case("address_file"), base.path(), disk);
        disk.fail_every(operation, error, FaultyDisk::path_is(old.path));
        for (const auto& [name, run] : operations) {
            JSONConnector store(*old.config, disk);
            try {
                run(store);
                ADD_FAILURE() << name << ": no FileError";
            } catch (const FileError& e) {
                EXPECT_EQ(std::string(e.what()), "Could not read file " + old.path + ": " + std::strerror(error))
                    << name;
            }
            EXPECT_EQ(read_text_file(old.path), old.content) << name;
            EXPECT_EQ(entries_of(old.directory), old.entries) << name;
        }
    }
}

// A settings file that cannot be opened reads as missing; one that fails
// while it is read is an error, and so it is not written over.
TEST(ReadFault, SettingsFileThatCannotBeOpenedReadsAsMissing) {
    for (const int error : {EACCES, EIO}) {
        TempDir base;
        ScopedHome home(base.file("home"));
        FaultyDisk disk;
        OldFile old(file_case("settings_file"), base.path(), disk);
        disk.fail_every(Operation::open, error, FaultyDisk::path_is(old.path));
        Config config(settings_file_name, disk);
        EXPECT_EQ(config.get("absender", "0"), "") << strerrorname_np(error);
        EXPECT_EQ(config.get("json", "path"), "") << strerrorname_np(error);
    }
}

TEST(ReadFault, SettingsFileThatFailsWhileReadIsAnError) {
    TempDir base;
    ScopedHome home(base.file("home"));
    FaultyDisk disk;
    OldFile old(file_case("settings_file"), base.path(), disk);
    disk.fail_every(Operation::read, EIO, FaultyDisk::path_is(old.path));
    const std::string expected = "Could not read file " + old.path + ": " + std::strerror(EIO);
    for (const auto& [name, run] : std::vector<std::pair<const char*, std::function<void(Config&)>>>{
             {"constructor", [&](Config&) { Config another(settings_file_name, disk); }},
             {"get", [](Config& config) { config.get("absender", "0"); }},
             {"set", [](Config& config) { config.set("absender", "0", new_mark); }},
             {"add_section", [](Config& config) { config.add_section("neu"); }},
             {"export_labels", [&](Config& config) {
                  export_labels({address(0, "Anna", "1")}, config, base.file("export/" + std::string(label_file_name)),
                                disk);
              }}}) {
        try {
            run(*old.config);
            ADD_FAILURE() << name << ": no FileError";
        } catch (const FileError& e) {
            EXPECT_EQ(std::string(e.what()), expected) << name;
        }
    }
    EXPECT_EQ(read_text_file(old.path), old.content);
    EXPECT_EQ(entries_of(old.directory), old.entries);
    EXPECT_FALSE(path_exists(base.file("export/" + std::string(label_file_name))));
}

// The settings directory is created at the first start; when that fails,
// the message names the directory and the reason.
TEST(SettingsDirectoryFault, CreationThatFailsNamesTheDirectory) {
    for (const int error : {EACCES, ENOSPC, EROFS}) {
        TempDir base;
        ScopedHome home(base.path());
        FaultyDisk disk;
        disk.fail_every(Operation::mkdir, error, FaultyDisk::path_is(base.file(".config")));
        try {
            Config config(settings_file_name, disk);
            ADD_FAILURE() << strerrorname_np(error) << ": no error";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "Could not create the settings directory " +
                                                 base.file(".config/quendal-adress-etiketten") + ": " +
                                                 std::strerror(error));
        }
        EXPECT_EQ(entries_of(base.path()), std::set<std::string>{}) << strerrorname_np(error);
    }
}

// On the real disk: sets up HOME and both directories under `base`, writes
// the old content, applies `fault`, tries the new write and checks what it
// left.
std::string write_under_fault(const FileCase& c, const std::string& base, int expected_errno,
                              const std::function<std::string(const std::string& path)>& fault) {
    ::setenv("HOME", (base + "/home").c_str(), 1);
    OldFile old(c, base, real_disk());
    if (std::string problem = fault(old.path); !problem.empty()) return problem;
    return old.check_refused(c, real_disk(), expected_errno);
}

class RealDiskFaultTest : public testing::TestWithParam<FileCase> {};

TEST_P(RealDiskFaultTest, FileSizeLimit) {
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

TEST_P(RealDiskFaultTest, FullFileSystem) {
    TempDir mount_point;
    const std::string result = run_in_child([&]() -> std::string {
        // A small file system that only this child sees, gone when it ends.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", mount_point.path().c_str(), "tmpfs", 0, "size=4m") != 0)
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
TEST_P(RealDiskFaultTest, FileTheUserMayNotWrite) {
    TempDir base;
    hand_to_ordinary_user(base.path());
    const std::string result = as_ordinary_user([&] {
        return write_under_fault(GetParam(), base.path(), EACCES, [](const std::string& path) {
            return ::chmod(path.c_str(), 0444) == 0 ? std::string() : std::string("chmod failed");
        });
    });
    EXPECT_EQ(result, "") << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Files, RealDiskFaultTest, testing::ValuesIn(file_cases()),
                         [](const testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

// The settings directory removed while the program runs: the next change
// fails with the file's name, and nothing is created in its place.
TEST(SettingsWriteFault, DirectoryRemovedWhileRunning) {
    TempDir home;
    ScopedHome scoped_home(home.path());
    Config config;
    config.set("json", "path", "/daten");
    const std::string directory = std::filesystem::path(config.config_file()).parent_path();
    std::filesystem::remove_all(directory);
    try {
        config.set("csv", "path", "/export");
        ADD_FAILURE() << "no FileError";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Could not write file " + config.config_file() + ": " + std::strerror(ENOENT));
    }
    EXPECT_FALSE(path_exists(directory));
}

}  // namespace

// Only regular files are replaced or read. A device, a FIFO or a socket where
// one of the program's files should be is refused at once, with the error a
// direct write or read gives such a file, and left as it is: a rename would
// turn it into a regular file (as root even /dev/null), and a read would wait
// for a FIFO's writer or read a device without end.
//
// Each subject runs in a child with the rights of an ordinary user, who may
// not replace /dev/null, and with an alarm as a generous deadline: a read
// that waits ends the child and fails the test instead of hanging it.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "export/label_export.h"
#include "settings/config.h"
#include "store/connector.h"
#include "system/atomic_file.h"
#include "test_files.h"

namespace {

constexpr unsigned deadline_seconds = 120;

// What kind of file stands at `path` (the link itself for a link).
std::string kind_of(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "nothing";
    if (S_ISLNK(st.st_mode)) return "link";
    if (S_ISFIFO(st.st_mode)) return "fifo";
    if (S_ISSOCK(st.st_mode)) return "socket";
    if (S_ISCHR(st.st_mode)) return "device";
    return S_ISREG(st.st_mode) ? "file" : "other";
}

void make_socket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    ::close(fd);  // the socket file stays
}

struct Special {
    const char* what;
    std::function<void(const std::string& path)> make;
    std::string kind;
    const char* device;  // the device a link points at, for checking it afterwards
};

const Special specials[] = {
    {"FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0); }, "fifo", nullptr},
    {"socket", make_socket, "socket", nullptr},
    {"link to /dev/null", [](const std::string& path) { std::filesystem::create_symlink("/dev/null", path); }, "link",
     "/dev/null"},
    {"link to /dev/zero", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); }, "link",
     "/dev/zero"},
};

// The test's HOME, data and export directories, with `file` made special.
struct Files {
    explicit Files(const Special& special, const std::string& which) {
        std::filesystem::create_directories(base.file("home/.config/quendal-adress-etiketten"));
        std::filesystem::create_directories(base.file("daten"));
        std::filesystem::create_directories(base.file("export"));
        write_text_file(base.file("home/.config/quendal-adress-etiketten/config.ini"),
                        "[json]\npath = " + base.file("daten") + "\n\n[csv]\npath = " + base.file("export") + "\n\n");
        const std::string paths[] = {address_file(), config_file(), label_file()};
        for (const std::string& path : paths) {
            if (path.ends_with(which)) {
                if (path == config_file()) std::filesystem::remove(path);
                special.make(path);
                special_path = path;
            }
        }
        hand_to_ordinary_user(base.path());
    }
    std::string address_file() const { return base.file("daten/") + address_file_name; }
    std::string config_file() const { return base.file("home/.config/quendal-adress-etiketten/config.ini"); }
    std::string label_file() const { return base.file("export/") + label_file_name; }

    TempDir base;
    std::string special_path;
};

// Runs `subject` as the ordinary user, HOME set; "" when all held.
std::string run_as_user(const Files& files, const std::function<std::string()>& subject) {
    return as_ordinary_user([&] {
        ::alarm(deadline_seconds);
        ::setenv("HOME", files.base.file("home").c_str(), 1);
        return subject();
    });
}

std::string expect_file_error(const std::function<void()>& run, const std::string& expected) {
    try {
        run();
        return "no FileError; ";
    } catch (const FileError& error) {
        return error.what() == expected ? "" : std::string("error \"") + error.what() + "\"; ";
    } catch (const std::exception& error) {
        return std::string("other error \"") + error.what() + "\"; ";
    }
}

std::string unchanged(const Special& special, const Files& files, const std::set<std::string>& entries) {
    std::string problems;
    if (kind_of(files.special_path) != special.kind) problems += "now a " + kind_of(files.special_path) + "; ";
    if (special.device && kind_of(special.device) != "device") problems += std::string(special.device) + " changed; ";
    if (entries_of(std::filesystem::path(files.special_path).parent_path()) != entries)
        problems += "files were left beside it; ";
    return problems;
}

// Each kind of special file in the place of the file whose path ends in
// `which`; `checks` run as the ordinary user and say what went wrong.
void expect_each_refused(const std::string& which, const std::function<std::string(const Files&)>& checks) {
    for (const Special& special : specials) {
        Files files(special, which);
        const std::set<std::string> entries = entries_of(std::filesystem::path(files.special_path).parent_path());
        EXPECT_EQ(run_as_user(files, [&] { return checks(files) + unchanged(special, files, entries); }), "")
            << special.what;
    }
}

}  // namespace

// The writer refuses before it writes anything, whoever writes.
TEST(SpecialFiles, TheWriterRefusesThemAndLeavesThemAsTheyAre) {
    expect_each_refused("/" + std::string(label_file_name), [](const Files& files) {
        const std::string& path = files.special_path;
        const std::string expected = "Could not write file " + path + ": " + std::strerror(ENXIO);
        Config config;
        return expect_file_error([&] { write_file_atomically(path, "neu"); }, expected) +
               expect_file_error([&] { export_labels(AddressList{}, config, path); }, expected);
    });
}

// The address file is read only when it is a regular file: anything else
// is an error at once, and no change writes over it.
TEST(SpecialFiles, TheAddressFileIsReadOnlyWhenItIsARegularFile) {
    expect_each_refused("/" + std::string(address_file_name), [](const Files& files) {
        const std::string expected = "Could not read file " + files.address_file() + ": " + std::strerror(ENXIO);
        Config config;
        JSONConnector store(config);
        AddressRecord record = {{"name", "Neu"}};
        return expect_file_error([&] { store.get_all(); }, expected) +
               expect_file_error([&] { store.create_new(record); }, expected) +
               expect_file_error([&] { read_file_if_exists(files.address_file()); }, expected);
    });
}

// config.ini that is no regular file reads as one that cannot be opened:
// as missing. Saving a setting then fails as writing over it does.
TEST(SpecialFiles, ASettingsFileThatIsNoRegularFileReadsAsMissing) {
    expect_each_refused("/config.ini", [](const Files& files) {
        Config config;
        const std::string problems = config.get("json", "path").empty() ? "" : "a value was read; ";
        return problems +
               expect_file_error([&] { config.set("absender", "0", "Quendal"); },
                                 "Could not write file " + files.config_file() + ": " + std::strerror(ENXIO));
    });
}

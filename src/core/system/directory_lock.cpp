/*
 * Takes an exclusive flock on a directory and, if that lock is already taken, tries to find the
 * pid of its holder. The constructor does the work in order: open, flock without waiting, then on
 * EWOULDBLOCK a search of /proc/locks for the device and inode that fstat gives for the same
 * descriptor. The outcome stays in members for the caller to read. The descriptor is kept open
 * only in State::held, because closing it is what releases the lock.
 */
#include "system/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <vector>

namespace {

std::vector<std::string_view> words_of(std::string_view line) {
    std::vector<std::string_view> words;
    while (true) {
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string_view::npos) break;
        line.remove_prefix(start);
        const auto end = line.find_first_of(" \t");
        words.push_back(line.substr(0, end));
        // Without a blank after the word, `end` is npos: substr has taken the rest, and
        // remove_prefix must not be given npos.
        if (end == std::string_view::npos) break;
        line.remove_prefix(end);
    }
    return words;
}

template <class Number>
bool parse_number(std::string_view text, Number& value, int base = 10) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // from_chars stops at the first character that does not fit, so "12x" parses as 12; the check
    // on `end` rejects it.
    return error == std::errc() && end == text.data() + text.size();
}

// `fd` must still be open. A failed fstat, open or read gives nullopt, so the lock is still
// reported as taken, only without a pid.
std::optional<pid_t> holder_of(Disk& disk, int fd) {
    struct stat st;
    if (disk.fstat(fd, st) != 0) return std::nullopt;
    try {
        int unreadable = 0;
        const std::optional<std::string> locks = read_whole_file("/proc/locks", unreadable, disk);
        if (!locks) return std::nullopt;
        return flock_holder(*locks, st.st_dev, st.st_ino);
    } catch (const FileError&) {
        return std::nullopt;
    }
}

}  // namespace

DirectoryLock::DirectoryLock(const std::string& directory, Disk& disk) : disk_(disk) {
    const std::string path = directory.empty() ? "." : directory;
    fd_ = disk_.open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        error_number_ = errno;
        // A path through a file, not a directory, does not exist as a directory either.
        state_ = errno == ENOENT || errno == ENOTDIR ? State::no_directory : State::unavailable;
        return;
    }
    int result;
    do {
        result = disk_.flock(fd_, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        state_ = State::held;
        return;
    }
    // Kept before holder_of and close run, as their system calls can change errno.
    error_number_ = errno;
    if (errno == EWOULDBLOCK) {
        state_ = State::taken;
        holder_ = holder_of(disk_, fd_);
    } else {
        state_ = State::unavailable;
    }
    disk_.close(fd_);
    // Keeps the destructor from closing the number again, which may by then belong to another
    // file.
    fd_ = -1;
}

DirectoryLock::~DirectoryLock() {
    if (fd_ >= 0) disk_.close(fd_);
}

// A line of /proc/locks: "1: FLOCK  ADVISORY  WRITE 1234 08:01:131074 0 EOF",
// the device as major:minor in hex. A waiting request has "->" after the
// number and holds nothing.
std::optional<pid_t> flock_holder(std::string_view proc_locks, dev_t device, ino_t inode) {
    while (!proc_locks.empty()) {
        const auto end = proc_locks.find('\n');
        const std::string_view line = proc_locks.substr(0, end);
        // A last line without a newline uses up the text; npos + 1 would wrap to 0 and the loop
        // would never end.
        proc_locks.remove_prefix(end == std::string_view::npos ? proc_locks.size() : end + 1);

        const std::vector<std::string_view> words = words_of(line);
        // In a waiting request words[1] is "->", so it is skipped here.
        if (words.size() < 6 || words[1] != "FLOCK") continue;
        pid_t pid = 0;
        if (!parse_number(words[4], pid) || pid <= 0) continue;
        const std::string_view file = words[5];
        const auto first = file.find(':');
        if (first == std::string_view::npos) continue;
        const auto second = file.find(':', first + 1);
        if (second == std::string_view::npos) continue;
        unsigned int major_number = 0, minor_number = 0;
        unsigned long long inode_number = 0;
        // For "08:01:131074" the colons are at 2 and 5: major "08" and minor "01" in hex, inode
        // "131074" in decimal.
        if (!parse_number(file.substr(0, first), major_number, 16) ||
            !parse_number(file.substr(first + 1, second - first - 1), minor_number, 16) ||
            !parse_number(file.substr(second + 1), inode_number)) {
            continue;
        }
        if (major_number == major(device) && minor_number == minor(device) && inode_number == inode) return pid;
    }
    return std::nullopt;
}

#include "system/disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stack>
#include <utility>

namespace {

class RealDisk final : public Disk {
public:
    int open(const std::string& path, int flags) override { return ::open(path.c_str(), flags); }
    ssize_t read(int fd, void* buffer, std::size_t size) override { return ::read(fd, buffer, size); }
    ssize_t write(int fd, const void* data, std::size_t size) override { return ::write(fd, data, size); }
    int fsync(int fd) override { return ::fsync(fd); }
    int close(int fd) override { return ::close(fd); }
    int dup(int fd) override { return ::dup(fd); }
    int fstat(int fd, struct stat& st) override { return ::fstat(fd, &st); }
    int fchmod(int fd, mode_t mode) override { return ::fchmod(fd, mode); }
    int fchown(int fd, uid_t owner, gid_t group) override { return ::fchown(fd, owner, group); }
    int flock(int fd, int operation) override { return ::flock(fd, operation); }
    ssize_t readlinkat(int dir_fd, const std::string& path, char* buffer, std::size_t size) override {
        return ::readlinkat(dir_fd, path.c_str(), buffer, size);
    }
    int stat(const std::string& path, struct stat& st) override { return ::stat(path.c_str(), &st); }
    int faccessat(const std::string& path, int mode, int flags) override {
        return ::faccessat(AT_FDCWD, path.c_str(), mode, flags);
    }
    int mkostemps(std::string& pattern, int suffix_length, int flags) override {
        return ::mkostemps(pattern.data(), suffix_length, flags);
    }
    int rename(const std::string& from, const std::string& to) override { return ::rename(from.c_str(), to.c_str()); }
    int link(const std::string& from, const std::string& to) override { return ::link(from.c_str(), to.c_str()); }
    int unlink(const std::string& path) override { return ::unlink(path.c_str()); }
    int mkdir(const std::string& path, mode_t mode) override { return ::mkdir(path.c_str(), mode); }
    int read_directory(const std::string& path, std::vector<std::string>& names) override {
        DIR* dir = ::opendir(path.c_str());
        if (!dir) return -1;
        // Closed also when a name cannot be kept for want of memory.
        std::unique_ptr<DIR, int (*)(DIR*)> closed_at_end(dir, ::closedir);
        errno = 0;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..") names.emplace_back(name);
        }
        const int error = errno;
        closed_at_end.reset();
        errno = error;
        return error == 0 ? 0 : -1;
    }
};

bool is_directory(Disk& disk, const std::string& path) {
    struct stat st;
    return disk.stat(path, st) == 0 && S_ISDIR(st.st_mode);
}

// What stat() says about a path: a directory, something else, nothing
// there, or it cannot tell (the errno then).
enum class Found { directory, other, nothing, unknown };

Found look_at(Disk& disk, const std::string& path, int& error) {
    struct stat st;
    if (disk.stat(path, st) == 0) return S_ISDIR(st.st_mode) ? Found::directory : Found::other;
    error = errno;
    return error == ENOENT || error == ENOTDIR ? Found::nothing : Found::unknown;
}

}  // namespace

Disk& real_disk() {
    static RealDisk disk;
    return disk;
}

DescriptorCloser::~DescriptorCloser() {
    if (fd_ < 0) return;
    const int saved = errno;
    disk_.close(fd_);
    errno = saved;
}

FileError::FileError(const std::string& action, const std::string& path, int error_number)
    : FileError("Could not " + action + " file " + path + ": " + std::strerror(error_number),
                action == "read" ? Kind::read : Kind::write, path, error_number) {}

FileError::FileError(const std::string& text, Kind kind, std::string path, int error_number)
    : std::runtime_error(text), kind_(kind), path_(std::move(path)), error_number_(error_number) {}

FileError FileError::directory_not_created(std::string path, int error_number, const std::string& text) {
    return {text, Kind::create_directory, std::move(path), error_number};
}

namespace {

// Opens `path` for one of the whole-file reads below: -1, with `open_error`
// set, when it cannot be opened, EISDIR for a directory, which opens but has
// no content, and ENXIO for anything else that is no regular file. Opened
// without waiting, so that a FIFO is seen for what it is instead of holding
// the program until something writes into it. `size` is the file's size.
int open_for_reading(const std::string& path, int& open_error, std::size_t& size, Disk& disk) {
    const int fd = disk.open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        open_error = errno;
        return -1;
    }
    size = 0;
    struct stat st;
    if (disk.fstat(fd, st) != 0) return fd;  // read all the same, its size unknown
    if (!S_ISREG(st.st_mode)) {
        disk.close(fd);
        open_error = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
        return -1;
    }
    if (st.st_size > 0) size = static_cast<std::size_t>(st.st_size);
    return fd;
}

// One read into `room` bytes at `into`, taken again when a signal interrupts
// it; 0 at the end of the file. A failed read throws FileError("read").
std::size_t read_some(Disk& disk, int fd, char* into, std::size_t room, const std::string& path) {
    for (;;) {
        const ssize_t n = disk.read(fd, into, room);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) throw FileError("read", path, errno);
    }
}

}  // namespace

std::optional<std::string> read_whole_file(const std::string& path, int& open_error, Disk& disk) {
    std::size_t expected = 0;
    const int fd = open_for_reading(path, open_error, expected, disk);
    if (fd < 0) return std::nullopt;
    DescriptorCloser closer(disk, fd);
    // Read straight into a string of the file's size: a large address file
    // is then neither copied through a buffer nor grown step by step.
    std::string content;
    std::size_t size = 0;
    for (;;) {
        // One byte more than expected, so the end of the file is seen at once.
        if (content.size() < size + 1) content.resize(std::max(expected + 1, std::max<std::size_t>(size * 2, 65536)));
        const std::size_t n = read_some(disk, fd, content.data() + size, content.size() - size, path);
        if (n == 0) break;
        size += n;
    }
    content.resize(size);
    return content;
}

FileReadInOrder::FileReadInOrder(const std::string& path, int& open_error, Seen seen, Disk& disk)
    : disk_(disk), path_(path), seen_(std::move(seen)) {
    std::size_t expected = 0;
    fd_ = open_for_reading(path, open_error, expected, disk);
    if (fd_ < 0) return;
    try {
        // A megabyte at most; for a smaller file, one byte more than its size
        // (4 KiB at least), so that its end is seen at the second read.
        buffer_.resize(std::clamp(expected + 1, std::size_t{4096}, std::size_t{1} << 20));
    } catch (...) {
        disk_.close(fd_);
        throw;
    }
}

FileReadInOrder::~FileReadInOrder() {
    if (fd_ >= 0) disk_.close(fd_);
}

bool FileReadInOrder::read_more() {
    if (at_end_) return false;
    if (held_ == buffer_.size()) buffer_.resize(2 * buffer_.size());  // a part larger than the buffer
    const std::size_t n = read_some(disk_, fd_, buffer_.data() + held_, buffer_.size() - held_, path_);
    if (n == 0) {
        at_end_ = true;
        return false;
    }
    seen_(std::string_view(buffer_.data() + held_, n));
    held_ += n;
    return true;
}

std::string_view FileReadInOrder::between(std::size_t begin, std::size_t end) {
    if (fd_ < 0) throw std::logic_error("FileReadInOrder: the file is not open");
    if (begin < asked_) throw std::logic_error("FileReadInOrder: parts asked for out of order");
    asked_ = begin;
    end = std::max(end, begin);
    while (base_ + held_ < end) {
        // Room for more: the bytes before `begin` go, a part's are kept.
        const std::size_t gone = std::min(begin - base_, held_);
        std::memmove(buffer_.data(), buffer_.data() + gone, held_ - gone);
        base_ += gone;
        held_ -= gone;
        if (!read_more()) break;
    }
    if (begin >= base_ + held_) return {};
    return std::string_view(buffer_.data() + (begin - base_), std::min(end, base_ + held_) - begin);
}

void FileReadInOrder::read_to_end() {
    if (fd_ < 0) return;
    do {
        base_ += held_;
        held_ = 0;
    } while (read_more());
    asked_ = std::max(asked_, base_);  // nothing before the end can be asked for now
}

bool read_file_in_pieces(const std::string& path, int& open_error, const std::function<void(std::string_view)>& piece,
                         Disk& disk) {
    FileReadInOrder file(path, open_error, piece, disk);
    if (!file.is_open()) return false;
    file.read_to_end();
    return true;
}

// The steps of libstdc++'s std::filesystem::create_directories, with the
// path taken apart the same way.
int create_directories(const std::string& path, Disk& disk, mode_t mode) {
    namespace fs = std::filesystem;
    if (path.empty()) return EINVAL;
    int error = 0;
    switch (look_at(disk, path, error)) {
        case Found::directory:
            return 0;
        case Found::other:
            return ENOTDIR;
        case Found::unknown:
            return error;
        case Found::nothing:
            break;
    }

    // The missing directories, the innermost first.
    std::stack<fs::path> missing;
    fs::path parent = path;
    if (parent.has_relative_path() && !parent.has_filename()) parent = parent.parent_path();
    Found found = Found::nothing;
    do {
        const fs::path name = parent.filename();
        if (name == "." || name == "..") {
            parent = parent.parent_path();
        } else {
            missing.push(parent);
            if (missing.size() > 1000) return ENAMETOOLONG;
            parent = missing.top().parent_path();
        }
        if (parent.empty()) break;
        found = look_at(disk, parent, error);
        if (found == Found::other) return ENOTDIR;
    } while (found == Found::nothing);

    for (; !missing.empty(); missing.pop()) {
        const std::string directory = missing.top();
        if (disk.mkdir(directory, mode) != 0) {
            error = errno;
            if (error != EEXIST || !is_directory(disk, directory)) return error;
        }
    }
    return 0;
}

#pragma once
// Interface for accessing the disk. Abstract so it can be mocked out for
// tests: a test substitutes a disk on which any step of a read or a write
// fails (a full disk, an I/O error, no permission) without needing root,
// resource limits or mounts.
//
// Each operation is the system call of the same name: it returns what the
// call returns and leaves its errno; none throws. Paths are taken as the call
// takes them (relative to the working directory).

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class Disk {
public:
    virtual ~Disk() = default;

    virtual int open(const std::string& path, int flags) = 0;
    virtual ssize_t read(int fd, void* buffer, std::size_t size) = 0;
    virtual ssize_t write(int fd, const void* data, std::size_t size) = 0;
    virtual int fsync(int fd) = 0;  // a file's or, opened with O_DIRECTORY, a directory's
    virtual int close(int fd) = 0;
    virtual int dup(int fd) = 0;
    virtual int fstat(int fd, struct stat& st) = 0;
    virtual int fchmod(int fd, mode_t mode) = 0;
    virtual int fchown(int fd, uid_t owner, gid_t group) = 0;
    virtual int flock(int fd, int operation) = 0;
    // readlinkat(2): with "" as `path`, the link that `dir_fd` (opened O_PATH) is.
    virtual ssize_t readlinkat(int dir_fd, const std::string& path, char* buffer, std::size_t size) = 0;

    virtual int stat(const std::string& path, struct stat& st) = 0;
    // faccessat(2) relative to the working directory.
    virtual int faccessat(const std::string& path, int mode, int flags) = 0;
    // mkostemps(3): replaces the six X before the suffix in `pattern`.
    virtual int mkostemps(std::string& pattern, int suffix_length, int flags) = 0;
    virtual int rename(const std::string& from, const std::string& to) = 0;
    // link(2): a second name for the file `from` names (a symbolic link itself, not followed).
    virtual int link(const std::string& from, const std::string& to) = 0;
    virtual int unlink(const std::string& path) = 0;
    virtual int mkdir(const std::string& path, mode_t mode) = 0;
    // opendir(3) and readdir(3) to the end: the names of the entries but "."
    // and "..". 0, or -1 with errno when the directory cannot be read.
    virtual int read_directory(const std::string& path, std::vector<std::string>& names) = 0;
};

// The disk the program runs on.
Disk& real_disk();

// Closes a descriptor of `disk` when it goes, leaving errno as it was: what
// that close reports is of no interest where this is used.
class DescriptorCloser {
public:
    DescriptorCloser(Disk& disk, int fd) : disk_(disk), fd_(fd) {}
    ~DescriptorCloser();
    DescriptorCloser(const DescriptorCloser&) = delete;
    DescriptorCloser& operator=(const DescriptorCloser&) = delete;

private:
    Disk& disk_;
    int fd_;
};

// A failed file operation, with the path and the operating system's reason.
// what() is the technical text for standard error; user_message() words it
// for the user.
class FileError : public std::runtime_error {
public:
    // "read" or "write": what() says "Could not <action> file <path>: <reason>".
    FileError(const std::string& action, const std::string& path, int error_number);
    // A directory that could not be created, with the given technical text.
    static FileError directory_not_created(std::string path, int error_number, const std::string& text);

    const std::string& path() const { return path_; }
    int error_number() const { return error_number_; }
    bool is_read() const { return kind_ == Kind::read; }
    bool is_directory_creation() const { return kind_ == Kind::create_directory; }

private:
    enum class Kind { read, write, create_directory };
    FileError(const std::string& text, Kind kind, std::string path, int error_number);

    Kind kind_;
    std::string path_;
    int error_number_;
};

// The whole content of the file at `path`. nullopt when it cannot be opened
// for reading, with `open_error` set to the reason; a directory opens but has
// no content, so it gives EISDIR there. Only a regular file is read: a FIFO
// would wait for a writer and a device may never end, so these and sockets
// give ENXIO (the open does not wait for a FIFO's writer). A read that fails
// once the file is open throws FileError("read").
std::optional<std::string> read_whole_file(const std::string& path, int& open_error, Disk& disk = real_disk());

// The same file's content handed to `piece` a part at a time, through one
// buffer of a megabyte at most: for a pass over a large file that keeps
// nothing of it. False when it cannot be opened, as above.
bool read_file_in_pieces(const std::string& path, int& open_error, const std::function<void(std::string_view)>& piece,
                         Disk& disk = real_disk());

// A file read once from its start to its end, in the order its parts are
// asked for, through a buffer of about a megabyte: a pass over a large file
// that copies parts of it keeps only the part in use. Every byte read goes
// to `seen` once, in order, the bytes between the parts asked for too.
class FileReadInOrder {
public:
    using Seen = std::function<void(std::string_view)>;
    // Opens `path`; is_open() is false when it cannot be opened, with
    // `open_error` set to the reason (as read_whole_file).
    FileReadInOrder(const std::string& path, int& open_error, Seen seen, Disk& disk = real_disk());
    ~FileReadInOrder();
    FileReadInOrder(const FileReadInOrder&) = delete;
    FileReadInOrder& operator=(const FileReadInOrder&) = delete;

    bool is_open() const { return fd_ >= 0; }
    // The bytes from offset `begin` up to `end`; fewer where the file ends
    // before `end`, none where `end` is not after `begin`. No `begin` may lie
    // before the one asked for last. Valid until the next call. A failed
    // read throws FileError("read").
    std::string_view between(std::size_t begin, std::size_t end);
    // Reads what is left of the file.
    void read_to_end();

private:
    // Reads into the room after the bytes held; false at the end of the file.
    bool read_more();

    Disk& disk_;
    std::string path_;
    Seen seen_;
    int fd_ = -1;
    std::string buffer_;    // its first `held_` bytes: the file's from `base_` on
    std::size_t base_ = 0;  // the file offset of buffer_[0]
    std::size_t held_ = 0;
    std::size_t asked_ = 0;  // the last `begin` asked for
    bool at_end_ = false;
};

// std::filesystem::create_directories on `disk`: creates `path` and its
// missing parents, each with `mode` less the umask. 0, or the errno of the
// step that failed (ENOTDIR when a file stands where a directory should be).
int create_directories(const std::string& path, Disk& disk = real_disk(), mode_t mode = 0777);

#pragma once
// A disk on which chosen calls fail as the system fails them: a full disk,
// an I/O error, a refused permission. Everything else goes to the real disk.
// A failing call does nothing and returns -1 with the chosen errno; only
// close() closes all the same, as Linux frees the descriptor whatever close
// reports.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "system/disk.h"

class FaultyDisk : public Disk {
public:
    enum class Operation {
        open,
        read,
        write,
        fsync,
        close,
        dup,
        fstat,
        fchmod,
        fchown,
        flock,
        readlinkat,
        stat,
        faccessat,
        mkostemps,
        rename,
        link,
        unlink,
        mkdir,
        read_directory,
    };

    // Which calls a fault concerns, by path: the one the call names (for
    // rename and link either of the two), or for a call on a descriptor the one it
    // was opened with.
    using PathTest = std::function<bool(const std::string& path)>;
    static PathTest any_path();
    static PathTest path_is(const std::string& path);
    // The temporary files an AtomicFileWriter writes beside `path`.
    static PathTest temporary_of(const std::string& path);

    explicit FaultyDisk(Disk& disk = real_disk()) : disk_(disk) {}

    // The `nth` call of `operation` on a path that `on` accepts, counted from
    // now, fails with `error`.
    void fail(Operation operation, int error, PathTest on = any_path(), int nth = 1);
    // Every such call from now on fails.
    void fail_every(Operation operation, int error, PathTest on = any_path());
    // How many calls have failed so far.
    int failures() const { return failures_; }

    int open(const std::string& path, int flags) override;
    ssize_t read(int fd, void* buffer, std::size_t size) override;
    ssize_t write(int fd, const void* data, std::size_t size) override;
    int fsync(int fd) override;
    int close(int fd) override;
    int dup(int fd) override;
    int fstat(int fd, struct stat& st) override;
    int fchmod(int fd, mode_t mode) override;
    int fchown(int fd, uid_t owner, gid_t group) override;
    int flock(int fd, int operation) override;
    ssize_t readlinkat(int dir_fd, const std::string& path, char* buffer, std::size_t size) override;
    int stat(const std::string& path, struct stat& st) override;
    int faccessat(const std::string& path, int mode, int flags) override;
    int mkostemps(std::string& pattern, int suffix_length, int flags) override;
    int rename(const std::string& from, const std::string& to) override;
    int link(const std::string& from, const std::string& to) override;
    int unlink(const std::string& path) override;
    int mkdir(const std::string& path, mode_t mode) override;
    int read_directory(const std::string& path, std::vector<std::string>& names) override;

private:
    struct Fault {
        Operation operation;
        int error;
        PathTest on;
        int calls_before;  // matching calls still to let through; -1: every call fails
        bool done = false;
    };

    // The errno for this call when it is to fail, else 0.
    int failing(Operation operation, const std::string& path, const std::string& other_path = {});
    const std::string& path_of(int fd) const;
    // Opened descriptors: the path each was opened with.
    void opened(int fd, const std::string& path);

    Disk& disk_;
    std::vector<Fault> faults_;
    std::map<int, std::string> paths_;
    int failures_ = 0;
};

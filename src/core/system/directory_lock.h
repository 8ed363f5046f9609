#pragma once
// The lock that keeps two copies of the program off one data directory: an
// exclusive flock(2) on the directory itself. Nothing is written into the
// directory, and the kernel drops the lock with the process, however it ends.

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "system/disk.h"

class DirectoryLock {
public:
    enum class State {
        held,          // this object holds the lock
        taken,         // someone else holds it
        no_directory,  // there is no such directory; nothing to lock
        unavailable,   // it cannot be opened or locked (no read permission,
                       // a file system without locks)
    };

    // Tries once, without waiting. "" is the working directory. The
    // descriptor is not handed on to programs started later (O_CLOEXEC).
    explicit DirectoryLock(const std::string& directory, Disk& disk = real_disk());
    ~DirectoryLock();  // releases the lock
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    State state() const { return state_; }
    // When taken: the process that holds the lock, if /proc/locks names it.
    std::optional<pid_t> holder() const { return holder_; }
    // When unavailable: the system's error number.
    int error_number() const { return error_number_; }

private:
    Disk& disk_;
    int fd_ = -1;
    State state_ = State::unavailable;
    std::optional<pid_t> holder_;
    int error_number_ = 0;
};

// The process that /proc/locks (its text given) names as holding a flock on
// the file with this device and inode; nullopt when it names none.
std::optional<pid_t> flock_holder(std::string_view proc_locks, dev_t device, ino_t inode);

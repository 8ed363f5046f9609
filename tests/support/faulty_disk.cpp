/*
 * Puts injected errors in front of another Disk: fail() and fail_every() file faults, and each
 * disk call asks failing() for an errno before disk_ sees it. Calls that name a path are matched
 * by that path. Calls on a descriptor are matched by the path that open(), mkostemps() or dup()
 * noted in paths_, and close() drops the note. Descriptors must therefore come from this object
 * for a fault on a particular path to find them. Fault countdowns and the path table change
 * without a lock, so threads must not share an object unguarded.
 */
#include "faulty_disk.h"

#include <cerrno>

namespace {

bool starts_with(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool ends_with(const std::string& text, const std::string& suffix) {
    // The size check comes first because the subtraction is unsigned: for a text shorter than the
    // suffix it would wrap, and compare() would throw std::out_of_range.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A failed call: -1, with `error` in errno.
int refused(int error) {
    errno = error;
    return -1;
}

}  // namespace

FaultyDisk::PathTest FaultyDisk::any_path() {
    return [](const std::string&) { return true; };
}

FaultyDisk::PathTest FaultyDisk::path_is(const std::string& path) {
    return [path](const std::string& candidate) { return candidate == path; };
}

FaultyDisk::PathTest FaultyDisk::temporary_of(const std::string& path) {
    // "." + the file's name + "." + six characters + ".tmp", in its directory.
    const auto slash = path.rfind('/');
    // For "/d/a.txt" the prefix is "/d/.a.txt." (10 characters), so "/d/.a.txt.Ab12Cd.tmp" with
    // its 10 + 6 + 4 = 20 characters is accepted. The six characters may be anything, so a name
    // template that is not filled in yet matches too.
    const std::string prefix =
        slash == std::string::npos ? "." + path + "." : path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".";
    return [prefix](const std::string& candidate) {
        return candidate.size() == prefix.size() + 6 + 4 && starts_with(candidate, prefix) &&
               ends_with(candidate, ".tmp");
    };
}

void FaultyDisk::fail(Operation operation, int error, PathTest on, int nth) {
    // Stores how many matching calls still pass: nth = 1 gives 0 and fails the next one, nth = 3
    // gives 2. nth must be at least 1, since 0 would store -1, the mark of fail_every().
    faults_.push_back({operation, error, std::move(on), nth - 1});
}

void FaultyDisk::fail_every(Operation operation, int error, PathTest on) {
    faults_.push_back({operation, error, std::move(on), -1});
}

// Asks the faults in the order they were added, and the first one that is due decides the errno.
// Faults behind it do not see that call, so their countdowns stay as they are; a fault that is
// only counting down lets the search go on.
int FaultyDisk::failing(Operation operation, const std::string& path, const std::string& other_path) {
    for (Fault& fault : faults_) {
        if (fault.done || fault.operation != operation) continue;
        // Only rename() and link() give a second path. A fault that accepts both names still
        // counts the call once.
        if (!fault.on(path) && (other_path.empty() || !fault.on(other_path))) continue;
        if (fault.calls_before > 0) {
            --fault.calls_before;
            continue;
        }
        // A counted fault fires once: with nth = 2 the first call takes calls_before from 1 to 0,
        // the second fails, and the third passes. At -1 the fault is never done.
        if (fault.calls_before == 0) fault.done = true;
        ++failures_;
        return fault.error;
    }
    return 0;
}

const std::string& FaultyDisk::path_of(int fd) const {
    // Descriptors not noted here count as having an empty path, which any_path() accepts and a
    // test for a real file name does not. The string is static because a reference to it is
    // returned.
    static const std::string unknown;
    const auto found = paths_.find(fd);
    return found == paths_.end() ? unknown : found->second;
}

void FaultyDisk::opened(int fd, const std::string& path) {
    // A failed open leaves no entry. Assigning replaces what an earlier use of the same descriptor
    // number may have left.
    if (fd >= 0) paths_[fd] = path;
}

int FaultyDisk::open(const std::string& path, int flags) {
    if (const int error = failing(Operation::open, path)) return refused(error);
    const int fd = disk_.open(path, flags);
    opened(fd, path);
    return fd;
}

ssize_t FaultyDisk::read(int fd, void* buffer, std::size_t size) {
    if (const int error = failing(Operation::read, path_of(fd))) return refused(error);
    return disk_.read(fd, buffer, size);
}

ssize_t FaultyDisk::write(int fd, const void* data, std::size_t size) {
    if (const int error = failing(Operation::write, path_of(fd))) return refused(error);
    return disk_.write(fd, data, size);
}

int FaultyDisk::fsync(int fd) {
    if (const int error = failing(Operation::fsync, path_of(fd))) return refused(error);
    return disk_.fsync(fd);
}

int FaultyDisk::close(int fd) {
    const int error = failing(Operation::close, path_of(fd));
    // The path has to be looked up before this, and the entry goes even when the close is to fail:
    // the number is free afterwards and may come back for another file.
    paths_.erase(fd);
    const int result = disk_.close(fd);
    // Set after the real close, so that errno holds the injected error and not one from disk_.
    if (error) return refused(error);
    return result;
}

int FaultyDisk::dup(int fd) {
    if (const int error = failing(Operation::dup, path_of(fd))) return refused(error);
    const int copy = disk_.dup(fd);
    // The copy goes under the original's path, so faults on that path also hit calls made through
    // the copy, even after the original is closed.
    opened(copy, path_of(fd));
    return copy;
}

int FaultyDisk::fstat(int fd, struct stat& st) {
    if (const int error = failing(Operation::fstat, path_of(fd))) return refused(error);
    return disk_.fstat(fd, st);
}

int FaultyDisk::fchmod(int fd, mode_t mode) {
    if (const int error = failing(Operation::fchmod, path_of(fd))) return refused(error);
    return disk_.fchmod(fd, mode);
}

int FaultyDisk::fchown(int fd, uid_t owner, gid_t group) {
    if (const int error = failing(Operation::fchown, path_of(fd))) return refused(error);
    return disk_.fchown(fd, owner, group);
}

int FaultyDisk::flock(int fd, int operation) {
    if (const int error = failing(Operation::flock, path_of(fd))) return refused(error);
    return disk_.flock(fd, operation);
}

ssize_t FaultyDisk::readlinkat(int dir_fd, const std::string& path, char* buffer, std::size_t size) {
    // With an empty path the call concerns the descriptor itself, so the path it was opened with
    // is matched. Any other path is matched as given, without joining it to the directory of
    // dir_fd.
    const std::string& named = path.empty() ? path_of(dir_fd) : path;
    if (const int error = failing(Operation::readlinkat, named)) return refused(error);
    return disk_.readlinkat(dir_fd, path, buffer, size);
}

int FaultyDisk::stat(const std::string& path, struct stat& st) {
    if (const int error = failing(Operation::stat, path)) return refused(error);
    return disk_.stat(path, st);
}

int FaultyDisk::faccessat(const std::string& path, int mode, int flags) {
    if (const int error = failing(Operation::faccessat, path)) return refused(error);
    return disk_.faccessat(path, mode, flags);
}

int FaultyDisk::mkostemps(std::string& pattern, int suffix_length, int flags) {
    // Matched against the pattern as the caller passes it, while the path noted afterwards is what
    // disk_ has left in pattern.
    if (const int error = failing(Operation::mkostemps, pattern)) return refused(error);
    const int fd = disk_.mkostemps(pattern, suffix_length, flags);
    opened(fd, pattern);
    return fd;
}

int FaultyDisk::rename(const std::string& from, const std::string& to) {
    if (const int error = failing(Operation::rename, from, to)) return refused(error);
    return disk_.rename(from, to);
}

int FaultyDisk::link(const std::string& from, const std::string& to) {
    if (const int error = failing(Operation::link, from, to)) return refused(error);
    return disk_.link(from, to);
}

int FaultyDisk::unlink(const std::string& path) {
    if (const int error = failing(Operation::unlink, path)) return refused(error);
    return disk_.unlink(path);
}

int FaultyDisk::mkdir(const std::string& path, mode_t mode) {
    if (const int error = failing(Operation::mkdir, path)) return refused(error);
    return disk_.mkdir(path, mode);
}

int FaultyDisk::read_directory(const std::string& path, std::vector<std::string>& names) {
    if (const int error = failing(Operation::read_directory, path)) return refused(error);
    return disk_.read_directory(path, names);
}

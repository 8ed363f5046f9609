#include "system/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Whether open() would follow the symbolic link `link` (its lstat data) that
// sits in `directory`, with fs.protected_symlinks on: in a sticky directory
// that everybody may write, a link planted by someone else could point the
// write at any file of the user's, so only the user's own links and those of
// the directory's owner count there. The kernel applies this to root as well.
bool may_follow(Disk& disk, const struct stat& link, const std::string& directory) {
    struct stat dir;
    if (disk.stat(directory, dir) != 0) return false;
    const bool shared = (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
    return !shared || link.st_uid == ::geteuid() || link.st_uid == dir.st_uid;
}

// The file a write to `path` has to replace: symbolic links at the last
// component are followed (also dangling ones, whose target then gets created),
// so that renaming over the result keeps the links. Each link is read through
// one descriptor, so the owner checked is that of the link whose text is used.
std::string resolve_links(Disk& disk, const std::string& path) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        const int fd = disk.open(current, O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return current;  // missing: the write creates it, or fails there
        DescriptorCloser closer(disk, fd);
        struct stat st;
        if (disk.fstat(fd, st) != 0 || !S_ISLNK(st.st_mode)) return current;
        if (!may_follow(disk, st, directory_of(current))) throw FileError("write", path, EACCES);
        std::string link(PATH_MAX, '\0');
        const ssize_t n = disk.readlinkat(fd, "", link.data(), link.size());
        if (n < 0) throw FileError("write", path, errno);
        link.resize(static_cast<std::size_t>(n));
        if (!link.empty() && link.front() == '/') {
            current = link;
        } else {
            const auto slash = current.rfind('/');
            current.resize(slash == std::string::npos ? 0 : slash + 1);  // the link's directory
            current += link;
        }
    }
    throw FileError("write", path, ELOOP);
}

// The process's umask without changing it for a moment, which would be
// visible to other threads; the fallback is for kernels without the field.
mode_t current_umask(Disk& disk) {
    try {
        int unreadable = 0;
        const std::string status = read_whole_file("/proc/self/status", unreadable, disk).value_or("");
        const auto field = status.find("\nUmask:");
        if (field != std::string::npos)
            return static_cast<mode_t>(std::strtoul(status.c_str() + field + 7, nullptr, 8));
    } catch (const FileError&) {
    }
    mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// A temporary file is "." + the file's name + "." + six random characters + this.
constexpr const char* temp_suffix = ".tmp";

// Temporary files of writers killed before their rename would pile up beside
// the file. Every writer holds a lock on its own temporary file until the
// rename, so one that nobody holds is abandoned and can go.
void remove_temporaries_beside(Disk& disk, const std::string& target) {
    const std::string directory = directory_of(target);
    const std::string prefix = "." + base_name_of(target) + ".";
    std::vector<std::string> entries;
    if (disk.read_directory(directory, entries) != 0) return;
    for (const std::string& name : entries) {
        // Exactly the names a writer gives: the prefix, six characters, the suffix.
        const std::size_t length = prefix.size() + 6 + std::strlen(temp_suffix);
        if (name.size() != length || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(length - std::strlen(temp_suffix), std::string::npos, temp_suffix) != 0)
            continue;
        const std::string path = join_path(directory, name);
        const int fd = disk.open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        DescriptorCloser closer(disk, fd);
        struct stat st;
        if (disk.fstat(fd, st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (disk.flock(fd, LOCK_EX | LOCK_NB) != 0) continue;  // a live writer's
        disk.unlink(path);
    }
}

// The rename has happened, so the write did; only its surviving a crash in
// the next moments is not ensured. Worth a note, not an error.
void note_unsynced_directory(const std::string& path, const std::string& directory, int error_number) {
    std::fprintf(stderr, "Note: wrote file %s, but its directory %s could not be synced: %s\n", path.c_str(),
                 directory.c_str(), std::strerror(error_number));
}

// A file that could not be opened: when it, or a directory on its path, is
// not there, that is no error; anything else is.
void throw_unless_missing(const std::string& path, int open_error) {
    if (open_error != ENOENT && open_error != ENOTDIR) throw FileError("read", path, open_error);
}

}  // namespace

std::optional<std::string> read_file_if_exists(const std::string& path, Disk& disk) {
    int open_error = 0;
    std::optional<std::string> content = read_whole_file(path, open_error, disk);
    if (!content) throw_unless_missing(path, open_error);
    return content;
}

bool read_pieces_if_exists(const std::string& path, const std::function<void(std::string_view)>& piece, Disk& disk) {
    int open_error = 0;
    if (read_file_in_pieces(path, open_error, piece, disk)) return true;
    throw_unless_missing(path, open_error);
    return false;
}

std::unique_ptr<FileReadInOrder> open_in_order_if_exists(const std::string& path, FileReadInOrder::Seen seen,
                                                         Disk& disk) {
    int open_error = 0;
    auto file = std::make_unique<FileReadInOrder>(path, open_error, std::move(seen), disk);
    if (file->is_open()) return file;
    throw_unless_missing(path, open_error);
    return nullptr;
}

AtomicFileWriter::AtomicFileWriter(const std::string& path, mode_t new_file_mode, Disk& disk)
    : disk_(disk), path_(path), target_(resolve_links(disk, path)) {
    struct stat old;
    bool replaces = disk_.stat(target_, old) == 0;
    // Fail before writing anything when the rename could never succeed, or
    // when it would replace a file that the user could not have opened for
    // writing: the directory's permission is not the file's.
    if (replaces && S_ISDIR(old.st_mode)) throw FileError("write", path_, EISDIR);
    if (replaces && disk_.faccessat(target_, W_OK, AT_EACCESS) != 0) throw FileError("write", path_, errno);
    // The rename would put a regular file in the place of a device (as root
    // even /dev/null), FIFO or socket, which a direct write would only have
    // written into, or failed on.
    if (replaces && !S_ISREG(old.st_mode)) throw FileError("write", path_, ENXIO);

    auto slash = target_.rfind('/');
    const std::string prefix = (slash == std::string::npos ? std::string() : target_.substr(0, slash + 1)) + "." +
                               base_name_of(target_) + ".XXXXXX" + temp_suffix;
    for (int attempt = 0;; ++attempt) {
        std::string pattern = prefix;
        const int fd = disk_.mkostemps(pattern, static_cast<int>(std::strlen(temp_suffix)), O_CLOEXEC);
        if (fd < 0) throw FileError("write", path_, errno);
        // Marks the file as in use until the rename (remove_temporaries_beside).
        // Without lock support nothing is ever removed, so a failure here is harmless.
        disk_.flock(fd, LOCK_EX);
        // Another program's cleanup that came between the file's creation and
        // the lock took it for abandoned and removed it: a fresh one is made.
        struct stat made;
        if (attempt < 100 && disk_.fstat(fd, made) == 0 && made.st_nlink == 0) {
            disk_.close(fd);
            continue;
        }
        fd_ = fd;
        temp_path_ = pattern;
        break;
    }

    if (replaces) {
        // The owner and group a write in place would have kept, where the
        // user may give them; failing that the file is the user's, as a new
        // one would be. Before the mode, which a change of owner may clear.
        if (disk_.fchown(fd_, old.st_uid, old.st_gid) != 0) (void)disk_.fchown(fd_, static_cast<uid_t>(-1), old.st_gid);
    }
    // mkstemp creates the file as 0600; give it the mode the replaced file
    // had, or the one a plain open(O_CREAT, new_file_mode) would have given.
    mode_t mode = replaces ? (old.st_mode & 07777) : (new_file_mode & 07777 & ~current_umask(disk_));
    if (disk_.fchmod(fd_, mode) != 0) {
        int error = errno;
        disk_.close(fd_);
        fd_ = -1;
        disk_.unlink(temp_path_);
        throw FileError("write", path_, error);
    }
}

AtomicFileWriter::~AtomicFileWriter() {
    if (fd_ >= 0) disk_.close(fd_);
    if (!committed_ && !temp_path_.empty()) disk_.unlink(temp_path_);
}

void AtomicFileWriter::write(std::string_view data) {
    if (fd_ < 0) throw FileError("write", path_, EBADF);
    while (!data.empty()) {
        ssize_t n = disk_.write(fd_, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError("write", path_, errno);
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

void AtomicFileWriter::commit() {
    if (fd_ < 0) throw FileError("write", path_, EBADF);
    if (disk_.fsync(fd_) != 0) throw FileError("write", path_, errno);
    int fd = fd_;
    fd_ = -1;
    // The lock goes with the last descriptor, so a copy keeps it over the rename.
    DescriptorCloser lock(disk_, disk_.dup(fd));
    // close() reports delayed write errors on some file systems (NFS).
    if (disk_.close(fd) != 0 && errno != EINTR) throw FileError("write", path_, errno);

    // The directory is opened before the rename, because after it nothing
    // may fail any more: a directory without read permission cannot be
    // opened, yet takes the rename.
    const std::string directory = directory_of(target_);
    const int dir_fd = disk_.open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int open_error = errno;
    DescriptorCloser closer(disk_, dir_fd);
    rename_into_place();
    committed_ = true;
    // Tidying up is no part of the write, which has happened: a failure of
    // it (memory, say) must not report the write as failed.
    try {
        remove_temporaries_beside(disk_, target_);
    } catch (const std::exception&) {
    }

    // Make the rename itself survive a crash.
    if (dir_fd < 0) {
        note_unsynced_directory(path_, directory, open_error);
    } else if (disk_.fsync(dir_fd) != 0 && errno != EINVAL) {
        note_unsynced_directory(path_, directory, errno);
    }
}

void AtomicFileWriter::rename_into_place() {
    struct stat old;
    const bool replaces = disk_.stat(target_, old) == 0;
    // Put there since the writer was made: refused as it would have been then.
    if (replaces && !S_ISREG(old.st_mode)) throw FileError("write", path_, S_ISDIR(old.st_mode) ? EISDIR : ENXIO);
    const bool told = replaces && keeper_;
    if (told) keeper_->before_replace(target_);
    const bool renamed = disk_.rename(temp_path_, target_) == 0;
    const int error = errno;
    if (told) keeper_->after_replace(renamed);
    if (!renamed) throw FileError("write", path_, error);
}

void remove_abandoned_temporaries(const std::string& path, Disk& disk) noexcept {
    try {
        remove_temporaries_beside(disk, resolve_links(disk, path));
    } catch (const std::exception&) {
        // A link that is not followed, or no memory: nothing is removed.
    }
}

void write_file_atomically(const std::string& path, std::string_view content, mode_t new_file_mode, Disk& disk) {
    AtomicFileWriter writer(path, new_file_mode, disk);
    writer.write(content);
    writer.commit();
}

std::string directory_of(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_name_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string join_path(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    if (directory.back() == '/') return directory + name;
    return directory + "/" + name;
}

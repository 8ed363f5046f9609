#include "atomic_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

FileError::FileError(std::string action, std::string path, int error_number)
    : std::runtime_error("Could not " + action + " file " + path + ": " + std::strerror(error_number)),
      path_(std::move(path)),
      error_number_(error_number) {}

namespace {

class FdCloser {
public:
    explicit FdCloser(int fd) : fd_(fd) {}
    ~FdCloser() {
        if (fd_ >= 0) ::close(fd_);
    }
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;

private:
    int fd_;
};

std::string directory_of(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string base_name_of(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether open() would follow the symbolic link `link` (its lstat data) that
// sits in `directory`, with fs.protected_symlinks on: in a sticky directory
// that everybody may write, a link planted by someone else could point the
// write at any file of the user's, so only the user's own links and those of
// the directory's owner count there. The kernel applies this to root as well.
bool may_follow(const struct stat& link, const std::string& directory) {
    struct stat dir;
    if (::stat(directory.c_str(), &dir) != 0) return false;
    const bool shared = (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
    return !shared || link.st_uid == ::geteuid() || link.st_uid == dir.st_uid;
}

// The file a write to `path` has to replace: symbolic links at the last
// component are followed (also dangling ones, whose target then gets created),
// so that renaming over the result keeps the links. Each link is read through
// one descriptor, so the owner checked is that of the link whose text is used.
std::string resolve_links(const std::string& path) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        const int fd = ::open(current.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return current;  // missing: the write creates it, or fails there
        FdCloser closer(fd);
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        if (!may_follow(st, directory_of(current))) throw FileError("write", path, EACCES);
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlinkat(fd, "", link.data(), link.size());
        if (n < 0) throw FileError("write", path, errno);
        link.resize(static_cast<std::size_t>(n));
        if (!link.empty() && link.front() == '/') {
            current = link;
        } else {
            auto slash = current.rfind('/');
            current = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + link;
        }
    }
    throw FileError("write", path, ELOOP);
}

// The process's umask without changing it for a moment, which would be
// visible to other threads; the fallback is for kernels without the field.
mode_t current_umask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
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
void remove_abandoned_temporaries(const std::string& target) {
    const std::string directory = directory_of(target);
    const std::string prefix = "." + base_name_of(target) + ".";
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(directory.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            // Exactly the names a writer gives: the prefix, six characters, the suffix.
            const std::size_t length = prefix.size() + 6 + std::strlen(temp_suffix);
            if (name.size() == length && name.substr(0, prefix.size()) == prefix &&
                name.substr(length - std::strlen(temp_suffix)) == temp_suffix)
                names.emplace_back(name);
        }
        ::closedir(dir);
    }
    for (const std::string& name : names) {
        const std::string path = join_path(directory, name);
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        FdCloser closer(fd);
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) continue;  // a live writer's
        ::unlink(path.c_str());
    }
}

// The rename has happened, so the write did; only its surviving a crash in
// the next moments is not ensured. Worth a note, not an error.
void note_unsynced_directory(const std::string& path, const std::string& directory, int error_number) {
    std::fprintf(stderr, "Note: wrote file %s, but its directory %s could not be synced: %s\n", path.c_str(),
                 directory.c_str(), std::strerror(error_number));
}

}  // namespace

std::optional<std::string> read_file_if_exists(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        throw FileError("read", path, errno);
    }
    FdCloser closer(fd);
    // Read straight into a string of the file's size: a large address file
    // is then neither copied through a buffer nor grown step by step.
    struct stat st;
    std::size_t expected = 0;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) expected = static_cast<std::size_t>(st.st_size);
    std::string content;
    std::size_t size = 0;
    for (;;) {
        // One byte more than expected, so the end of the file is seen at once.
        if (content.size() < size + 1) content.resize(std::max(expected + 1, std::max<std::size_t>(size * 2, 65536)));
        ssize_t n = ::read(fd, content.data() + size, content.size() - size);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError("read", path, errno);
        }
        if (n == 0) break;
        size += static_cast<std::size_t>(n);
    }
    content.resize(size);
    return content;
}

AtomicFileWriter::AtomicFileWriter(const std::string& path, mode_t new_file_mode)
    : path_(path), target_(resolve_links(path)) {
    struct stat old;
    bool replaces = ::stat(target_.c_str(), &old) == 0;
    // Fail before writing anything when the rename could never succeed, or
    // when it would replace a file that the user could not have opened for
    // writing: the directory's permission is not the file's.
    if (replaces && S_ISDIR(old.st_mode)) throw FileError("write", path_, EISDIR);
    if (replaces && ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0)
        throw FileError("write", path_, errno);

    auto slash = target_.rfind('/');
    std::string pattern = (slash == std::string::npos ? std::string() : target_.substr(0, slash + 1)) + "." +
                          base_name_of(target_) + ".XXXXXX" + temp_suffix;
    int fd = ::mkostemps(pattern.data(), static_cast<int>(std::strlen(temp_suffix)), O_CLOEXEC);
    if (fd < 0) throw FileError("write", path_, errno);
    fd_ = fd;
    temp_path_ = pattern;
    // Marks the file as in use until the rename (see remove_abandoned_temporaries).
    // Without lock support nothing is ever removed, so a failure here is harmless.
    ::flock(fd_, LOCK_EX);

    if (replaces) {
        // The owner and group a write in place would have kept, where the
        // user may give them; failing that the file is the user's, as a new
        // one would be. Before the mode, which a change of owner may clear.
        if (::fchown(fd_, old.st_uid, old.st_gid) != 0) (void)::fchown(fd_, static_cast<uid_t>(-1), old.st_gid);
    }
    // mkstemp creates the file as 0600; give it the mode the replaced file
    // had, or the one a plain open(O_CREAT, new_file_mode) would have given.
    mode_t mode = replaces ? (old.st_mode & 07777) : (new_file_mode & 07777 & ~current_umask());
    if (::fchmod(fd_, mode) != 0) {
        int error = errno;
        ::close(fd_);
        fd_ = -1;
        ::unlink(temp_path_.c_str());
        throw FileError("write", path_, error);
    }
}

AtomicFileWriter::~AtomicFileWriter() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !temp_path_.empty()) ::unlink(temp_path_.c_str());
}

void AtomicFileWriter::write(std::string_view data) {
    if (fd_ < 0) throw FileError("write", path_, EBADF);
    while (!data.empty()) {
        ssize_t n = ::write(fd_, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError("write", path_, errno);
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

void AtomicFileWriter::commit() {
    if (fd_ < 0) throw FileError("write", path_, EBADF);
    if (::fsync(fd_) != 0) throw FileError("write", path_, errno);
    int fd = fd_;
    fd_ = -1;
    // The lock goes with the last descriptor, so a copy keeps it over the rename.
    FdCloser lock(::dup(fd));
    // close() reports delayed write errors on some file systems (NFS).
    if (::close(fd) != 0 && errno != EINTR) throw FileError("write", path_, errno);

    // The directory is opened before the rename, because after it nothing
    // may fail any more: a directory without read permission cannot be
    // opened, yet takes the rename.
    const std::string directory = directory_of(target_);
    const int dir_fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int open_error = errno;
    FdCloser closer(dir_fd);
    if (::rename(temp_path_.c_str(), target_.c_str()) != 0) throw FileError("write", path_, errno);
    committed_ = true;
    remove_abandoned_temporaries(target_);

    // Make the rename itself survive a crash.
    if (dir_fd < 0) {
        note_unsynced_directory(path_, directory, open_error);
    } else if (::fsync(dir_fd) != 0 && errno != EINVAL) {
        note_unsynced_directory(path_, directory, errno);
    }
}

void write_file_atomically(const std::string& path, std::string_view content, mode_t new_file_mode) {
    AtomicFileWriter writer(path, new_file_mode);
    writer.write(content);
    writer.commit();
}

std::string join_path(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    if (directory.back() == '/') return directory + name;
    return directory + "/" + name;
}

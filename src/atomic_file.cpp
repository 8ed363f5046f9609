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

// The file a write to `path` has to replace: symbolic links at the last
// component are followed (also dangling ones, whose target then gets created),
// so that renaming over the result keeps the links.
std::string resolve_links(const std::string& path) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::string link(PATH_MAX, '\0');
        ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
        if (n < 0) return current;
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

AtomicFileWriter::AtomicFileWriter(const std::string& path) : path_(path), target_(resolve_links(path)) {
    struct stat old;
    bool replaces = ::stat(target_.c_str(), &old) == 0;
    // Fail before writing anything when the rename could never succeed.
    if (replaces && S_ISDIR(old.st_mode)) throw FileError("write", path_, EISDIR);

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

    // mkstemp creates the file as 0600; give it the mode the replaced file
    // had, or the one a plain open(O_CREAT, 0666) would have given.
    mode_t mode = replaces ? (old.st_mode & 07777) : (0666 & ~current_umask());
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
    if (::rename(temp_path_.c_str(), target_.c_str()) != 0) throw FileError("write", path_, errno);
    committed_ = true;
    remove_abandoned_temporaries(target_);

    // Make the rename itself survive a crash.
    std::string directory = directory_of(target_);
    int dir_fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) throw FileError("write", path_, errno);
    FdCloser closer(dir_fd);
    if (::fsync(dir_fd) != 0 && errno != EINVAL) throw FileError("write", path_, errno);
}

void write_file_atomically(const std::string& path, std::string_view content) {
    AtomicFileWriter writer(path);
    writer.write(content);
    writer.commit();
}

std::string join_path(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    if (directory.back() == '/') return directory + name;
    return directory + "/" + name;
}

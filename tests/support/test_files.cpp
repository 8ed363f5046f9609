/*
 * Gives tests scratch files, guards that put process-wide settings back, and child processes.
 * run_in_child() brings the subject's text back through a pipe, and as_ordinary_user() wraps the
 * subject so that the rights are dropped in that child while the parent keeps its own.
 * hand_to_ordinary_user() belongs before such a call, in the parent, because the child can no
 * longer change owners.
 */
#include "test_files.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

TempDir::TempDir() {
    // mkdtemp() writes the chosen name over the X's, so it needs a writable string; the directory
    // it makes has mode 0700.
    std::string pattern = (std::filesystem::temp_directory_path() / "quendal-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void write_text_file(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    out << content;
}

std::string read_text_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool path_exists(const std::string& path) {
    std::error_code ignored;
    // Looks at the link itself, so a dangling symbolic link counts as existing.
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

std::set<std::string> entries_of(const std::string& directory) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

ScopedHome::ScopedHome(const std::string& directory) {
    // An unset HOME leaves saved_ empty, so the destructor unsets it again rather than setting it
    // to an empty string.
    if (const char* home = std::getenv("HOME")) saved_ = home;
    setenv("HOME", directory.c_str(), 1);
}

ScopedHome::~ScopedHome() {
    if (saved_) {
        setenv("HOME", saved_->c_str(), 1);
    } else {
        unsetenv("HOME");
    }
}

mode_t mode_of(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) throw std::runtime_error("stat failed: " + path);
    // Drops the file type but keeps the set-id and sticky bits: 0100644 becomes 0644.
    return st.st_mode & 07777;
}

UmaskGuard::UmaskGuard(mode_t mask) : old_(::umask(mask)) {}

UmaskGuard::~UmaskGuard() { ::umask(old_); }

std::string run_in_child(const std::function<std::string()>& subject) {
    int fds[2];
    if (::pipe(fds) != 0) return std::string("pipe failed: ") + std::strerror(errno);
    std::fflush(nullptr);  // or the child would write the parent's buffered output again
    const pid_t child = ::fork();
    if (child < 0) return std::string("fork failed: ") + std::strerror(errno);
    if (child == 0) {
        ::close(fds[0]);
        std::string result;
        try {
            result = subject();
        } catch (const std::exception& e) {
            result = std::string("unexpected exception: ") + e.what();
        } catch (...) {
            result = "unexpected exception";
        }
        const char* p = result.data();
        std::size_t left = result.size();
        while (left > 0) {
            const ssize_t n = ::write(fds[1], p, left);
            if (n <= 0) break;
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        // Without the parent's exit handlers and destructors, which would
        // remove its temporary directories.
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string result;
    char buffer[4096];
    ssize_t n;
    // Reads to the end of the stream before waiting: a child whose text exceeds the pipe's
    // capacity would otherwise block in write() while the parent waits for it. The end arrives
    // once no write end is open, hence the parent closes its own first.
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) result.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Text that arrived before the death is kept; a subject killed by SIGKILL before it returns
    // yields "child killed by signal 9".
    if (WIFSIGNALED(status)) return result + "child killed by signal " + std::to_string(WTERMSIG(status));
    return result;
}

namespace {

constexpr uid_t nobody = 65534;

bool running_as_root() { return ::geteuid() == 0; }

}  // namespace

uid_t ordinary_uid() { return running_as_root() ? nobody : ::geteuid(); }

gid_t ordinary_gid() { return running_as_root() ? static_cast<gid_t>(nobody) : ::getegid(); }

std::string as_ordinary_user(const std::function<std::string()>& subject) {
    return run_in_child([&]() -> std::string {
        if (running_as_root()) {
            const gid_t gid = ordinary_gid();
            const uid_t uid = ordinary_uid();
            // setuid() comes last, since it takes away the right to do the other two.
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                return std::string("could not become user ") + std::to_string(uid) + ": " + std::strerror(errno);
            if (::geteuid() != uid || ::getegid() != gid) return "still privileged after setuid";
        }
        return subject();
    });
}

void hand_to_ordinary_user(const std::string& path) {
    if (!running_as_root()) return;
    const auto give = [](const std::filesystem::path& p) {
        if (::lchown(p.c_str(), ordinary_uid(), ordinary_gid()) != 0)
            throw std::runtime_error("lchown failed: " + p.string() + ": " + std::strerror(errno));
    };
    give(path);
    // A symbolic link is itself given away but not followed, so files outside the tree keep their
    // owner.
    if (std::filesystem::is_directory(std::filesystem::symlink_status(path))) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) give(entry.path());
    }
}

CapturedStderr::CapturedStderr() {
    // Text buffered so far still belongs to the old standard error.
    std::fflush(stderr);
    file_ = std::tmpfile();
    saved_ = ::dup(STDERR_FILENO);
    if (!file_ || saved_ < 0 || ::dup2(::fileno(file_), STDERR_FILENO) < 0)
        throw std::runtime_error("cannot capture standard error");
}

CapturedStderr::~CapturedStderr() {
    // Must precede dup2(), or buffered text would land on the restored standard error.
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    std::fclose(file_);
}

std::string CapturedStderr::text() const {
    std::fflush(stderr);
    std::string text;
    char buffer[4096];
    ssize_t n;
    // pread() leaves the file offset alone. Descriptor 2 shares that offset, so moving it would
    // make later output overwrite captured text.
    for (off_t at = 0; (n = ::pread(::fileno(file_), buffer, sizeof buffer, at)) > 0; at += n)
        text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

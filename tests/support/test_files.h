#pragma once
// Small file helpers for tests: a private temporary directory, whole-file
// reads and writes, and running a test's subject in a child process, also
// with the rights of an ordinary user.

#include <sys/types.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

void write_text_file(const std::string& path, const std::string& content);
std::string read_text_file(const std::string& path);
bool path_exists(const std::string& path);

// The names of the entries of a directory.
std::set<std::string> entries_of(const std::string& directory);

// Points HOME at `directory` while it lives, then restores the old value.
class ScopedHome {
public:
    explicit ScopedHome(const std::string& directory);
    ~ScopedHome();
    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;

private:
    std::optional<std::string> saved_;
};

// The permission bits of a file (links followed).
mode_t mode_of(const std::string& path);

// Sets the process's umask while it lives.
class UmaskGuard {
public:
    explicit UmaskGuard(mode_t mask);
    ~UmaskGuard();
    UmaskGuard(const UmaskGuard&) = delete;
    UmaskGuard& operator=(const UmaskGuard&) = delete;

private:
    mode_t old_;
};

// Runs `subject` in a forked child, which takes whatever the subject changes
// in the process (limits, environment, namespaces, user) with it. The subject
// returns "" when all its checks held, else what went wrong; the result is
// that text, followed by how the child died if it did.
std::string run_in_child(const std::function<std::string()>& subject);

// The user whose rights the permission tests check: nobody (65534) when the
// tests run as root, who may read and write every file, else the user
// running them.
uid_t ordinary_uid();
gid_t ordinary_gid();

// run_in_child() with the rights of the ordinary user: as root the child
// drops every group and switches to ordinary_gid() and ordinary_uid() first.
std::string as_ordinary_user(const std::function<std::string()>& subject);

// Gives `path` and everything in it to the ordinary user (as root; otherwise
// it is theirs already), so that a subject run as_ordinary_user() can reach
// it and write in it.
void hand_to_ordinary_user(const std::string& path);

// Standard error goes into a file while this lives; text() is what arrived.
class CapturedStderr {
public:
    CapturedStderr();
    ~CapturedStderr();
    CapturedStderr(const CapturedStderr&) = delete;
    CapturedStderr& operator=(const CapturedStderr&) = delete;

    std::string text() const;

private:
    int saved_ = -1;
    std::FILE* file_ = nullptr;
};

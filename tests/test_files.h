#pragma once
// Small file helpers for tests: a private temporary directory and whole-file
// reads and writes.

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

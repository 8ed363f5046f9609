/*
 * Gives tests a scratch directory that goes away with its object, whole-file text access and a
 * HOME that is put back on destruction.
 */
#include "test_files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quendal-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error code keeps a failed removal from throwing out of the destructor.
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
    // symlink_status() does not follow links, so a dangling one counts as existing.
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

std::set<std::string> entries_of(const std::string& directory) {
    std::set<std::string> names;
    // Not recursive, and without "." and ".."; the set sorts the names, since directory order is
    // unspecified.
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

ScopedHome::ScopedHome(const std::string& directory) {
    if (const char* home = std::getenv("HOME")) saved_ = home;
    setenv("HOME", directory.c_str(), 1);
}

ScopedHome::~ScopedHome() {
    // No saved value means HOME was unset before, which differs from being empty.
    if (saved_) {
        setenv("HOME", saved_->c_str(), 1);
    } else {
        unsetenv("HOME");
    }
}

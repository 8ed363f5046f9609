/*
 * Keeps the settings in one file below the home directory's .config. The constructor fixes the
 * path and loads once; after that each read or change goes through _load() first, so edits made to
 * the file in the meantime are seen. Changes go back through _save(), which writes out the
 * parser's whole state.
 */
#include "config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "atomic_file.h"
#include "file_names.h"

namespace {

// The file's content; nullopt when it is missing or cannot be opened (no
// permission, a directory in its place), which the settings treat as empty.
std::optional<std::string> read_settings_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st;
    // Opening a directory read-only succeeds, so only fstat can tell it from a file.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;

    std::string content;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Thrown rather than taken as empty, or a later _save() could replace settings that
            // were merely unreadable. errno is read before the guard's close() can change it.
            throw FileError("read", path, errno);
        }
        if (n == 0) break;
        content.append(buffer, static_cast<std::size_t>(n));
    }
    return content;
}

}  // namespace

Config::Config(const std::string& filename) {
    const char* home = std::getenv("HOME");
    if (!home) throw std::runtime_error("The environment variable HOME is not set");
    // An empty HOME leaves the path relative to the working directory.
    const std::string directory = join_path(join_path(home, ".config"), settings_directory_name);
    // A directory that already exists sets no error here.
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) {
        throw std::runtime_error("Could not create the settings directory " + directory + ": " + error.message());
    }
    config_file_ = join_path(directory, filename);
    _load();
}

void Config::_load() {
    if (auto text = read_settings_file(config_file_)) parser.read(*text, config_file_);
}

void Config::_save() { write_file_atomically(config_file_, parser.write()); }

void Config::add_section(const std::string& section) {
    _load();
    if (parser.add_section(section)) _save();
}

std::string Config::get(const std::string& section, const std::string& option) {
    _load();
    try {
        return parser.get(section, option).value_or("");
    } catch (const IniError& e) {
        throw IniError(config_file_ + ", " + e.what());
    }
}

void Config::set(const std::string& section, const std::string& option, const std::string& value) {
    _load();
    // Must precede set_raw: it loads the file again, which could put the stored value back over
    // the new one. A new section is therefore saved twice.
    add_section(section);
    parser.set_raw(section, lower_key(option), escape_percent(value));
    _save();
}

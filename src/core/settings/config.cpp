#include "settings/config.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "settings/file_names.h"
#include "system/atomic_file.h"

Config::Config(const std::string& filename, Disk& disk) : disk_(disk) {
    const char* home = std::getenv("HOME");
    if (!home) throw HomeNotSet();
    // An empty HOME leaves the path relative to the working directory.
    const std::string directory = join_path(join_path(home, ".config"), settings_directory_name);
    if (const int error = create_directories(directory, disk_)) {
        throw FileError::directory_not_created(
            directory, error, "Could not create the settings directory " + directory + ": " + std::strerror(error));
    }
    config_file_ = join_path(directory, filename);
    _load();
}

void Config::_load() {
    // A file that cannot be opened (no permission, a directory in its place)
    // reads as missing, as one that is not there; a failing read is an error.
    int unopenable = 0;
    if (auto text = read_whole_file(config_file_, unopenable, disk_)) parser.read(*text, config_file_);
}

void Config::_save() { write_file_atomically(config_file_, parser.write(), 0666, disk_); }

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
    add_section(section);
    parser.set_raw(section, lower_key(option), escape_percent(value));
    _save();
}

#pragma once
// The settings file, ~/.config/quendal-adress-etiketten/config.ini. Every
// access reads the file again first, and every change rewrites it whole, so
// a value edited by hand while the program runs is seen at the next access.

#include <stdexcept>
#include <string>

#include "settings/file_names.h"
#include "settings/ini.h"
#include "system/disk.h"

// HOME is not set: the program cannot know where its settings are.
class HomeNotSet : public std::runtime_error {
public:
    HomeNotSet() : std::runtime_error("The environment variable HOME is not set") {}
};

class Config {
public:
    // Reads HOME (throws when unset), creates the settings directory with its
    // missing parents, and loads the file when there is one. Every access to
    // the file goes through `disk`.
    explicit Config(const std::string& filename = settings_file_name, Disk& disk = real_disk());

    // The value, or "" when the section or key is missing. Throws IniError on a
    // damaged file or a value that cannot be interpolated.
    std::string get(const std::string& section, const std::string& option);

    // Stores `value` so that get() gives back exactly this text: every "%" is
    // written doubled. The file is rewritten.
    void set(const std::string& section, const std::string& option, const std::string& value);

    // Adds an empty section and rewrites the file; nothing when it exists.
    void add_section(const std::string& section);

    const std::string& config_file() const { return config_file_; }

private:
    void _load();
    void _save();

    Disk& disk_;
    IniDocument parser;
    std::string config_file_;
};

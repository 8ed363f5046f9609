#pragma once
// The settings file's INI dialect: sections in square brackets, "key = value"
// (or ":"), whole-line comments with "#" or ";", values continued on deeper
// indented lines, key names lower-cased, a "DEFAULT" section of fallbacks, and
// "%%" / "%(key)s" interpolation in values.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A file that is not valid INI, or a value that cannot be interpolated. The
// message names the source, the line and the problem.
class IniError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct IniSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys;  // raw values, in order

    const std::string* find(std::string_view key) const;
};

class IniDocument {
public:
    static constexpr std::string_view default_section = "DEFAULT";

    // Merges `text` into the document: sections and keys found are added or
    // replaced, others stay. Throws IniError naming `source` on a syntax error
    // or invalid UTF-8; the document is then unchanged.
    void read(std::string_view text, std::string_view source);

    // The whole document in the written layout ("\n" line ends).
    std::string write() const;

    bool has_section(std::string_view section) const;
    // Appends an empty section; returns false when it exists already.
    bool add_section(std::string_view section);

    // The interpolated value; nullopt when the section does not exist or
    // neither it nor DEFAULT holds the key. Throws IniError when the stored
    // value cannot be interpolated. `key` is lower-cased first.
    std::optional<std::string> get(std::string_view section, std::string_view key) const;

    // Stores `raw_value` as it is (no "%" check); the section must exist.
    void set_raw(std::string_view section, std::string_view key, std::string raw_value);

    const std::vector<IniSection>& sections() const { return sections_; }
    const IniSection& defaults() const { return defaults_; }

private:
    IniSection* find_section(std::string_view section);
    const IniSection* find_section(std::string_view section) const;

    IniSection defaults_{std::string(default_section), {}};
    std::vector<IniSection> sections_;
};

// Lower-cases key names the way the dialect does (full Unicode, not just ASCII).
std::string lower_key(std::string_view key);

// "%" becomes "%%", so that any text reads back exactly as it was set.
std::string escape_percent(std::string_view value);

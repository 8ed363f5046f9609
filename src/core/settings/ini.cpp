/*
 * Parses, edits, writes and interpolates the INI text of the settings. read() goes line by line
 * into a copy of the document and replaces the document only once the whole text has passed;
 * write() renders sections, keys and values back, without the comments. Values stay raw in
 * between: set_raw() stores them untouched, so literal text has to go through escape_percent()
 * first, and get() expands the "%" forms anew at each call. Keys pass through lower_key() in
 * read(), set_raw(), get() and references, so the searches can compare bytes exactly.
 */
#include "settings/ini.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <set>
#include <unordered_map>

#include "system/text.h"
#include "system/utf8.h"

namespace {

// The value get() was asked for is level 1. The limit also ends values that refer to each other in
// a circle, such as a = %(a)s.
constexpr int max_interpolation_depth = 10;
// References may repeat at every level, so a few hundred bytes of file could
// expand to gigabytes; no setting of this program comes near this.
constexpr std::size_t max_interpolated_size = 1 << 20;

// What the dialect drops around keys and values: not the line ends.
constexpr std::string_view ini_blanks = " \t\f\v";

bool is_blank(char c) { return ini_blanks.find(c) != std::string_view::npos; }

// The "::" is needed: in this namespace the bare name finds only this one-argument function.
std::string_view trim(std::string_view s) { return ::trim(s, ini_blanks); }

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// The program's own locale for towlower, independent of the user's LC_CTYPE.
locale_t utf8_locale() {
    // Made once, at the first call, and kept for the life of the program. If neither spelling of
    // the locale's name is known, it stays null and to_lower() leaves letters outside ASCII as
    // they are.
    static const locale_t locale = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
        if (!l) l = newlocale(LC_CTYPE_MASK, "C.utf8", nullptr);
        return l;
    }();
    return locale;
}

char32_t to_lower(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
    const locale_t locale = utf8_locale();
    if (!locale) return c;
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), locale));
}

std::string line_error(std::string_view source, std::size_t line_number, const std::string& problem) {
    return std::string(source) + ", Zeile " + std::to_string(line_number) + ": " + problem;
}

// A key's value as it is being read: its lines, joined once the value ends.
struct PendingValue {
    // Points into the keys of a section in read()'s result; null while no value is open. finish()
    // must run before another key joins that section, because the vector may then move its
    // strings.
    std::string* target = nullptr;
    // The number of blanks before the key; only a line with more of them continues the value.
    std::size_t indent = 0;
    std::vector<std::string> lines;

    void finish() {
        // read() also calls this when no value is open, for example at the first header.
        if (!target) return;
        std::string joined;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i > 0) joined += '\n';
            joined += lines[i];
        }
        // Blank lines at the end belong to no value.
        while (!joined.empty() && (joined.back() == '\n' || is_blank(joined.back()))) joined.pop_back();
        *target = std::move(joined);
        target = nullptr;
        lines.clear();
    }
};

// Where each key stands in its section, built as a read first meets the
// section, so that a file with many keys reads in linear time.
class KeyPositions {
public:
    // Returns the place for the key's value: the one it already has, or a new empty one at the
    // end. The reference is good only until the next key is added to the section.
    std::string& set(IniSection& section, std::string key) {
        // Found by name, not by address, because the sections may move in memory while a read adds
        // more of them.
        auto [found, fresh] = positions_.try_emplace(section.name);
        auto& index = found->second;
        // The section may hold keys from an earlier read. They are indexed too, so that the new
        // text replaces their values in place and keeps their order.
        if (fresh) {
            for (std::size_t i = 0; i < section.keys.size(); ++i) index.emplace(section.keys[i].first, i);
        }
        // The size before the insertion is the index a new key will get: after two keys, the third
        // gets 2. The key is copied here because emplace_back() still needs it.
        auto [position, added] = index.try_emplace(key, section.keys.size());
        if (added) section.keys.emplace_back(std::move(key), std::string());
        return section.keys[position->second].second;
    }

private:
    std::unordered_map<std::string, std::unordered_map<std::string, std::size_t>> positions_;
};

// Searches from the front, for the single change of set_raw(); read() goes through KeyPositions
// instead.
std::string& set_key(IniSection& section, std::string key, std::string value) {
    for (auto& [name, existing] : section.keys) {
        if (name == key) {
            existing = std::move(value);
            return existing;
        }
    }
    section.keys.emplace_back(std::move(key), std::move(value));
    return section.keys.back().second;
}

// Value lines continue on the next line, indented with a tab. A lone CR would
// end the line on reading, so it counts as a line break too.
void append_value(std::string& out, std::string_view value) {
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\r' || c == '\n') {
            // "\r\n" counts as one break, so "a\r\nb" does not gain an empty line.
            if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n') ++i;
            // write() puts keys at the start of the line, so one tab is deep enough for read() to
            // see a continuation.
            out += "\n\t";
        } else {
            out += c;
        }
    }
}

}  // namespace

// Expects a key that is already lower-cased. The pointer is good until the section's keys change.
const std::string* IniSection::find(std::string_view key) const {
    for (const auto& [name, value] : keys) {
        if (name == key) return &value;
    }
    return nullptr;
}

std::string lower_key(std::string_view key) {
    std::string out;
    out.reserve(key.size());
    std::size_t pos = 0;
    while (pos < key.size()) {
        char32_t c;
        const std::size_t len = decode_utf8(key, pos, c);
        if (len == 0) {
            // Not UTF-8: leave the byte as it is.
            out += key[pos++];
            continue;
        }
        append_utf8(out, to_lower(c));
        // Steps on by the bytes read, not written: the lower-case form of a letter can have
        // another length in UTF-8.
        pos += len;
    }
    return out;
}

std::string escape_percent(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        out += c;
        // "50%" becomes "50%%", which get() turns back into "50%".
        if (c == '%') out += '%';
    }
    return out;
}

// The pointer is good until a section is added or read() replaces the document.
IniSection* IniDocument::find_section(std::string_view section) {
    for (auto& s : sections_) {
        if (s.name == section) return &s;
    }
    return nullptr;
}

const IniSection* IniDocument::find_section(std::string_view section) const {
    for (const auto& s : sections_) {
        if (s.name == section) return &s;
    }
    return nullptr;
}

bool IniDocument::has_section(std::string_view section) const { return find_section(section) != nullptr; }

bool IniDocument::add_section(std::string_view section) {
    // DEFAULT is always there, but is never one of the listed sections.
    if (section == default_section) return false;
    // A line break would split the header in the written file, and invalid UTF-8 would make read()
    // refuse the whole file.
    if (section.empty() || section.find_first_of("\r\n") != std::string_view::npos ||
        find_invalid_utf8(section) != std::string_view::npos) {
        throw std::invalid_argument("Invalid section name: " + quoted(section));
    }
    if (has_section(section)) return false;
    sections_.push_back(IniSection{std::string(section), {}});
    return true;
}

// All checks come before the change, so a throw leaves the document as it was. A key "a=b" with
// the value "x", for example, would be written as "a=b = x" and read back as the key "a" with the
// value "b = x".
void IniDocument::set_raw(std::string_view section, std::string_view key, std::string raw_value) {
    std::string name = lower_key(key);
    // A key that would not read back as itself.
    if (name.empty() || trim(name) != name || name.find_first_of("=:\r\n") != std::string::npos ||
        name.front() == '#' || name.front() == ';') {
        throw std::invalid_argument("Invalid key name: " + quoted(key));
    }
    // The file is read back as UTF-8; anything else would make it unreadable.
    if (find_invalid_utf8(raw_value) != std::string_view::npos) {
        throw std::invalid_argument("Value of key " + quoted(name) + " is not valid UTF-8");
    }
    // DEFAULT is kept outside sections_, where find_section() would not find it.
    IniSection* target = section == default_section ? &defaults_ : find_section(section);
    if (!target) throw std::invalid_argument("No such section: " + quoted(section));
    set_key(*target, std::move(name), std::move(raw_value));
}

// NOLINTNEXTLINE(readability-function-cognitive-complexity): one case per kind of line of the dialect
void IniDocument::read(std::string_view text, std::string_view source) {
    // A byte order mark left in place would hide the "[" of the first header.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    if (const std::size_t bad = find_invalid_utf8(text); bad != std::string_view::npos) {
        const auto line = 1 + std::count(text.begin(), text.begin() + bad, '\n');
        throw IniError(line_error(source, line, "kein gültiger UTF-8-Text"));
    }

    // Parsed into a copy, so that a failed read leaves the document as it was.
    IniDocument result = *this;
    IniSection* current = nullptr;
    PendingValue pending;
    // These two sets refuse repeats within this text only. What the document held before the read
    // is merged, which lets Config read the same file again at every access.
    std::set<std::string> sections_seen;
    std::set<std::pair<std::string, std::string>> keys_seen;
    KeyPositions positions;
    std::unordered_map<std::string, std::size_t> section_positions;
    // Headers that name a section from an earlier read must find it here, or it would be appended
    // a second time.
    for (std::size_t i = 0; i < result.sections_.size(); ++i) section_positions.emplace(result.sections_[i].name, i);

    std::size_t line_number = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end;
        // Steps over one line end: "\r\n" together, a lone "\r" or "\n" by itself.
        if (pos < text.size()) pos += (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;
        ++line_number;

        const std::string_view content = trim(line);
        if (content.empty()) {
            // Kept only when a continuation line follows; trailing ones are cut.
            if (pending.target) pending.lines.emplace_back();
            continue;
        }
        // Comes before the continuation check, so a comment between the lines of a value neither
        // ends it nor becomes part of it.
        if (content.front() == '#' || content.front() == ';') continue;

        // Counts bytes, so a tab weighs as much as a space. The line has some content here, so the
        // search finds a position.
        const std::size_t indent = line.find_first_not_of(" \t\f\v");
        // A deeper line belongs to the value whatever it looks like: below "key = a", the line "
        // b = c" adds the text "b = c" and starts no new key.
        if (pending.target && indent > pending.indent) {
            pending.lines.emplace_back(content);
            continue;
        }
        // Must come before a section or key is added below, while the target still points to its
        // value.
        pending.finish();

        // The name is taken with any blanks inside the brackets. "[]" is too short for a header
        // and ends in one of the errors below.
        if (content.front() == '[' && content.back() == ']' && content.size() > 2) {
            std::string name(content.substr(1, content.size() - 2));
            // [DEFAULT] may appear several times, unlike other sections; a key repeated in it is
            // still refused.
            if (name == default_section) {
                current = &result.defaults_;
            } else {
                if (!sections_seen.insert(name).second) {
                    throw IniError(
                        line_error(source, line_number, "der Abschnitt [" + name + "] steht zweimal in der Datei"));
                }
                auto [position, added] = section_positions.try_emplace(name, result.sections_.size());
                if (added) result.sections_.push_back(IniSection{name, {}});
                // Looked up after the push_back(), which may have moved the sections.
                current = &result.sections_[position->second];
            }
            continue;
        }
        if (!current) {
            throw IniError(
                line_error(source, line_number, "eine Zeile vor der ersten Abschnittsüberschrift: " + quoted(content)));
        }
        // The first of the two signs splits the line: "url: a=b" gives the key "url" and the value
        // "a=b".
        const std::size_t delimiter = content.find_first_of("=:");
        if (delimiter == std::string_view::npos) {
            throw IniError(line_error(source, line_number,
                                      "weder Abschnittsüberschrift noch Schlüssel noch Kommentar: " + quoted(content)));
        }
        // Lower-cased before the check for repeats, so "Name" and "name" in one section count as
        // the same key.
        std::string key = lower_key(trim(content.substr(0, delimiter)));
        if (key.empty()) throw IniError(line_error(source, line_number, "ein Schlüssel ohne Namen"));
        if (!keys_seen.emplace(current->name, key).second) {
            throw IniError(
                line_error(source, line_number,
                           "der Schlüssel " + quoted(key) + " steht zweimal im Abschnitt [" + current->name + "]"));
        }
        pending.target = &positions.set(*current, key);
        pending.indent = indent;
        pending.lines.emplace_back(trim(content.substr(delimiter + 1)));
    }
    // No further line follows to end the last value.
    pending.finish();
    *this = std::move(result);
}

std::string IniDocument::write() const {
    std::string out;
    const auto write_section = [&out](const IniSection& section) {
        out += "[" + section.name + "]\n";
        for (const auto& [key, value] : section.keys) {
            out += key;
            out += " = ";
            append_value(out, value);
            out += '\n';
        }
        out += '\n';
    };
    // DEFAULT is written only when it holds keys, the other sections even when empty, so that an
    // added section is there on reading back.
    if (!defaults_.keys.empty()) write_section(defaults_);
    for (const auto& section : sections_) write_section(section);
    return out;
}

namespace {

// Expands the value for one get() call. It holds only pointers, references and views into the
// document and get()'s locals, so it must not outlive that call. `section` is null when DEFAULT
// itself is asked for.
struct Interpolator {
    const IniSection* section;
    const IniSection& defaults;
    std::string_view section_name;
    std::string_view option;

    // The section's own value goes before the one in DEFAULT, for references too. With a = %(b)s
    // and b = 1 in DEFAULT and b = 2 in the section, asking the section for "a" gives "2".
    const std::string* lookup(const std::string& key) const {
        if (section) {
            if (const std::string* value = section->find(key)) return value;
        }
        return defaults.find(key);
    }

    // Names the key get() was asked for, even when the fault lies in a value reached through a
    // reference.
    IniError error(const std::string& problem) const {
        return IniError("Abschnitt [" + std::string(section_name) + "], Schlüssel " + quoted(option) + ": " + problem);
    }

    // All levels append to the same `out`, so the size check below sees the total so far.
    void expand(std::string_view rest, int depth, std::string& out) const {
        if (depth > max_interpolation_depth) {
            throw error("Verweise sind tiefer als " + std::to_string(max_interpolation_depth) +
                        " Ebenen verschachtelt");
        }
        while (!rest.empty()) {
            const std::size_t p = rest.find('%');
            if (p == std::string_view::npos) {
                out += rest;
                return;
            }
            out += rest.substr(0, p);
            rest.remove_prefix(p);
            // Both signs are consumed together, so "%%(a)s" gives the text "%(a)s" and no
            // reference.
            if (rest.size() >= 2 && rest[1] == '%') {
                out += '%';
                rest.remove_prefix(2);
            } else if (rest.size() >= 2 && rest[1] == '(') {
                const std::size_t close = rest.find(')', 2);
                // The name must not be empty, and an "s" must follow the ")". In "%(dir)s/x"
                // `close` is 5: the name is the 3 bytes from 2 on, and removing 7 bytes leaves
                // "/x".
                if (close == std::string_view::npos || close == 2 || close + 1 >= rest.size() ||
                    rest[close + 1] != 's') {
                    throw error("fehlerhafter Verweis " + quoted(rest));
                }
                const std::string key = lower_key(rest.substr(2, close - 2));
                rest.remove_prefix(close + 2);
                const std::string* value = lookup(key);
                if (!value) throw error("Verweis auf den fehlenden Schlüssel " + quoted(key));
                // A value without "%" is copied directly and uses up no level.
                if (value->find('%') != std::string::npos) {
                    expand(*value, depth + 1, out);
                } else {
                    out += *value;
                }
                // Checked after each reference at every level, so that growth stops near the limit
                // and not only when the whole value is built.
                if (out.size() > max_interpolated_size) {
                    throw error("Verweise ergeben mehr als " + std::to_string(max_interpolated_size) + " Bytes");
                }
            } else {
                // Reached by a "%" at the end of the value or before any other character, as in
                // "100%".
                throw error("\"%\" muss als \"%%\" oder \"%(name)s\" geschrieben werden: " + quoted(rest));
            }
        }
    }
};

}  // namespace

std::optional<std::string> IniDocument::get(std::string_view section, std::string_view key) const {
    const IniSection* found = nullptr;
    // For DEFAULT `found` stays null and lookup() goes straight to the defaults. Any other section
    // must exist, even if DEFAULT holds the key.
    if (section != default_section) {
        found = find_section(section);
        if (!found) return std::nullopt;
    }
    const std::string name = lower_key(key);
    const Interpolator interpolator{found, defaults_, section, name};
    const std::string* raw = interpolator.lookup(name);
    if (!raw) return std::nullopt;
    std::string out;
    interpolator.expand(*raw, 1, out);
    return out;
}

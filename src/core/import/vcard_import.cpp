#include "import/vcard_import.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "import/import_error.h"
#include "import/import_file.h"
#include "import/text_decoding.h"
#include "system/utf8.h"

namespace {

std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool contains_ascii_nocase(std::string_view text, std::string_view upper_word) {
    return ascii_upper(text).find(upper_word) != std::string::npos;
}

// The offset of the first `wanted` that is not inside double quotes, or npos.
std::size_t find_unquoted(std::string_view text, char wanted, std::size_t from = 0) {
    bool quoted = false;
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text[i] == '"') {
            quoted = !quoted;
        } else if (text[i] == wanted && !quoted) {
            return i;
        }
    }
    return std::string_view::npos;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string decode_quoted_printable(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '=' && i + 2 < value.size() && hex_value(value[i + 1]) >= 0 && hex_value(value[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(value[i + 1]) * 16 + hex_value(value[i + 2]));
            i += 2;
        } else {
            out += value[i];
        }
    }
    return out;
}

// One content line: NAME;PARAM=VALUE;...:VALUE
struct Property {
    std::string name;                  // upper case, without group
    std::string value;                 // still escaped, as text in UTF-8
    std::size_t pref_rank = SIZE_MAX;  // SIZE_MAX: not marked preferred
};

class PropertyReader {
public:
    // `file_is_unicode`: the file's own byte-order mark said UTF-8 or UTF-16,
    // so values that are not quoted-printable are UTF-8 whatever CHARSET says.
    explicit PropertyReader(bool file_is_unicode) : file_is_unicode_(file_is_unicode) {}

    std::optional<Property> read(std::string_view line) const {
        const std::size_t colon = find_unquoted(line, ':');
        if (colon == std::string_view::npos) return std::nullopt;
        const std::string_view head = line.substr(0, colon);
        const std::string_view raw_value = line.substr(colon + 1);

        Property property;
        std::size_t start = 0;
        std::size_t end = find_unquoted(head, ';');
        std::string_view name = head.substr(0, end);
        if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
        property.name = ascii_upper(trim(name));

        std::string encoding, charset;
        while (end != std::string_view::npos) {
            start = end + 1;
            end = find_unquoted(head, ';', start);
            const std::string_view parameter = head.substr(start, end == std::string_view::npos ? end : end - start);
            const std::size_t equals = parameter.find('=');
            if (equals == std::string_view::npos) {
                // 2.1 writes parameter values alone: "ADR;WORK;PREF:", "N;QUOTED-PRINTABLE:".
                const std::string word = ascii_upper(trim(parameter));
                if (word == "QUOTED-PRINTABLE" || word == "BASE64" || word == "8BIT" || word == "7BIT") {
                    encoding = word;
                } else if (word == "PREF") {
                    mark_preferred(property, 1);
                }
                continue;
            }
            const std::string key = ascii_upper(trim(parameter.substr(0, equals)));
            std::string_view value = trim(parameter.substr(equals + 1));
            if (key == "ENCODING") {
                encoding = ascii_upper(unquote(value));
            } else if (key == "CHARSET") {
                charset = ascii_upper(unquote(value));
            } else if (key == "PREF") {
                mark_preferred(property, parse_rank(unquote(value)));
            } else if (key == "TYPE") {
                for (std::string_view type : split_list(unquote(value))) {
                    if (ascii_upper(trim(type)) == "PREF") mark_preferred(property, 1);
                }
            }
        }

        if (encoding == "B" || encoding == "BASE64") return std::nullopt;  // pictures and sounds, no text
        if (encoding == "QUOTED-PRINTABLE") {
            property.value = to_utf8(decode_quoted_printable(raw_value), charset, false);
        } else {
            property.value = to_utf8(raw_value, charset, file_is_unicode_);
        }
        return property;
    }

private:
    static std::string_view unquote(std::string_view value) {
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') return value.substr(1, value.size() - 2);
        return value;
    }

    static std::vector<std::string_view> split_list(std::string_view value) {
        std::vector<std::string_view> parts;
        std::size_t start = 0;
        for (;;) {
            const std::size_t comma = value.find(',', start);
            parts.push_back(value.substr(start, comma == std::string_view::npos ? comma : comma - start));
            if (comma == std::string_view::npos) return parts;
            start = comma + 1;
        }
    }

    static std::size_t parse_rank(std::string_view text) {
        std::size_t rank = 0;
        if (text.empty() || text.size() > 3) return 1;
        for (char c : text) {
            if (c < '0' || c > '9') return 1;
            rank = rank * 10 + static_cast<std::size_t>(c - '0');
        }
        return rank;
    }

    static void mark_preferred(Property& property, std::size_t rank) {
        if (rank < property.pref_rank) property.pref_rank = rank;
    }

    static std::string to_utf8(std::string_view bytes, const std::string& charset, bool already_unicode) {
        if (already_unicode) return std::string(bytes);
        if (charset == "ISO-8859-1" || charset == "ISO8859-1" || charset == "LATIN1" || charset == "WINDOWS-1252" ||
            charset == "CP1252") {
            return windows1252_to_utf8(bytes);
        }
        if (charset == "ISO-8859-15" || charset == "ISO8859-15" || charset == "LATIN9") {
            return iso8859_15_to_utf8(bytes);
        }
        // UTF-8, no CHARSET, or one not known here: UTF-8 when it is UTF-8.
        if (find_invalid_utf8(bytes) == std::string_view::npos) return std::string(bytes);
        return windows1252_to_utf8(bytes);
    }

    bool file_is_unicode_;
};

// Resolves \\ \; \, \: \n \N; other backslashes stay as they are.
std::string unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[i + 1];
        if (next == 'n' || next == 'N') {
            out += '\n';
        } else if (next == '\\' || next == ';' || next == ',' || next == ':') {
            out += next;
        } else {
            out += '\\';
            continue;
        }
        ++i;
    }
    return out;
}

// A structured value (N, ADR, ORG) split at the semicolons that are not escaped.
std::vector<std::string> components(std::string_view value) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= value.size(); ++i) {
        if (i < value.size() && value[i] == '\\') {
            ++i;
            continue;
        }
        if (i == value.size() || value[i] == ';') {
            parts.push_back(unescape(value.substr(start, i - start)));
            start = i + 1;
        }
    }
    return parts;
}

std::string component(const std::vector<std::string>& parts, std::size_t index) {
    return index < parts.size() ? std::string(trim(parts[index])) : std::string();
}

std::string join_with_blank(const std::string& first, const std::string& second) {
    if (first.empty()) return second;
    if (second.empty()) return first;
    return first + " " + second;
}

struct Card {
    std::string formatted_name;
    std::string name;
    std::optional<std::string> firma;
    std::optional<std::vector<std::string>> address;
    std::size_t address_rank = SIZE_MAX;
    std::optional<std::string> email;

    void take(const Property& property) {
        if (property.name == "FN") {
            if (formatted_name.empty()) formatted_name = std::string(trim(unescape(property.value)));
        } else if (property.name == "N") {
            if (name.empty()) {
                const auto parts = components(property.value);
                name = join_with_blank(component(parts, 1), component(parts, 0));
            }
        } else if (property.name == "ORG") {
            if (!firma) firma = component(components(property.value), 0);
        } else if (property.name == "ADR") {
            if (!address || property.pref_rank < address_rank) {
                address = components(property.value);
                address_rank = property.pref_rank;
            }
        } else if (property.name == "EMAIL") {
            if (!email) email = std::string(trim(unescape(property.value)));
        }
    }

    ImportedAddress result() const {
        ImportedAddress out;
        out.name = name.empty() ? formatted_name : name;
        out.firma = firma.value_or("");
        if (address) {
            out.strasse = component(*address, 2);
            if (out.strasse.empty()) out.strasse = component(*address, 1);
            if (out.strasse.empty()) out.strasse = component(*address, 0);
            out.plzort = join_with_blank(component(*address, 5), component(*address, 3));
        }
        out.email = email.value_or("");
        return out;
    }
};

// The file's lines, whatever their ends.
std::vector<std::string_view> physical_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
        start = end + 1;
    }
    return lines;
}

bool is_vcard_value(std::string_view value) { return ascii_upper(trim(value)) == "VCARD"; }

}  // namespace

std::vector<ImportedAddress> read_vcards(std::string_view bytes) {
    std::string text;
    bool file_is_unicode = false;
    if (const char bom = utf16_bom(bytes)) {
        text = utf16_to_utf8(bytes.substr(2), bom == 'B');
        file_is_unicode = true;
    } else if (starts_with_utf8_bom(bytes)) {
        text = bytes.substr(3);
        file_is_unicode = find_invalid_utf8(text) == std::string::npos;
    } else {
        text = bytes;
    }
    require_text(text);

    const PropertyReader reader(file_is_unicode);
    std::vector<ImportedAddress> addresses;
    std::optional<Card> card;
    int depth = 0;
    bool version_21 = false;  // 2.1 unfolds by removing the line break only

    const auto handle = [&](std::string_view line) {
        if (line.empty()) return;
        const auto property = reader.read(line);
        if (!property) return;
        if (property->name == "BEGIN" && is_vcard_value(property->value)) {
            if (++depth == 1) {
                card.emplace();
                version_21 = false;
            }
        } else if (property->name == "END" && is_vcard_value(property->value)) {
            if (depth == 1 && card) {
                addresses.push_back(card->result());
                card.reset();
            }
            if (depth > 0) --depth;
        } else if (depth == 1 && card) {
            if (property->name == "VERSION") version_21 = trim(property->value) == "2.1";
            card->take(*property);
        }
    };

    const auto lines = physical_lines(text);
    std::string logical;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (!logical.empty() && (line.starts_with(' ') || line.starts_with('\t'))) {
            logical.append(version_21 ? line : line.substr(1));
        } else {
            handle(logical);
            logical.assign(line);
        }
        // A quoted-printable value goes on after a "=" at the line's end, on
        // the next line whatever it starts with.
        while (logical.ends_with('=') && i + 1 < lines.size()) {
            const std::size_t colon = find_unquoted(logical, ':');
            if (colon == std::string::npos ||
                !contains_ascii_nocase(std::string_view(logical).substr(0, colon), "QUOTED-PRINTABLE")) {
                break;
            }
            logical.pop_back();
            logical.append(lines[++i]);
        }
    }
    handle(logical);
    if (card) addresses.push_back(card->result());

    if (addresses.empty()) throw ImportError("Die Datei enthält keine vCard (keine Zeile \"BEGIN:VCARD\").");
    return addresses;
}

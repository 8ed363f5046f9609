/*
 * Turns the bytes of a vCard file into addresses in four stages. read_vcards settles the file's
 * encoding, then joins folded and soft-broken physical lines into logical ones. CardReader passes
 * each logical line to PropertyReader, which splits off name and parameters and decodes the value,
 * and gives the property to the current Card, which keeps the parts an address needs. A logical
 * line is handed over only when the next one starts or the text ends, and the folding rule depends
 * on the VERSION that CardReader has read so far, so both advance together. CardReader::end closes
 * a card still open and yields the addresses with the counts of skipped cards.
 */
#include "import/vcard_import.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "import/address_parts.h"
#include "import/field_text.h"
#include "import/import_error.h"
#include "import/import_file.h"
#include "import/text_decoding.h"
#include "system/ascii.h"
#include "system/text.h"
#include "system/utf8.h"

namespace {

// Only blanks and tabs go: a line break that unescape made from "\n" stays, even at an end of the
// text.
std::string_view trim(std::string_view text) { return ::trim(text, " \t"); }

// The offset of the first `wanted` that is not inside double quotes, or npos.
std::size_t find_unquoted(std::string_view text, char wanted, std::size_t from = 0) {
    // The quote state starts afresh at `from`, so `from` must lie outside quotes. A quote that is
    // never closed hides all that follows it.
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

// Takes both cases, and gives -1 for anything that is no hex digit, which is how the caller tells
// an escape from a plain "=".
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A "=" at the very end is a soft line break that nothing followed.
std::string decode_quoted_printable(std::string_view value) {
    // Such a "=" is still here when read_vcards refused to join the next line, because that line
    // starts a property, or when the text ended.
    if (value.ends_with('=')) value.remove_suffix(1);
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // "=3D" gives 3 * 16 + 13 = 61, which is "=" itself. A "=" without two hex digits after it
        // is kept as text, so a badly encoded value loses nothing.
        if (value[i] == '=' && i + 2 < value.size() && hex_value(value[i + 1]) >= 0 && hex_value(value[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(value[i + 1]) * 16 + hex_value(value[i + 2]));
            i += 2;
        } else {
            out += value[i];
        }
    }
    return out;
}

// The properties a card may hold. A line that starts with one of them (and
// ";" or ":") starts a property, even after a quoted-printable soft break.
constexpr auto property_names = std::to_array<std::string_view>(
    {"ADR",          "AGENT",  "ANNIVERSARY", "BDAY",   "BEGIN",   "CALADRURI", "CALURI", "CATEGORIES", "CLASS",
     "CLIENTPIDMAP", "EMAIL",  "END",         "FBURL",  "FN",      "GENDER",    "GEO",    "IMPP",       "KEY",
     "KIND",         "LABEL",  "LANG",        "LOGO",   "MAILER",  "MEMBER",    "N",      "NAME",       "NICKNAME",
     "NOTE",         "ORG",    "PHOTO",       "PRODID", "PROFILE", "RELATED",   "REV",    "ROLE",       "SORT-STRING",
     "SOUND",        "SOURCE", "TEL",         "TITLE",  "TZ",      "UID",       "URL",    "VERSION",    "XML"});

bool is_name_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

bool starts_property(std::string_view line) {
    std::size_t end = 0;
    while (end < line.size() && end < 64 && is_name_char(line[end])) ++end;
    if (end < line.size() && line[end] == '.' && end > 0) {  // a group: "item1.ADR"
        line.remove_prefix(end + 1);
        end = 0;
        while (end < line.size() && end < 64 && is_name_char(line[end])) ++end;
    }
    // A name must be there and must end at ":" or ";" within the line; a listed word in running
    // text, such as "Note that", does not count.
    if (end == 0 || end == line.size() || (line[end] != ':' && line[end] != ';')) return false;
    const std::string name = ascii_upper(line.substr(0, end));
    // Extension names are free, so the prefix alone decides.
    if (name.starts_with("X-")) return true;
    return std::find(property_names.begin(), property_names.end(), name) != property_names.end();
}

// One content line: NAME;PARAM=VALUE;...:VALUE
struct Property {
    std::string name;                  // upper case, without group
    std::string value;                 // still escaped, as text in UTF-8
    // The smaller the rank, the more preferred, so an unmarked property loses against any marked
    // one without a case of its own.
    std::size_t pref_rank = SIZE_MAX;  // SIZE_MAX: not marked preferred
    std::string unknown_charset;       // the CHARSET that could not be read; then value is ""
};

// Splits one logical line into name, parameters and decoded text. It knows nothing of cards:
// escapes stay in the value, because only the taker knows whether semicolons separate parts in it.
class PropertyReader {
public:
    // `file_is_unicode`: the file's own byte-order mark said UTF-8 or UTF-16,
    // so values that are not quoted-printable are UTF-8 whatever CHARSET says.
    explicit PropertyReader(bool file_is_unicode) : file_is_unicode_(file_is_unicode) {}

    std::optional<Property> read(std::string_view line) {
        // The first colon outside quotes ends the head, as a quoted parameter value may hold
        // colons itself: in ADR;LABEL="a:b":;;Weg 1 the value starts at the second one. A line
        // without such a colon is no property and is dropped.
        const std::size_t colon = find_unquoted(line, ':');
        if (colon == std::string_view::npos) return std::nullopt;
        const std::string_view head = line.substr(0, colon);
        const std::string_view raw_value = line.substr(colon + 1);

        Property property;
        std::size_t start = 0;
        std::size_t end = find_unquoted(head, ';');
        std::string_view name = head.substr(0, end);
        // "item1.ADR" becomes "ADR". The cut is made in the name alone, so dots in parameters do
        // no harm.
        if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
        property.name = ascii_upper(trim(name));

        // Both are only collected in the loop and used after it, since ENCODING and CHARSET may
        // come in either order. When one is given twice, the last counts.
        std::string encoding, charset;
        while (end != std::string_view::npos) {
            start = end + 1;
            end = find_unquoted(head, ';', start);
            // With no further semicolon the parameter runs to the end of the head; otherwise `end`
            // is an offset in the head and has to be made a length.
            const std::string_view parameter = head.substr(start, end == std::string_view::npos ? end : end - start);
            const std::size_t equals = parameter.find('=');
            if (equals == std::string_view::npos) {
                // 2.1 writes parameter values alone: "ADR;WORK;PREF:", "N;QUOTED-PRINTABLE:".
                const std::string word = ascii_upper(trim(parameter));
                // Other bare words, such as WORK or HOME, say nothing about how to read the value
                // and are passed over.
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
                charset = std::string(unquote(value));
            } else if (key == "PREF") {
                mark_preferred(property, parse_rank(unquote(value)));
            } else if (key == "TYPE") {
                // One TYPE may list several types, quoted or not: TYPE="home,pref" marks the
                // property as TYPE=PREF does.
                for (std::string_view type : split_list(unquote(value))) {
                    if (ascii_upper(trim(type)) == "PREF") mark_preferred(property, 1);
                }
            }
        }

        if (encoding == "B" || encoding == "BASE64") return std::nullopt;  // pictures and sounds, no text
        std::optional<std::string> text;
        if (encoding == "QUOTED-PRINTABLE") {
            // The file's own encoding covers only the "=XX" signs, not the bytes they stand for.
            // Those follow CHARSET even in a file with a byte-order mark, hence the false.
            text = to_utf8(decode_quoted_printable(raw_value), charset, false);
        } else {
            text = to_utf8(raw_value, charset, file_is_unicode_);
        }
        if (text) {
            property.value = std::move(*text);
        } else {
            // The property is still returned, with an empty value, so that Card::take can decide
            // whether the card needed this text.
            property.unknown_charset = charset;
        }
        return property;
    }

private:
    static std::string_view unquote(std::string_view value) {
        // The length check keeps a lone quote from counting as both the opening and the closing
        // one.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') return value.substr(1, value.size() - 2);
        return value;
    }

    static std::vector<std::string_view> split_list(std::string_view value) {
        std::vector<std::string_view> parts;
        std::size_t start = 0;
        for (;;) {
            const std::size_t comma = value.find(',', start);
            // An empty value gives one empty part, and a trailing comma an empty last part;
            // neither matches a type name.
            parts.push_back(value.substr(start, comma == std::string_view::npos ? comma : comma - start));
            if (comma == std::string_view::npos) return parts;
            start = comma + 1;
        }
    }

    // A PREF that is not a number of one to three digits still marks the property, so it counts as
    // 1, like a bare PREF. The length limit keeps the sum at 999 or less, far from overflow.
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
        // Several marks on one property leave the strongest: "PREF=2;TYPE=PREF" gives rank 1.
        if (rank < property.pref_rank) property.pref_rank = rank;
    }

    std::optional<std::string> to_utf8(std::string_view bytes, const std::string& charset, bool already_unicode) {
        if (already_unicode) return std::string(bytes);
        // Each value is judged by itself, so one file may mix both. A Windows-1252 "ü" is the byte
        // FC, which never occurs in UTF-8, and so sends its value to the second way. Plain ASCII
        // is the same in both.
        if (charset.empty()) {
            // UTF-8 when it is UTF-8, else the Windows-1252 of older tools.
            if (find_invalid_utf8(bytes) == std::string_view::npos) return std::string(bytes);
            return windows1252_to_utf8(bytes);
        }
        return decoder_.decode(bytes, charset);
    }

    bool file_is_unicode_;
    CharsetDecoder decoder_;
};

// Resolves \\ \; \, \: \n \N; other backslashes stay as they are, and one at
// the very end goes.
std::string unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // The backslash at the very end is dropped here, before text[i + 1] would be read past the
        // end.
        if (i + 1 == text.size()) break;
        const char next = text[i + 1];
        if (next == 'n' || next == 'N') {
            out += '\n';
        } else if (next == '\\' || next == ';' || next == ',' || next == ':') {
            out += next;
        } else {
            // Only the backslash is written; the character after it is copied on the next turn of
            // the loop.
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
    // The loop runs one step past the last character, so that the end of the value closes the last
    // part as a semicolon would.
    for (std::size_t i = 0; i <= value.size(); ++i) {
        if (i < value.size() && value[i] == '\\') {
            // Stepping over the escaped character keeps "\;" from splitting, and makes the second
            // backslash of "\\" no escape for what follows it.
            if (i + 1 < value.size()) ++i;
            continue;
        }
        if (i == value.size() || value[i] == ';') {
            parts.push_back(unescape(value.substr(start, i - start)));
            start = i + 1;
        }
    }
    return parts;
}

// Many writers leave off trailing parts, so an index past the end is an empty part and no error.
std::string component(const std::vector<std::string>& parts, std::size_t index) {
    return index < parts.size() ? std::string(trim(parts[index])) : std::string();
}

std::string join_with_blank(const std::string& first, const std::string& second) {
    if (first.empty()) return second;
    if (second.empty()) return first;
    return first + " " + second;
}

// ADR: post office box, extended address, street, locality, region, postcode, country.
bool holds_an_address(const std::vector<std::string>& adr) {
    // An extended address, region or country alone does not make an address that could be posted
    // to.
    for (const std::size_t part : {0, 2, 3, 5}) {
        if (!is_blank_text(component(adr, part))) return true;
    }
    return false;
}

// Gathers what one card says, in any order of its properties, and composes the address only in
// result(), once the card is complete.
struct Card {
    std::string formatted_name;
    std::string name;
    std::optional<std::string> firma;
    std::optional<std::vector<std::string>> address;
    bool address_filled = false;
    std::size_t address_rank = SIZE_MAX;
    std::optional<std::string> email;
    std::string unknown_charset;  // of a text the card needs

    void take(const Property& property) {
        const bool needed = property.name == "FN" || property.name == "N" || property.name == "ORG" ||
                            property.name == "ADR" || property.name == "EMAIL";
        if (!needed) return;
        if (!property.unknown_charset.empty()) {
            // The first such name is enough: it makes CardReader::finish skip the whole card,
            // whatever else was read.
            if (unknown_charset.empty()) unknown_charset = property.unknown_charset;
            return;
        }
        if (property.name == "FN") {
            if (formatted_name.empty()) formatted_name = std::string(trim(unescape(property.value)));
        } else if (property.name == "N") {
            // A later N is still looked at while the earlier ones gave no name. ORG and EMAIL
            // differ: their first occurrence counts even when it is empty.
            if (name.empty()) {
                const auto parts = components(property.value);
                // N puts the family name first: "Muster;Anna" becomes "Anna Muster". With one of
                // the two missing there is no stray blank.
                name = join_with_blank(component(parts, 1), component(parts, 0));
            }
        } else if (property.name == "ORG") {
            if (!firma) firma = component(components(property.value), 0);
        } else if (property.name == "ADR") {
            std::vector<std::string> parts = components(property.value);
            const bool filled = holds_an_address(parts);
            // A filled one before an empty one; among them the preferred one, else the first.
            const bool better = !address || (filled && !address_filled) ||
                                (filled == address_filled && property.pref_rank < address_rank);
            // Say an empty ADR with rank 1 comes first, then a filled unmarked one, then filled
            // ones with ranks 2 and 2. The second replaces the first because it is filled, the
            // third replaces it by rank, and the fourth changes nothing, as an equal rank is not
            // smaller.
            if (better) {
                address = std::move(parts);
                address_filled = filled;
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
            const std::vector<std::string>& adr = *address;
            // The region, part 4, is not passed on; the extended address goes in as an extra.
            AddressParts parts;
            const std::string box = component(adr, 0), extended = component(adr, 1), street = component(adr, 2),
                              town = component(adr, 3), postcode = component(adr, 5), country = component(adr, 6);
            parts.po_box = box;
            parts.street = street;
            parts.extras = {extended};
            parts.town = town;
            parts.postcode = postcode;
            parts.country = country;
            ComposedAddress composed = compose_address(parts);
            out.strasse = std::move(composed.strasse);
            out.plzort = std::move(composed.plzort);
            out.postcode_mended = composed.postcode_mended;
        }
        out.email = email.value_or("");
        return out;
    }
};

bool is_vcard_value(std::string_view value) { return ascii_upper(trim(value)) == "VCARD"; }

// Hands the file's lines to `line`, whatever their ends: LF, CR LF, CR CR
// LF (a CR LF file through a tool that turned each LF into CR LF) or CR
// alone. Empty lines are left out.
template <class Line>
void for_each_line(std::string_view text, const Line& line) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        // Since empty lines never get through, the receiver may look at line.front() without a
        // check.
        if (end > start) line(text.substr(start, end - start));
        // From the first line end all CR are skipped to see whether an LF follows. In "a\r\r\nb"
        // it does, and the three characters are one line end. In "a\r\rb" it does not, so the
        // position goes back to just after the first CR.
        std::size_t next = end;
        while (next < text.size() && text[next] == '\r') ++next;
        if (next < text.size() && text[next] == '\n') {
            ++next;
        } else if (next > end + 1) {
            next = end + 1;  // several CR alone: each ends a line
        }
        // At the end of the text `next` equals `end`; the + 1 then takes `start` past the end, and
        // the loop stops.
        start = std::max(next, end + 1);
    }
}

// The cards of the file as its logical lines come.
class CardReader {
public:
    explicit CardReader(bool file_is_unicode) : reader_(file_is_unicode) {}

    bool version_21() const { return version_21_; }

    void line(std::string_view text) {
        const auto property = reader_.read(text);
        if (!property) return;
        // The flag holds for the next property only: it is saved here and then set anew, so any
        // property between AGENT and BEGIN ends its effect.
        const bool after_empty_agent = after_empty_agent_;
        after_empty_agent_ = property->name == "AGENT" && trim(property->value).empty();
        if (property->name == "BEGIN" && is_vcard_value(property->value)) {
            if (card_ && after_empty_agent) {
                ++nested_depth_;
                return;
            }
            // A BEGIN without AGENT before it, inside a nested card, means that both cards lack
            // their END: the nested one is counted as skipped, then the outer one is finished.
            if (nested_depth_ > 0) {
                file_.nested += 1;
                nested_depth_ = 0;
            }
            if (card_) finish(true);
            card_.emplace();
            version_21_ = false;
        } else if (property->name == "END" && is_vcard_value(property->value)) {
            if (nested_depth_ > 0) {
                // Counted when the outermost nested card closes, so an agent within an agent adds
                // one, not two.
                if (--nested_depth_ == 0) ++file_.nested;
            } else if (card_) {
                finish(false);
            }
        } else if (card_ && nested_depth_ == 0) {
            // read_vcards asks for this while it joins the lines that follow, so it must be set as
            // soon as VERSION comes, not when the card is finished.
            if (property->name == "VERSION") version_21_ = trim(property->value) == "2.1";
            card_->take(*property);
        }
    }

    // To be called once, after the last line, as it moves the result out.
    VcardFile end() {
        if (nested_depth_ > 0) ++file_.nested;
        if (card_) finish(true);
        return std::move(file_);
    }

private:
    // Needs an open card, and closes it. A skipped card is not counted in without_end, which is a
    // share of the addresses.
    void finish(bool without_end) {
        if (!card_->unknown_charset.empty()) {
            ++file_.unknown_charset;
            // The name as the file wrote it, shown to the user: as text, and not too long.
            const std::string name = repair_utf8(std::string_view(card_->unknown_charset).substr(0, 40));
            auto& names = file_.unknown_charsets;
            if (names.size() < 5 && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        } else {
            file_.addresses.push_back(card_->result());
            if (without_end) ++file_.without_end;
        }
        card_.reset();
    }

    PropertyReader reader_;
    VcardFile file_;
    std::optional<Card> card_;
    int nested_depth_ = 0;
    bool after_empty_agent_ = false;
    bool version_21_ = false;  // 2.1 unfolds by removing the line break only
};

// Whether the logical line being built is a quoted-printable value: known
// once the colon after its name and parameters is seen, which is looked for
// only in the part not looked at before.
class QuotedPrintableCheck {
public:
    // Must be called whenever a new logical line begins, or the answer for the line before would
    // be given for it.
    void reset() {
        scanned_ = 0;
        quoted_ = false;
        known_ = false;
        is_qp_ = false;
    }
    // `logical` may only grow at its end between calls until the colon is found. Going on from
    // scanned_ then keeps a line folded many times from being searched from its start again and
    // again.
    bool check(std::string_view logical) {
        if (known_) return is_qp_;
        for (; scanned_ < logical.size(); ++scanned_) {
            const char c = logical[scanned_];
            if (c == '"') {
                quoted_ = !quoted_;
            } else if (c == ':' && !quoted_) {
                known_ = true;
                // Looking through the whole head finds both "ENCODING=QUOTED-PRINTABLE" and the
                // bare word of 2.1.
                is_qp_ = ascii_upper(logical.substr(0, scanned_)).find("QUOTED-PRINTABLE") != std::string::npos;
                return is_qp_;
            }
        }
        return false;
    }

private:
    std::size_t scanned_ = 0;
    bool quoted_ = false;
    bool known_ = false;
    bool is_qp_ = false;
};

std::string cards(std::size_t n) { return std::to_string(n) + (n == 1 ? " Karte" : " Karten"); }

}  // namespace

// With 3 addresses, 1 of them without END, and 2 nested cards: "3 Karten gelesen, davon 1 ohne
// END:VCARD; übersprungen: 2 Karten in einer anderen Karte (AGENT)."
std::string VcardFile::summary() const {
    std::string text = cards(addresses.size()) + " gelesen";
    if (without_end > 0) text += ", davon " + std::to_string(without_end) + " ohne END:VCARD";
    std::vector<std::string> skipped;
    if (nested > 0) skipped.push_back(cards(nested) + " in einer anderen Karte (AGENT)");
    if (unknown_charset > 0) {
        std::string names;
        for (const std::string& name : unknown_charsets) {
            if (!names.empty()) names += ", ";
            names += "„" + name + "“";
        }
        skipped.push_back(cards(unknown_charset) + " im unbekannten Zeichensatz " + names);
    }
    for (std::size_t i = 0; i < skipped.size(); ++i) text += (i == 0 ? "; übersprungen: " : ", ") + skipped[i];
    return text + ".";
}

VcardFile read_vcards(std::string_view bytes) {
    std::string text;
    bool file_is_unicode = false;
    if (const char bom = utf16_bom(bytes)) {
        text = utf16_to_utf8(bytes.substr(2), bom == 'B');
        file_is_unicode = true;
    } else if (starts_with_utf8_bom(bytes)) {
        text = bytes.substr(3);
        // The mark alone is not believed: if the rest is not well-formed UTF-8, each value is
        // decoded by its CHARSET, or by its own bytes, as in a file without a mark.
        file_is_unicode = find_invalid_utf8(text) == std::string::npos;
    } else {
        text = bytes;
    }
    require_text(text);

    CardReader reader(file_is_unicode);
    std::string logical;
    QuotedPrintableCheck quoted_printable;
    // A line can only be handed over once the next one shows that it does not go on, so `logical`
    // always holds the one still being built.
    for_each_line(text, [&](std::string_view line) {
        // A quoted-printable value goes on after a "=" at the line's end, on
        // the next line, unless that line starts a property or ends the card.
        if (logical.ends_with('=') && !starts_property(line) && quoted_printable.check(logical)) {
            // This case comes before folding, so a blank at the start of the next line stays part
            // of the quoted-printable value. The "=" can go, since check has already found the
            // colon and will not scan further.
            logical.pop_back();
            logical.append(line);
            return;
        }
        if (!logical.empty() && (line.front() == ' ' || line.front() == '\t')) {
            // "Haupt" followed by " weg" becomes "Haupt weg" in 2.1, where the blank belongs to
            // the text, and "Hauptweg" in later versions, where it only marks the fold.
            logical.append(reader.version_21() ? line : line.substr(1));
            return;
        }
        if (!logical.empty()) reader.line(logical);
        logical.assign(line);
        quoted_printable.reset();
    });
    // No line follows the last one to push it out; without this a final END:VCARD would be lost
    // and its card counted as unfinished.
    if (!logical.empty()) reader.line(logical);
    VcardFile file = reader.end();

    if (file.addresses.empty()) {
        // Cards were found but all skipped: the summary tells the user why, instead of claiming
        // that there are none.
        if (file.nested + file.unknown_charset > 0) {
            throw ImportError("Keine Karte der Datei lässt sich lesen: " + file.summary());
        }
        throw ImportError("Die Datei enthält keine vCard (keine Zeile \"BEGIN:VCARD\").");
    }
    return file;
}

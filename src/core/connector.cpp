#include "connector.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>
#include <memory>
#include <limits>
#include <stdexcept>
#include <unordered_map>

#include "atomic_file.h"
#include "config.h"
#include "json_numbers.h"
#include "utf8.h"

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

std::string damaged(const std::string& source, const std::string& problem) {
    return "Die Adressdatei " + source + " ist beschädigt: " + problem + ".";
}

// The length of the well-formed UTF-8 sequence at `p`, or 0.
std::size_t utf8_sequence_length(const char* p, const char* end) {
    char32_t ignored;
    return decode_utf8(std::string_view(p, static_cast<std::size_t>(end - p)), 0, ignored);
}

// "Zeile L, Spalte C" of a byte offset, the column counted in characters.
std::string position_of(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    std::size_t line = 1, line_start = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    std::size_t column = 1;
    for (std::size_t i = line_start; i < offset; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
    }
    return "Zeile " + std::to_string(line) + ", Spalte " + std::to_string(column);
}

// The first record that breaks what the rest of the program relies on:
// objects, integer ids that fit an int64 and occur once, text in the text keys.
std::optional<std::string> find_problem(const AddressList& records) {
    std::unordered_map<RecordId, std::size_t> seen;
    seen.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const AddressRecord& record = records[i];
        const std::string entry = "Eintrag " + std::to_string(i + 1);
        if (!record.is_object()) return entry + " ist kein JSON-Objekt";
        auto id = record.find(record_key::record_id);
        if (id == record.end()) return entry + " hat keine record_id";
        if (id->is_number_unsigned()) {
            if (id->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<RecordId>::max()))
                return "die record_id von " + entry + " ist zu groß";
        } else if (!id->is_number_integer()) {
            return "die record_id von " + entry + " ist keine ganze Zahl";
        }
        for (std::string_view key : text_keys) {
            auto value = record.find(key);
            if (value != record.end() && !value->is_string())
                return "der Wert von \"" + std::string(key) + "\" in " + entry + " ist kein Text";
        }
        auto [previous, inserted] = seen.emplace(id->get<RecordId>(), i);
        if (!inserted)
            return entry + " hat dieselbe record_id " + std::to_string(previous->first) + " wie Eintrag " +
                   std::to_string(previous->second + 1);
    }
    return std::nullopt;
}

// A record handed in by the program itself: checked before anything is
// written, so the store never writes a file it would refuse to read.
void check_new_record(const AddressRecord& record, bool needs_id) {
    if (!record.is_object()) throw std::invalid_argument("Die Adresse ist kein JSON-Objekt.");
    if (needs_id) {
        auto id = record.find(record_key::record_id);
        bool valid = id != record.end() && id->is_number_integer() &&
                     (!id->is_number_unsigned() ||
                      id->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<RecordId>::max()));
        if (!valid) throw std::invalid_argument("Die Adresse hat keine gültige record_id.");
    }
    for (std::string_view key : text_keys) {
        auto value = record.find(key);
        if (value != record.end() && !value->is_string())
            throw std::invalid_argument("Der Wert von \"" + std::string(key) + "\" in der Adresse ist kein Text.");
    }
}

}  // namespace

namespace {

// A reader for the documents the store writes and the ones people write by
// hand: the same result as AddressRecord::parse, several times faster, because
// the address list is built in one pass straight from the text. It gives up
// (returns false) on anything it does not take on itself: every error, and
// numbers that are not whole or do not fit 64 bits. The full reader then
// decides, so what is accepted and every error message stay exactly the same.
class FastReader {
public:
    explicit FastReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    bool read_list(AddressList& records) {
        return read_each([&](AddressRecord& record) {
            records.push_back(std::move(record));
            return true;
        });
    }

    // Reads the list's elements one at a time into the same record and hands
    // each to `each`, which may stop the reading by returning false.
    template <class Each>
    bool read_each(Each&& each) {
        skip_blanks();
        if (p_ == end_ || *p_ != '[') return false;
        ++p_;
        skip_blanks();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
        } else {
            AddressRecord record;
            for (;;) {
                if (!read_value(record, 0) || !each(record)) return false;
                skip_blanks();
                if (p_ == end_) return false;
                if (*p_ == ',') {
                    ++p_;
                    skip_blanks();
                    continue;
                }
                if (*p_ != ']') return false;
                ++p_;
                break;
            }
        }
        skip_blanks();
        return p_ == end_;
    }

private:
    // Deeper values are left to the full reader, which has the last word on
    // how deep a file may nest.
    static constexpr int max_depth = 64;

    void skip_blanks() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    bool read_value(AddressRecord& value, int depth) {
        if (p_ == end_) return false;
        switch (*p_) {
            case '{': return read_object(value, depth);
            case '[': return read_array(value, depth);
            case '"': {
                std::string text;
                if (!read_string(text)) return false;
                value = std::move(text);
                return true;
            }
            case 't': return read_literal("true", value, true);
            case 'f': return read_literal("false", value, false);
            case 'n': return read_literal("null", value, nullptr);
            default: return read_integer(value);
        }
    }

    bool read_object(AddressRecord& value, int depth) {
        if (depth >= max_depth) return false;
        ++p_;
        value = AddressRecord::object();
        auto& members = value.get_ref<AddressRecord::object_t&>();
        members.reserve(8);  // the eight keys of an address
        skip_blanks();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            return true;
        }
        for (;;) {
            if (p_ == end_ || *p_ != '"') return false;
            std::string key;
            if (!read_string(key)) return false;
            skip_blanks();
            if (p_ == end_ || *p_ != ':') return false;
            ++p_;
            skip_blanks();
            AddressRecord member;
            if (!read_value(member, depth + 1)) return false;
            // A repeated name keeps its first place and takes the last value.
            auto same = std::find_if(members.begin(), members.end(), [&](const auto& m) { return m.first == key; });
            if (same != members.end()) {
                same->second = std::move(member);
            } else {
                static_cast<AddressRecord::object_t::Container&>(members).emplace_back(std::move(key), std::move(member));
            }
            skip_blanks();
            if (p_ == end_) return false;
            if (*p_ == ',') {
                ++p_;
                skip_blanks();
                continue;
            }
            if (*p_ != '}') return false;
            ++p_;
            return true;
        }
    }

    bool read_array(AddressRecord& value, int depth) {
        if (depth >= max_depth) return false;
        ++p_;
        value = AddressRecord::array();
        auto& elements = value.get_ref<AddressRecord::array_t&>();
        skip_blanks();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            return true;
        }
        for (;;) {
            elements.emplace_back();
            if (!read_value(elements.back(), depth + 1)) return false;
            skip_blanks();
            if (p_ == end_) return false;
            if (*p_ == ',') {
                ++p_;
                skip_blanks();
                continue;
            }
            if (*p_ != ']') return false;
            ++p_;
            return true;
        }
    }

    template <class T>
    bool read_literal(std::string_view word, AddressRecord& value, T result) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
        p_ += word.size();
        value = result;
        return true;
    }

    // Whole numbers only: the non-negative ones become unsigned, the negative
    // ones signed, as with the full reader.
    bool read_integer(AddressRecord& value) {
        const bool negative = *p_ == '-';
        const char* digits = negative ? p_ + 1 : p_;
        const char* q = digits;
        while (q != end_ && *q >= '0' && *q <= '9') ++q;
        if (q == digits || (*digits == '0' && q - digits > 1)) return false;
        if (q != end_ && (*q == '.' || *q == 'e' || *q == 'E')) return false;
        std::uint64_t magnitude = 0;
        for (const char* d = digits; d != q; ++d) {
            const auto digit = static_cast<std::uint64_t>(*d - '0');
            if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return false;
            magnitude = magnitude * 10 + digit;
        }
        if (negative) {
            if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) return false;
            value = static_cast<std::int64_t>(0 - magnitude);
        } else {
            value = magnitude;
        }
        p_ = q;
        return true;
    }

    // The text of a string (the opening quotation mark at p_), its escapes
    // resolved. Raw control characters and ill-formed UTF-8 give up.
    bool read_string(std::string& out) {
        ++p_;
        const char* run = p_;
        for (;;) {
            if (p_ == end_) return false;
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                out.append(run, p_);
                ++p_;
                return true;
            }
            if (c == '\\') {
                out.append(run, p_);
                if (!read_escape(out)) return false;
                run = p_;
                continue;
            }
            if (c < 0x20) return false;
            if (c < 0x80) {
                ++p_;
                continue;
            }
            const std::size_t length = utf8_sequence_length(p_, end_);
            if (length == 0) return false;
            p_ += length;
        }
    }

    bool read_escape(std::string& out) {
        ++p_;
        if (p_ == end_) return false;
        const char c = *p_++;
        switch (c) {
            case '"': out += '"'; return true;
            case '\\': out += '\\'; return true;
            case '/': out += '/'; return true;
            case 'b': out += '\b'; return true;
            case 'f': out += '\f'; return true;
            case 'n': out += '\n'; return true;
            case 'r': out += '\r'; return true;
            case 't': out += '\t'; return true;
            case 'u': break;
            default: return false;
        }
        std::uint32_t code;
        if (!read_hex4(code)) return false;
        if (code >= 0xDC00 && code <= 0xDFFF) return false;
        if (code >= 0xD800 && code <= 0xDBFF) {
            std::uint32_t low;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
            p_ += 2;
            if (!read_hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(out, code);
        return true;
    }

    bool read_hex4(std::uint32_t& code) {
        if (end_ - p_ < 4) return false;
        code = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = *p_++;
            std::uint32_t digit;
            if (h >= '0' && h <= '9') digit = static_cast<std::uint32_t>(h - '0');
            else if (h >= 'a' && h <= 'f') digit = static_cast<std::uint32_t>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F') digit = static_cast<std::uint32_t>(h - 'A' + 10);
            else return false;
            code = code * 16 + digit;
        }
        return true;
    }


    const char* p_;
    const char* end_;
};

// The record's id when the record is plainly valid: an object with a
// whole-number id that fits an int64 and text in its text keys. Anything
// else goes to find_problem, which names the problem.
std::optional<RecordId> plain_record_id(const AddressRecord& record) {
    if (!record.is_object()) return std::nullopt;
    const AddressRecord* id = nullptr;
    for (const auto& [key, value] : record.get_ref<const AddressRecord::object_t&>()) {
        if (key == record_key::record_id) {
            id = &value;
        } else if (!value.is_string() && text_key_index(key) >= 0) {
            return std::nullopt;
        }
    }
    if (!id) return std::nullopt;
    if (id->is_number_unsigned()) {
        if (id->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<RecordId>::max()))
            return std::nullopt;
    } else if (!id->is_number_integer()) {
        return std::nullopt;
    }
    return id->get<RecordId>();
}

// Whether no id occurs twice: at once when they rise in file order, as the
// store writes them, else by sorting them.
class UniqueIds {
public:
    void add(RecordId id) {
        if (!ids_.empty() && id <= ids_.back()) rising_ = false;
        ids_.push_back(id);
    }
    bool unique() {
        if (rising_) return true;
        std::sort(ids_.begin(), ids_.end());
        return std::adjacent_find(ids_.begin(), ids_.end()) == ids_.end();
    }

private:
    std::vector<RecordId> ids_;
    bool rising_ = true;
};

bool plainly_valid(const AddressList& records) {
    UniqueIds ids;
    for (const AddressRecord& record : records) {
        const std::optional<RecordId> id = plain_record_id(record);
        if (!id) return false;
        ids.add(*id);
    }
    return ids.unique();
}

// Adds the text keys that the record lacks, with "", after its other keys.
void fill_text_keys(AddressRecord& record) {
    auto& members = record.get_ref<AddressRecord::object_t&>();
    unsigned present = 0;
    for (const auto& member : members) {
        const int index = text_key_index(member.first);
        if (index >= 0) present |= 1u << index;
    }
    for (std::size_t i = 0; i < text_keys.size(); ++i) {
        if (!(present & (1u << i))) {
            static_cast<AddressRecord::object_t::Container&>(members).emplace_back(std::string(text_keys[i]), "");
        }
    }
}

// Objects, ids and text keys checked, then the missing text keys filled in.
AddressList checked_and_filled(AddressList records, const std::string& source) {
    if (!plainly_valid(records)) {
        if (auto problem = find_problem(records)) throw AddressFileError(damaged(source, *problem));
    }
    for (AddressRecord& record : records) fill_text_keys(record);
    return records;
}

}  // namespace

namespace {

// Levels of arrays and objects allowed inside the list of addresses.
constexpr int max_nesting = 256;

// Offset of the bracket that opens a level deeper than max_nesting inside the
// list, or npos. Brackets inside strings do not count.
std::size_t too_deep_offset(std::string_view text) {
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > max_nesting + 1) return i;  // + 1: the list itself
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return std::string_view::npos;
}

}  // namespace

AddressList parse_address_file(const std::string& text, const std::string& source) {
    {
        std::string_view body = text;
        if (body.substr(0, byte_order_mark.size()) == byte_order_mark) body.remove_prefix(byte_order_mark.size());
        AddressList records;
        if (FastReader(body).read_list(records)) return checked_and_filled(std::move(records), source);
    }

    std::string_view body = text;
    std::size_t skipped = 0;
    if (body.substr(0, byte_order_mark.size()) == byte_order_mark) {
        skipped = byte_order_mark.size();
        body.remove_prefix(skipped);
    }
    if (body.find_first_not_of(" \t\r\n") == std::string_view::npos) return {};

    if (auto bad = find_invalid_utf8(body); bad != std::string_view::npos)
        throw AddressFileError(damaged(source, "sie ist kein gültiger UTF-8-Text (ungültiges Byte in " +
                                                   position_of(text, skipped + bad) + ")"));

    // The JSON reader takes a NUL byte for the end of the text and would
    // silently drop whatever follows; in JSON text it is never valid.
    if (auto nul = body.find('\0'); nul != std::string_view::npos)
        throw AddressFileError(
            damaged(source, "sie enthält kein gültiges JSON (Fehler in " + position_of(text, skipped + nul) + ")"));

    // Values nested this deep are copied and written recursively, and would
    // overflow the stack.
    if (auto deep = too_deep_offset(body); deep != std::string_view::npos)
        throw AddressFileError(damaged(source, "sie ist zu tief verschachtelt (mehr als " +
                                                   std::to_string(max_nesting) + " Ebenen, in " +
                                                   position_of(text, skipped + deep) + ")"));

    // Numbers that would be written back with another value than they have.
    const auto refuse_unkept_number = [&] {
        const std::optional<UnkeptNumber> number = first_unkept_number(body);
        if (!number) return;
        const std::string where = std::string(number->text) + " in " + position_of(text, skipped + number->offset);
        throw AddressFileError(damaged(source, number->kind == UnkeptNumber::Kind::too_large
                                                   ? "sie enthält eine zu große Zahl (" + where + ")"
                                                   : "sie enthält eine Zahl, die sich nicht genau speichern lässt (" +
                                                         where + ")"));
    };

    AddressRecord document;
    try {
        document = AddressRecord::parse(body);
    } catch (const AddressRecord::parse_error& e) {
        std::size_t offset = e.byte > 0 ? e.byte - 1 : 0;
        throw AddressFileError(
            damaged(source, "sie enthält kein gültiges JSON (Fehler in " + position_of(text, skipped + offset) + ")"));
    } catch (const AddressRecord::out_of_range&) {
        // A number beyond a double, "number overflow parsing '1e400'": the
        // scan finds it, or an earlier number that cannot be kept either.
        refuse_unkept_number();
        throw AddressFileError(damaged(source, "sie enthält eine zu große Zahl"));
    }
    if (!document.is_array()) throw AddressFileError(damaged(source, "sie enthält keine Liste von Adressen"));

    AddressList records;
    records.reserve(document.size());
    for (auto& element : document) records.push_back(std::move(element));
    // The records' own problems first, so that an id beyond 64 bits is
    // named as the id it is.
    records = checked_and_filled(std::move(records), source);
    refuse_unkept_number();
    return records;
}

namespace {

// Writes the layout of dump(4) straight into one string, without the copy of
// the list that dump needs and several times faster. It gives up (returns
// false) on text that is not well-formed UTF-8 and on values that the address
// file never holds (binary); dump(4) then writes, or refuses, as before.
class LayoutWriter {
public:
    explicit LayoutWriter(std::string& out) : out_(out) {}

    bool write(const AddressRecord& value, std::size_t indent) {
        switch (value.type()) {
            case AddressRecord::value_t::object: {
                const auto& members = value.get_ref<const AddressRecord::object_t&>();
                if (members.empty()) {
                    out_ += "{}";
                    return true;
                }
                out_ += "{\n";
                bool first = true;
                for (const auto& [key, member] : members) {
                    if (!first) out_ += ",\n";
                    first = false;
                    out_.append(indent + 4, ' ');
                    if (!write_string(key)) return false;
                    out_ += ": ";
                    if (!write(member, indent + 4)) return false;
                }
                out_ += '\n';
                out_.append(indent, ' ');
                out_ += '}';
                return true;
            }
            case AddressRecord::value_t::array: {
                const auto& elements = value.get_ref<const AddressRecord::array_t&>();
                if (elements.empty()) {
                    out_ += "[]";
                    return true;
                }
                out_ += "[\n";
                bool first = true;
                for (const AddressRecord& element : elements) {
                    if (!first) out_ += ",\n";
                    first = false;
                    out_.append(indent + 4, ' ');
                    if (!write(element, indent + 4)) return false;
                }
                out_ += '\n';
                out_.append(indent, ' ');
                out_ += ']';
                return true;
            }
            case AddressRecord::value_t::string:
                return write_string(value.get_ref<const std::string&>());
            case AddressRecord::value_t::number_integer:
                write_number(value.get<std::int64_t>());
                return true;
            case AddressRecord::value_t::number_unsigned:
                write_number(value.get<std::uint64_t>());
                return true;
            case AddressRecord::value_t::number_float:
            case AddressRecord::value_t::boolean:
            case AddressRecord::value_t::null:
                out_ += value.dump();  // one line, whatever the indentation
                return true;
            default:
                return false;
        }
    }

private:
    template <class Number>
    void write_number(Number number) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        out_.append(digits, end);
    }

    // Escapes only what JSON requires; all other characters stay UTF-8.
    bool write_string(const std::string& text) {
        out_ += '"';
        const char* p = text.data();
        const char* const end = p + text.size();
        const char* run = p;
        while (p != end) {
            const auto c = static_cast<unsigned char>(*p);
            if (c >= 0x80) {
                const std::size_t length = utf8_sequence_length(p, end);
                if (length == 0) return false;
                p += length;
                continue;
            }
            if (c >= 0x20 && c != '"' && c != '\\') {
                ++p;
                continue;
            }
            out_.append(run, p);
            switch (c) {
                case '"': out_ += "\\\""; break;
                case '\\': out_ += "\\\\"; break;
                case '\b': out_ += "\\b"; break;
                case '\f': out_ += "\\f"; break;
                case '\n': out_ += "\\n"; break;
                case '\r': out_ += "\\r"; break;
                case '\t': out_ += "\\t"; break;
                default: {
                    static constexpr char hex[] = "0123456789abcdef";
                    const char escape[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
                    out_.append(escape, sizeof escape);
                }
            }
            run = ++p;
        }
        out_.append(run, p);
        out_ += '"';
        return true;
    }

    std::string& out_;
};

}  // namespace

namespace {

// The address file's text, one record after the other.
class ListWriter {
public:
    // Without `flush` the whole text is kept; with it, the text goes to
    // `flush` whenever a megabyte has gathered, so that a large file is
    // never held twice (its old text and its new one) in memory.
    using Flush = std::function<bool(std::string_view)>;
    explicit ListWriter(std::size_t expected_size, Flush flush = {}) : flush_(std::move(flush)) {
        out_.reserve(flush_ ? std::min(expected_size, flush_size + 65536) : expected_size);
    }

    // False for a record that only dump(4) can write, or refuse, and when
    // `flush` fails.
    bool add(const AddressRecord& record) {
        out_ += empty_ ? "[\n    " : ",\n    ";
        empty_ = false;
        if (!LayoutWriter(out_).write(record, 4)) return false;
        if (!flush_ || out_.size() < flush_size) return true;
        const bool flushed = flush_(out_);
        out_.clear();
        return flushed;
    }
    // What is left of the text.
    std::string finish() {
        out_ += empty_ ? "[]" : "\n]";
        return std::move(out_);
    }

private:
    static constexpr std::size_t flush_size = 1 << 20;
    Flush flush_;
    std::string out_;
    bool empty_ = true;
};

// A new address file is the user's alone: it holds other people's addresses.
constexpr mode_t new_address_file_mode = 0600;

// A change of the store in one pass over the file's text, without the list
// in memory: each record is read, checked and filled in as get_all() does and
// handed to `each` (record, id, writer), which writes it, another in its
// place or nothing; `at_end` may add records. The new text goes into a
// temporary file that replaces the address file at the end. False, with the
// file untouched, when the text is anything but a plainly valid address list
// that the fast reader takes, or the temporary file cannot be written: the
// caller then takes the path through the whole list, which names every error
// in the same order as before (a damaged file before a failed write).
template <class Each, class AtEnd>
bool rewrite_in_one_pass(Disk& disk, const std::string& text, const std::string& path, Each&& each, AtEnd&& at_end) {
    std::string_view body = text;
    if (body.substr(0, byte_order_mark.size()) == byte_order_mark) body.remove_prefix(byte_order_mark.size());
    std::unique_ptr<AtomicFileWriter> file;  // once there is a megabyte to write
    ListWriter out(text.size() + 1024, [&](std::string_view chunk) {
        try {
            if (!file) file = std::make_unique<AtomicFileWriter>(path, new_address_file_mode, disk);
            file->write(chunk);
            return true;
        } catch (const FileError&) {
            return false;
        }
    });
    UniqueIds ids;
    const bool read = FastReader(body).read_each([&](AddressRecord& record) {
        const std::optional<RecordId> id = plain_record_id(record);
        if (!id) return false;
        ids.add(*id);
        fill_text_keys(record);
        return each(record, *id, out);
    });
    if (!read || !ids.unique() || !at_end(out)) return false;
    const std::string rest = out.finish();
    if (!file) {
        write_file_atomically(path, rest, new_address_file_mode, disk);
    } else {
        file->write(rest);
        file->commit();
    }
    return true;
}

}  // namespace

std::string format_address_file(const AddressList& records) {
    ListWriter out(records.size() * 320);
    for (const AddressRecord& record : records) {
        if (!out.add(record)) {
            AddressRecord array = AddressRecord::array();
            array.get_ref<AddressRecord::array_t&>().assign(records.begin(), records.end());
            return array.dump(4);
        }
    }
    return out.finish();
}

void sort_records_by(AddressList& records, std::string_view field, bool reverse) {
    // std::string compares through char_traits<char>, which orders bytes as
    // unsigned char: the code point order of UTF-8.
    // The texts are looked up once, not at every comparison; the records are
    // moved once, into their sorted places.
    std::vector<std::pair<const std::string*, std::size_t>> order;
    order.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) order.emplace_back(&text_of(records[i], field), i);
    if (reverse) {
        std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return *b.first < *a.first; });
    } else {
        std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
    }
    AddressList sorted;
    sorted.reserve(records.size());
    for (const auto& entry : order) sorted.push_back(std::move(records[entry.second]));
    records = std::move(sorted);
}

JSONConnector::JSONConnector(Config& config, Disk& disk)
    : Connector(config),
      disk_(disk),
      json_path_(config.get("json", "path")),
      json_file_(join_path(json_path_, address_file_name)) {}

AddressList JSONConnector::get_all() {
    std::optional<std::string> text = read_file_if_exists(json_file_, disk_);
    if (!text) return {};
    return parse_address_file(*text, json_file_);
}

std::optional<AddressRecord> JSONConnector::get_by_id(RecordId record_id) {
    AddressList records = get_all();
    for (AddressRecord& record : records) {
        if (id_of(record) == record_id) return std::move(record);
    }
    return std::nullopt;
}

void JSONConnector::delete_by_id(RecordId record_id) {
    const std::optional<std::string> text = read_file_if_exists(json_file_, disk_);
    if (text) {
        bool found = false;
        const bool rewritten = rewrite_in_one_pass(
            disk_, *text, json_file_,
            [&](const AddressRecord& record, RecordId id, ListWriter& out) {
                if (!found && id == record_id) return found = true;
                return out.add(record);
            },
            [](ListWriter&) { return true; });
        if (rewritten) return;
    }
    AddressList records = text ? parse_address_file(*text, json_file_) : AddressList();
    auto found = std::find_if(records.begin(), records.end(),
                              [record_id](const AddressRecord& record) { return id_of(record) == record_id; });
    if (found != records.end()) records.erase(found);
    _write_to_file(records);
}

void JSONConnector::update_record(const AddressRecord& new_record) {
    check_new_record(new_record, true);
    RecordId record_id = id_of(new_record);
    const std::optional<std::string> text = read_file_if_exists(json_file_, disk_);
    if (text) {
        bool replaced = false;
        const bool rewritten = rewrite_in_one_pass(
            disk_, *text, json_file_,
            [&](const AddressRecord& record, RecordId id, ListWriter& out) {
                if (replaced || id != record_id) return out.add(record);
                replaced = true;
                return out.add(new_record);
            },
            [](ListWriter&) { return true; });
        if (rewritten) return;
    }
    AddressList records = text ? parse_address_file(*text, json_file_) : AddressList();
    for (AddressRecord& record : records) {
        if (id_of(record) == record_id) {
            record = new_record;
            break;
        }
    }
    _write_to_file(records);
}

namespace {

// The id after the largest, or an error when there is none.
RecordId next_id(std::optional<RecordId> largest, const std::string& json_file) {
    if (!largest) return 0;
    if (*largest == std::numeric_limits<RecordId>::max())
        throw AddressFileError("Die Adressdatei " + json_file + " enthält schon die größte mögliche record_id " +
                               std::to_string(*largest) + "; es kann keine Adresse mehr angelegt werden.");
    return *largest + 1;
}

// The id goes last, also when the caller's record brought one along.
void set_new_id(AddressRecord& record, RecordId id) {
    record.erase(std::string(record_key::record_id));
    record[std::string(record_key::record_id)] = id;
}

}  // namespace

RecordId JSONConnector::create_new(AddressRecord& record) {
    check_new_record(record, false);
    const std::optional<std::string> text = read_file_if_exists(json_file_, disk_);
    if (text) {
        std::optional<RecordId> largest;
        std::optional<AddressRecord> added;
        const bool rewritten = rewrite_in_one_pass(
            disk_, *text, json_file_,
            [&](const AddressRecord& stored, RecordId id, ListWriter& out) {
                if (!largest || id > *largest) largest = id;
                return out.add(stored);
            },
            [&](ListWriter& out) {
                added = record;
                set_new_id(*added, next_id(largest, json_file_));
                return out.add(*added);
            });
        if (rewritten) {
            record = std::move(*added);
            return id_of(record);
        }
    }
    AddressList records = text ? parse_address_file(*text, json_file_) : AddressList();
    std::optional<RecordId> largest;
    for (const AddressRecord& stored : records) {
        if (!largest || id_of(stored) > *largest) largest = id_of(stored);
    }
    const RecordId new_id = next_id(largest, json_file_);
    set_new_id(record, new_id);
    records.push_back(record);
    _write_to_file(records);
    return new_id;
}

AddressList JSONConnector::get_all_sorted_by(const std::string& field, bool reverse) {
    AddressList records = get_all();
    sort_records_by(records, field, reverse);
    return records;
}

void JSONConnector::_write_to_file(const AddressList& data) {
    write_file_atomically(json_file_, format_address_file(data), new_address_file_mode, disk_);
}

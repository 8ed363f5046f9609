/*
 * Builds the text of a JSON list, indented by four spaces a level, in one string that is handed on
 * in large pieces when a flush function is set. ListWriter puts the opening bracket or a comma
 * before each record, and LayoutWriter then appends the record by recursion. A value it cannot
 * write ends the recursion with false at every level. What was appended until then stays in the
 * buffer, so the text is of no use after that.
 */
#include "store/json_layout_writer.h"

#include <charconv>
#include <cstdint>

#include "system/utf8.h"

namespace {

// One value in the layout of dump(4); false where dump(4) has to decide.
class LayoutWriter {
public:
    explicit LayoutWriter(std::string& out) : out_(out) {}

    // `indent` is the column of the line the value starts on, which the caller has already filled
    // with spaces. A record written at 4 has its members at 8 and its closing brace at 4 again.
    bool write(const AddressRecord& value, std::size_t indent) {
        switch (value.type()) {
            case AddressRecord::value_t::object: {
                const auto& members = value.get_ref<const AddressRecord::object_t&>();
                // Without this case an empty object would come out as two braces with a blank line
                // between them.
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
        // The longest 64-bit number takes 20 characters, sign included, so the conversion always
        // fits and needs no error check.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        out_.append(digits, end);
    }

    // Escapes only what JSON requires; all other characters stay UTF-8.
    bool write_string(const std::string& text) {
        out_ += '"';
        const char* p = text.data();
        const char* const end = p + text.size();
        // `run` is the start of the bytes not copied yet. Plain stretches are appended in one go
        // when an escape or the end comes: for a"b first a, then the escaped quote, then b.
        const char* run = p;
        while (p != end) {
            const auto c = static_cast<unsigned char>(*p);
            if (c >= 0x80) {
                // A whole sequence is stepped over and stays in the run; length 0 means malformed
                // UTF-8 and refuses the record.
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
                case '"':
                    out_ += "\\\"";
                    break;
                case '\\':
                    out_ += "\\\\";
                    break;
                case '\b':
                    out_ += "\\b";
                    break;
                case '\f':
                    out_ += "\\f";
                    break;
                case '\n':
                    out_ += "\\n";
                    break;
                case '\r':
                    out_ += "\\r";
                    break;
                case '\t':
                    out_ += "\\t";
                    break;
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

bool ListWriter::add(const AddressRecord& record) {
    // The four spaces match the indent given to write(), which does not indent a value's first
    // line itself.
    out_ += empty_ ? "[\n    " : ",\n    ";
    empty_ = false;
    if (!LayoutWriter(out_).write(record, 4)) return false;
    return flush_when_full();
}

void ListWriter::add_text(std::string_view record_text) {
    out_ += empty_ ? "[\n    " : ",\n    ";
    empty_ = false;
    // Copied as it stands, so its inner lines must already be indented for a record at column 4.
    out_ += record_text;
    flush_when_full();
}

bool ListWriter::flush_when_full() {
    // Looked at only after a whole record, so the buffer can outgrow the limit by the length of
    // one record.
    if (!flush_ || out_.size() < flush_size) return true;
    const bool flushed = flush_(out_);
    // Counted before the buffer is cleared, so that size() keeps giving the length of the whole
    // text.
    flushed_ += out_.size();
    out_.clear();
    return flushed;
}

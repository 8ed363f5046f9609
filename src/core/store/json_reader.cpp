/*
 * A recursive-descent JSON parser that walks the text once, with p_ as the cursor shared by the
 * read methods and end_ as its limit. read_value picks a method by the first character, and the
 * object and array methods call it again for their contents, one level deeper. Blanks are skipped
 * between tokens by the containers and after_element, so read_value expects p_ on the value
 * itself. A false result travels straight up through the callers, and may leave p_ in mid-text and
 * the value half filled, so neither can be used afterwards.
 */
#include "store/json_reader.h"

#include <algorithm>
#include <limits>

#include "system/utf8.h"

void FastJsonReader::skip_blanks() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
}

bool FastJsonReader::read_value(AddressRecord& value, int depth) {
    if (p_ == end_) return false;
    switch (*p_) {
        case '{':
            return read_object(value, depth);
        case '[':
            return read_array(value, depth);
        case '"': {
            std::string text;
            if (!read_string(text)) return false;
            value = std::move(text);
            return true;
        }
        case 't':
            return read_literal("true", value, true);
        case 'f':
            return read_literal("false", value, false);
        case 'n':
            return read_literal("null", value, nullptr);
        default:
            // Whatever cannot start another kind of value lands here too, and fails for want of
            // digits. That is how the stray comma in "[1,]" is refused: after it, "]" is read as a
            // number.
            return read_integer(value);
    }
}

bool FastJsonReader::read_object(AddressRecord& value, int depth) {
    // Elements of the outer list have depth 0, so 64 containers may nest inside each other within
    // one element; the next is refused. This also bounds the recursion.
    if (depth >= max_depth) return false;
    ++p_;
    // Assigning a new object drops what an earlier element left in a record that read_each uses
    // again.
    value = AddressRecord::object();
    auto& members = value.get_ref<AddressRecord::object_t&>();
    members.reserve(8);  // the eight keys of an address
    skip_blanks();
    if (p_ != end_ && *p_ == '}') {
        ++p_;
        return true;
    }
    for (;;) {
        // Checked on each round, so a comma before the closing brace, as in {"a":1,}, fails here.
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
        // With {"a":1,"b":2,"a":3} the third member finds the first, giving a=3, b=2.
        if (same != members.end()) {
            same->second = std::move(member);
        } else {
            // The search above has shown the key to be new, so the pair can go straight to the end
            // of the underlying container.
            static_cast<AddressRecord::object_t::Container&>(members).emplace_back(std::move(key), std::move(member));
        }
        const Next next = after_element('}');
        if (next != Next::more) return next == Next::closed;
    }
}

FastJsonReader::Next FastJsonReader::after_element(char close) {
    skip_blanks();
    if (p_ == end_) return Next::bad;
    if (*p_ == ',') {
        ++p_;
        // Leaves p_ on the next element's first character, as the callers' loops expect.
        skip_blanks();
        return Next::more;
    }
    if (*p_ != close) return Next::bad;
    ++p_;
    return Next::closed;
}

bool FastJsonReader::read_array(AddressRecord& value, int depth) {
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
        // The element is made first and filled in place, which saves moving it in afterwards.
        elements.emplace_back();
        if (!read_value(elements.back(), depth + 1)) return false;
        const Next next = after_element(']');
        if (next != Next::more) return next == Next::closed;
    }
}

template <class T>
bool FastJsonReader::read_literal(std::string_view word, AddressRecord& value, T result) {
    // The length is compared first, so the view never reaches past end_. What follows the word is
    // not looked at here: "truex" fails later, in after_element.
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
    p_ += word.size();
    value = result;
    return true;
}

// Whole numbers only: the non-negative ones become unsigned, the negative
// ones signed, as with the full reader.
bool FastJsonReader::read_integer(AddressRecord& value) {
    const bool negative = *p_ == '-';
    const char* digits = negative ? p_ + 1 : p_;
    const char* q = digits;
    while (q != end_ && *q >= '0' && *q <= '9') ++q;
    // Refuses a lone minus sign and leading zeros such as "007", while "0" itself passes.
    if (q == digits || (*digits == '0' && q - digits > 1)) return false;
    if (q != end_ && (*q == '.' || *q == 'e' || *q == 'E')) return false;
    std::uint64_t magnitude = 0;
    for (const char* d = digits; d != q; ++d) {
        const auto digit = static_cast<std::uint64_t>(*d - '0');
        // Tests before multiplying, since unsigned overflow would wrap unnoticed. With a limit of
        // 255, digit 6 would allow a magnitude up to 24: 249 / 10, rounded down.
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return false;
        magnitude = magnitude * 10 + digit;
    }
    if (negative) {
        // The negative range reaches one further than the positive, so a magnitude of exactly 2^63
        // is still accepted. The subtraction below is done unsigned, where negating that value
        // cannot overflow.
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
bool FastJsonReader::read_string(std::string& out) {
    ++p_;
    const char* run = p_;
    for (;;) {
        if (p_ == end_) return false;
        const auto c = static_cast<unsigned char>(*p_);
        if (c == '"') {
            // Made at its size: appended to an empty string, a text of 16 to
            // 29 bytes would take room for 30.
            if (out.empty())
                out = std::string(run, p_);
            else
                out.append(run, p_);
            ++p_;
            return true;
        }
        if (c == '\\') {
            // Plain text is copied in runs: for ab\ncd, "ab" goes out here, read_escape adds the
            // line feed, and a new run starts at "c".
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

bool FastJsonReader::read_escape(std::string& out) {
    ++p_;
    if (p_ == end_) return false;
    const char c = *p_++;
    switch (c) {
        case '"':
            out += '"';
            return true;
        case '\\':
            out += '\\';
            return true;
        case '/':
            out += '/';
            return true;
        case 'b':
            out += '\b';
            return true;
        case 'f':
            out += '\f';
            return true;
        case 'n':
            out += '\n';
            return true;
        case 'r':
            out += '\r';
            return true;
        case 't':
            out += '\t';
            return true;
        case 'u':
            break;
        default:
            return false;
    }
    std::uint32_t code;
    if (!read_hex4(code)) return false;
    // A low surrogate is valid only as the second half of a pair, which is read below.
    if (code >= 0xDC00 && code <= 0xDFFF) return false;
    if (code >= 0xD800 && code <= 0xDBFF) {
        std::uint32_t low;
        if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
        p_ += 2;
        if (!read_hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
        // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    append_utf8(out, code);
    return true;
}

bool FastJsonReader::read_hex4(std::uint32_t& code) {
    // One check covers all four reads in the loop.
    if (end_ - p_ < 4) return false;
    code = 0;
    for (int i = 0; i < 4; ++i) {
        const char h = *p_++;
        std::uint32_t digit;
        if (h >= '0' && h <= '9')
            digit = static_cast<std::uint32_t>(h - '0');
        else if (h >= 'a' && h <= 'f')
            digit = static_cast<std::uint32_t>(h - 'a' + 10);
        else if (h >= 'A' && h <= 'F')
            digit = static_cast<std::uint32_t>(h - 'A' + 10);
        else
            return false;
        // The first digit is the most significant: "00e9" gives 14 * 16 + 9 = 233.
        code = code * 16 + digit;
    }
    return true;
}

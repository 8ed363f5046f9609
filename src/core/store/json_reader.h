#pragma once
// The quick reader of the address file: the same result as
// AddressRecord::parse, several times faster, because the address list is
// built in one pass straight from the text. It gives up (returns false) on
// anything it does not take on itself: every error, and numbers that are not
// whole or do not fit 64 bits. The full reader then decides, so what is
// accepted and every error message stay exactly the same. Only the address
// file unit uses it.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "record/address_record.h"

class FastJsonReader {
public:
    explicit FastJsonReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    // The whole list.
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
                const Next next = after_element(']');
                if (next == Next::bad) return false;
                if (next == Next::closed) break;
            }
        }
        skip_blanks();
        return p_ == end_;
    }

private:
    // Deeper values are left to the full reader, which has the last word on
    // how deep a file may nest.
    static constexpr int max_depth = 64;

    void skip_blanks();
    // After an element of a list or an object: a "," with more to come, the
    // closing bracket `close` (read), or anything else, an error.
    enum class Next { more, closed, bad };
    Next after_element(char close);
    bool read_value(AddressRecord& value, int depth);
    bool read_object(AddressRecord& value, int depth);
    bool read_array(AddressRecord& value, int depth);
    template <class T>
    bool read_literal(std::string_view word, AddressRecord& value, T result);
    bool read_integer(AddressRecord& value);
    bool read_string(std::string& out);
    bool read_escape(std::string& out);
    bool read_hex4(std::uint32_t& code);

    const char* p_;
    const char* end_;
};

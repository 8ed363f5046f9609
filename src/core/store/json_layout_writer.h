#pragma once
// The address file's text written quickly: the bytes of dump(4), straight
// into one string, without the copy of the list that dump needs. It gives up
// on text that is not well-formed UTF-8 and on values that the address file
// never holds (binary); the address file unit then lets dump(4) write, or
// refuse, as before. Only the address file unit uses it.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "record/address_record.h"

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
    bool add(const AddressRecord& record);
    // A record's text exactly as add() would write it.
    void add_text(std::string_view record_text);

    // The length of the text so far, flushed or not.
    std::size_t size() const { return flushed_ + out_.size(); }

    // What is left of the text.
    std::string finish() {
        out_ += empty_ ? "[]" : "\n]";
        return std::move(out_);
    }

private:
    static constexpr std::size_t flush_size = 1 << 20;
    Flush flush_;
    // Hands the text gathered so far to `flush` once it is a megabyte long.
    bool flush_when_full();

    std::string out_;
    std::size_t flushed_ = 0;
    bool empty_ = true;
};

#include "record/record_order.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The text's first eight bytes as a number that orders as they do, padded
// with zero bytes: when two heads differ, so do the texts, in the same order
// (a text that ends within them is the shorter of two that agree up to its
// end). Equal heads say nothing.
std::uint64_t head_of(const std::string& text) {
    std::uint64_t head = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        head <<= 8;
        if (i < text.size()) head |= static_cast<unsigned char>(text[i]);
    }
    return head;
}

}  // namespace

RecordOrder list_order(const AddressList& records) {
    RecordOrder order;
    order.reserve(records.size());
    for (const AddressRecord& record : records) order.push_back(&record);
    return order;
}

RecordPlaces list_places(std::size_t count) {
    RecordPlaces places(count);
    for (std::size_t i = 0; i < count; ++i) places[i] = static_cast<std::uint32_t>(i);
    return places;
}

RecordOrder records_at(const AddressList& records, const RecordPlaces& places) {
    RecordOrder order;
    order.reserve(places.size());
    for (const std::uint32_t place : places) order.push_back(&records[place]);
    return order;
}

RecordOrder sorted_order(const AddressList& records, std::span<const std::string_view> keys, bool descending) {
    return records_at(records, sorted_places(records, keys, descending));
}

RecordPlaces sorted_places(const AddressList& records, std::span<const std::string_view> keys, bool descending) {
    // The texts are looked up once, not at every comparison: record i's texts
    // are texts[i * width] onwards. The first key's text also sits in the
    // entry itself, since it decides nearly every comparison.
    const std::size_t width = keys.size();
    std::vector<const std::string*> texts;
    texts.reserve(records.size() * width);
    for (const AddressRecord& record : records) {
        for (std::string_view key : keys) texts.push_back(&text_of(record, key));
    }
    struct Entry {
        std::uint64_t head;  // the first key's first eight bytes
        const std::string* first;
        std::uint32_t index;
    };
    std::vector<Entry> entries;
    entries.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::string* first = width ? texts[i * width] : nullptr;
        entries.push_back({first ? head_of(*first) : 0, first, static_cast<std::uint32_t>(i)});
    }
    // std::string compares through char_traits<char>, which orders bytes as
    // unsigned char: the code point order of UTF-8.
    const auto compare = [&](const Entry& a, const Entry& b) {
        if (width == 0) return 0;
        // Most comparisons end within the heads, without reaching the
        // texts, which lie all over the heap.
        if (a.head != b.head) return a.head < b.head ? -1 : 1;
        int by_key = a.first->compare(*b.first);
        for (std::size_t k = 1; by_key == 0 && k < width; ++k) {
            by_key = texts[a.index * width + k]->compare(*texts[b.index * width + k]);
        }
        return by_key;
    };
    if (descending) {
        std::stable_sort(entries.begin(), entries.end(),
                         [&](const Entry& a, const Entry& b) { return compare(a, b) > 0; });
    } else {
        std::stable_sort(entries.begin(), entries.end(),
                         [&](const Entry& a, const Entry& b) { return compare(a, b) < 0; });
    }
    RecordPlaces places;
    places.reserve(records.size());
    for (const Entry& entry : entries) places.push_back(entry.index);
    return places;
}

void sort_records_by_keys(AddressList& records, std::span<const std::string_view> keys, bool descending) {
    // The records are moved once, into their sorted places.
    const RecordPlaces places = sorted_places(records, keys, descending);
    AddressList sorted;
    sorted.reserve(records.size());
    for (const std::uint32_t place : places) sorted.push_back(std::move(records[place]));
    records = std::move(sorted);
}

void sort_records_by(AddressList& records, std::string_view field, bool reverse) {
    const std::string_view keys[] = {field};
    sort_records_by_keys(records, keys, reverse);
}

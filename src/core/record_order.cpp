#include "record_order.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

void sort_records_by_keys(AddressList& records, std::span<const std::string_view> keys) {
    // The texts are looked up once, not at every comparison: row i's texts
    // are texts[i * keys.size()] onwards. The records are moved once, into
    // their sorted places.
    const std::size_t width = keys.size();
    std::vector<const std::string*> texts;
    texts.reserve(records.size() * width);
    for (const AddressRecord& record : records) {
        for (std::string_view key : keys) texts.push_back(&text_of(record, key));
    }
    std::vector<std::size_t> order(records.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // std::string compares through char_traits<char>, which orders bytes as
    // unsigned char: the code point order of UTF-8.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        for (std::size_t k = 0; k < width; ++k) {
            const int by_key = texts[a * width + k]->compare(*texts[b * width + k]);
            if (by_key != 0) return by_key < 0;
        }
        return false;
    });
    AddressList sorted;
    sorted.reserve(records.size());
    for (std::size_t i : order) sorted.push_back(std::move(records[i]));
    records = std::move(sorted);
}

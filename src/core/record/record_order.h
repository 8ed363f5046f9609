#pragma once
// Orders of an address list: the one sort that the table's heading clicks and
// its first display both use.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "record/address_record.h"

// The order the table shows after the start, and the order --pdf prints in:
// by company, then by name.
inline constexpr std::array<std::string_view, 2> start_order_keys = {record_key::firma, record_key::name};

// Records of one list in an order of their own; the list stays as it is.
using RecordOrder = std::vector<const AddressRecord*>;
// The same by the records' places in the list, which stay valid for a list
// whose records moved into another in the same places. 32 bits: no list in
// memory holds more records, and an order takes half the memory of one of
// pointers.
using RecordPlaces = std::vector<std::uint32_t>;

// The records as they stand in the list.
RecordOrder list_order(const AddressList& records);
RecordPlaces list_places(std::size_t count);

// The records in the order sort_records_by_keys gives them.
RecordOrder sorted_order(const AddressList& records, std::span<const std::string_view> keys, bool descending = false);
RecordPlaces sorted_places(const AddressList& records, std::span<const std::string_view> keys, bool descending = false);

// The records at `places` of `records`.
RecordOrder records_at(const AddressList& records, const RecordPlaces& places);

// Stable sort by the texts under `keys`: by the first key, ties by the second,
// and so on; records equal in all of them keep their order. Texts compare in
// code point order (the unsigned byte order of UTF-8); a record without a key
// counts as "" there. `descending` turns the order of the texts round, not
// that of ties.
void sort_records_by_keys(AddressList& records, std::span<const std::string_view> keys, bool descending = false);

// The same by one key, `reverse` for descending order.
void sort_records_by(AddressList& records, std::string_view field, bool reverse);

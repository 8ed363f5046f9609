#pragma once
// Orders of an address list.

#include <span>
#include <string_view>

#include "address_record.h"

// Stable sort, ascending, by the texts under `keys`: by the first key, ties by
// the second, and so on; records equal in all of them keep their order. Texts
// compare in code point order (the unsigned byte order of UTF-8); a record
// without a key counts as "" there.
void sort_records_by_keys(AddressList& records, std::span<const std::string_view> keys);

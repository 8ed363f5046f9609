/*
 * Names the single sort column and gives a default snapshot a non-null list.
 */
#include "model/address_snapshot.h"

std::optional<std::string_view> TableSort::column() const {
    if (keys.size() != 1) return std::nullopt;
    return keys.front();
}

AddressSnapshot::AddressSnapshot() : list(std::make_shared<const AddressList>()) {}

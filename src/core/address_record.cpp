/*
 * Looks up fields in JSON address records, leniently for text but throwing when the id is missing,
 * and frees whole lists depth first.
 */
#include "address_record.h"

const std::string& text_of(const AddressRecord& record, std::string_view key) {
    // Static, so the reference returned for a missing or non-string field outlives the call.
    static const std::string empty;
    if (!record.is_object()) return empty;
    auto it = record.find(key);
    if (it == record.end() || !it->is_string()) return empty;
    return it->get_ref<const std::string&>();
}

RecordId id_of(const AddressRecord& record) {
    return record.at(record_key::record_id).get<RecordId>();
}

bool is_active(const AddressRecord& record) {
    return text_of(record, record_key::aktiv) == "x";
}

namespace {

void empty_value(AddressRecord& value) noexcept {
    if (value.is_object()) {
        auto& members = value.get_ref<AddressRecord::object_t&>();
        // Children are emptied before their container, so the recursion goes as deep as the
        // nesting.
        for (auto& member : members) empty_value(member.second);
        members.clear();
    } else if (value.is_array()) {
        auto& elements = value.get_ref<AddressRecord::array_t&>();
        for (AddressRecord& element : elements) empty_value(element);
        elements.clear();
    }
}

}  // namespace

void free_records(AddressList& records) noexcept {
    for (AddressRecord& record : records) empty_value(record);
    // The temporary takes over the old storage and frees it here; clear() could keep the capacity.
    AddressList().swap(records);
}

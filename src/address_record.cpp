/*
 * Reads fields from JSON address records, tolerating missing texts but throwing on a missing id.
 */
#include "address_record.h"

const std::string& text_of(const AddressRecord& record, std::string_view key) {
    // Static, because callers get a reference that must outlive this call.
    static const std::string empty;
    if (!record.is_object()) return empty;
    auto it = record.find(key);
    if (it == record.end() || !it->is_string()) return empty;
    return it->get_ref<const std::string&>();
}

RecordId id_of(const AddressRecord& record) {
    return record.at(record_key::record_id).get<RecordId>();
}

// A missing or non-string value counts as inactive.
bool is_active(const AddressRecord& record) {
    return text_of(record, record_key::aktiv) == "x";
}

/*
 * Reads texts and ids out of JSON records, finds records by id in a list, and copies and frees
 * whole lists. The searches share one binary search that trusts the ids to rise; find_record and
 * find_records turn to a full scan when it misses. What they return points into the caller's list,
 * so it holds only while that list is neither resized nor reordered. Copying and freeing both rest
 * on empty_value, which takes a value apart from the inside.
 */
#include "record/address_record.h"

#include <algorithm>

// The reference leads into the record itself or to the one shared empty string, so nothing is
// copied. It must not outlive the record's member.
const std::string& text_of(const AddressRecord& record, std::string_view key) {
    static const std::string empty;
    if (!record.is_object()) return empty;
    auto it = record.find(key);
    if (it == record.end() || !it->is_string()) return empty;
    return it->get_ref<const std::string&>();
}

RecordId id_of(const AddressRecord& record) {
    // The id mostly stands last, where the program writes it: looked for
    // there first, a record's members are not all walked through.
    if (const auto* members = record.get_ptr<const AddressRecord::object_t*>();
        members && !members->empty() && members->back().first == record_key::record_id) {
        return members->back().second.get<RecordId>();
    }
    // A record without the key makes at() throw, so callers need records that have an id.
    return record.at(record_key::record_id).get<RecordId>();
}

int text_key_index(std::string_view key) {
    // By length first: this runs for every member of every record read.
    switch (key.size()) {
        // The numbers repeat the places in text_keys by hand and must change with it: "firma" has
        // five bytes and stands second there, so it gives 1.
        case 4:
            return key == record_key::name ? 2 : -1;
        case 5:
            return key == record_key::aktiv ? 0 : key == record_key::firma ? 1 : key == record_key::email ? 5 : -1;
        case 6:
            return key == record_key::plzort ? 4 : key == record_key::anzahl ? 6 : -1;
        case 7:
            return key == record_key::strasse ? 3 : -1;
        default:
            return -1;
    }
}

bool is_active(const AddressRecord& record) { return text_of(record, record_key::aktiv) == "x"; }

const AddressRecord* find_record_by_rising_ids(const AddressList& records, RecordId id) {
    // A binary search by hand: in ids that do not rise it still ends, at
    // some place, whose id then tells whether it is the record.
    std::size_t low = 0;
    std::size_t high = records.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        // For id 5 in the ids 3, 5, 9: middle 1 holds 5, so high becomes 1; middle 0 holds 3, so
        // low becomes 1, and the search ends on the record.
        if (id_of(records[middle]) < id) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    // An id above all others leaves low at records.size(), which must not be read.
    return low < records.size() && id_of(records[low]) == id ? &records[low] : nullptr;
}

const AddressRecord* find_record(const AddressList& records, RecordId id) {
    if (const AddressRecord* found = find_record_by_rising_ids(records, id)) return found;
    for (const AddressRecord& record : records) {
        if (id_of(record) == id) return &record;
    }
    return nullptr;
}

std::vector<const AddressRecord*> find_records(const AddressList& records, const std::vector<RecordId>& ids) {
    std::vector<const AddressRecord*> found;
    found.reserve(ids.size());
    for (const RecordId id : ids) {
        const AddressRecord* record = find_record_by_rising_ids(records, id);
        // A miss means either that no record has the id or that the ids do not rise. The scan
        // below settles both.
        if (!record) break;
        found.push_back(record);
    }
    if (found.size() == ids.size()) return found;
    // The scan meets the records already found again, so without this they would be listed twice.
    found.clear();
    for (const AddressRecord& record : records) {
        if (std::binary_search(ids.begin(), ids.end(), id_of(record))) found.push_back(&record);
    }
    return found;
}

namespace {

void empty_value(AddressRecord& value) noexcept {
    if (value.is_object()) {
        auto& members = *value.get_ptr<AddressRecord::object_t*>();  // get_ptr cannot throw
        // Members first: when clear() destroys them, each nested object or array is already empty
        // and has nothing to put on a stack.
        for (auto& member : members) empty_value(member.second);
        members.clear();
    } else if (value.is_array()) {
        auto& elements = *value.get_ptr<AddressRecord::array_t*>();
        for (AddressRecord& element : elements) empty_value(element);
        elements.clear();
    }
}

}  // namespace

void free_record(AddressRecord& record) noexcept { empty_value(record); }

AddressList copy_records(const AddressList& records) {
    AddressList copy;
    copy.reserve(records.size());
    try {
        for (const AddressRecord& record : records) copy.push_back(record);
    } catch (...) {
        free_records(copy);
        throw;
    }
    return copy;
}

void free_records(AddressList& records) noexcept {
    for (AddressRecord& record : records) empty_value(record);
    // The swap hands the list's buffer to a temporary that ends here; clear() would keep the
    // capacity.
    AddressList().swap(records);
}

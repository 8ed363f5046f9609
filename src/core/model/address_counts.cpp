/*
 * Makes the figures from a whole list in one pass, or steps existing ones by a single record; both
 * take a record's labels from the same helper, so they agree. Each result goes through the
 * three-argument constructor, which builds the text from the same numbers.
 */
#include "model/address_counts.h"

namespace {

// What one record adds to the counts: itself, and its labels when it is active.
CountSum labels_of(const AddressRecord& record) {
    return is_active(record) ? CountSum{labels_of_count(text_of(record, record_key::anzahl)).value_or(0)} : 0;
}

}  // namespace

AddressCounts::AddressCounts() : AddressCounts(0, 0, 0) {}

AddressCounts::AddressCounts(long long addresses, long long active, CountSum labels)
    : addresses_(addresses),
      active_(active),
      labels_(labels),
      text_("Adressen: " + std::to_string(addresses) + " | Aktive Adressen: " + std::to_string(active) +
            " | Total Kaffee: " + decimal_text(labels)) {}

AddressCounts AddressCounts::with(const AddressRecord& record) const {
    return {addresses_ + 1, active_ + (is_active(record) ? 1 : 0), labels_ + labels_of(record)};
}

AddressCounts AddressCounts::without(const AddressRecord& record) const {
    // The record must be as it was when counted. From 4 addresses, 2 active and 9 labels, an
    // active one with count 3 leaves 3, 1 and 6.
    return {addresses_ - 1, active_ - (is_active(record) ? 1 : 0), labels_ - labels_of(record)};
}

AddressCounts count_address_records(const AddressList& records) {
    long long active = 0;
    CountSum labels = 0;
    for (const AddressRecord& record : records) {
        if (!is_active(record)) continue;
        ++active;
        labels += labels_of(record);
    }
    return {static_cast<long long>(records.size()), active, labels};
}

#include "export/label_list.h"

#include <optional>

#include "export/label_export.h"
#include "record/record_order.h"

namespace {

// The export's check, made as the labels are collected: the first address
// taken whose count is no whole number ends it, and nothing is kept.
LabelList collect(std::span<const AddressRecord* const> addresses, bool active_only) {
    LabelList list;
    for (const AddressRecord* const place : addresses) {
        const AddressRecord& record = *place;
        if (active_only && !is_active(record)) continue;
        const std::optional<std::int64_t> count = labels_of_count(text_of(record, record_key::anzahl));
        if (!count) throw InvalidCountError(record);
        if (*count <= 0) continue;
        list.runs.push_back({record, *count});
        list.total += *count;
    }
    return list;
}

}  // namespace

LabelList collect_labels(const AddressList& addresses) { return collect_labels(list_order(addresses)); }

LabelList collect_labels(std::span<const AddressRecord* const> addresses) { return collect(addresses, true); }

LabelList collect_labels_of_all(std::span<const AddressRecord* const> addresses) { return collect(addresses, false); }

#pragma once
// What labels a set of addresses makes: for each address as many as its
// count, the same text each time. The label file, printing and the franking
// lists all take their labels from here.

#include <cstdint>
#include <span>
#include <vector>

#include "record/address_record.h"
#include "record/count.h"

// One address's labels: the same text `count` times in a row.
struct LabelRun {
    AddressRecord record;
    std::int64_t count = 0;
};

struct LabelList {
    std::vector<LabelRun> runs;  // addresses without labels are left out
    CountSum total = 0;          // the sum of the counts, exact however large they are
};

// Checks every active address's count the way the label export does
// (InvalidCountError names the first address whose count is no whole
// number) and lists the labels. The caller asks before printing a very
// large total.
LabelList collect_labels(std::span<const AddressRecord* const> addresses);
LabelList collect_labels(const AddressList& addresses);

// The same for every address given, active or not: each as often as its
// count. The addresses a user picked by hand (shown, selected) print so.
LabelList collect_labels_of_all(std::span<const AddressRecord* const> addresses);

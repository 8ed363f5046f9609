#pragma once
// What the labels say and how many there are: the labels of "Export CSV",
// for every active address in the given order as many as its count.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "export/label_export.h"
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

// The sender as one line: the non-empty sender lines joined with ", ".
std::string sender_line(const SenderLines& sender);

// The recipient's lines: company (when there is one), name, street, postcode
// and town; blank ones are left out. Line breaks and tabs inside a field
// become spaces, so that each field stays one line.
std::vector<std::string> recipient_lines(const AddressRecord& record);

// Where the labels go: the first at the 1-based start position of the first
// sheet, the rest in the cells that follow, sheet after sheet.
struct PageCount {
    CountSum labels = 0;
    CountSum pages = 0;
};
PageCount count_pages(CountSum labels, std::size_t cells_per_page, int start_position);

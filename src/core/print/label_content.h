#pragma once
// What a printed label says: the sender line and the recipient's lines, and
// how many sheets the labels fill.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "export/label_export.h"
#include "export/label_list.h"
#include "record/address_record.h"
#include "record/count.h"

// The sender as one line: the non-empty sender lines joined with ", ".
std::string sender_line(const SenderLines& sender);

// The recipient's lines: company (when there is one), name, street, postcode
// and town; blank ones are left out. Line breaks and tabs inside a field
// become spaces, so that each field stays one line.
std::vector<std::string> recipient_lines(const AddressRecord& record);

// Where the labels go: into the free cells of the first sheet, then into
// every cell of the sheets after it. A first sheet without a free cell is not
// printed at all.
struct PageCount {
    CountSum labels = 0;
    CountSum pages = 0;
};
PageCount count_pages(CountSum labels, std::size_t cells_per_page, std::size_t free_on_first_page);

// "1 Etikett", "2 Etiketten"; "1 Seite", "2 Seiten".
std::string labels_text(CountSum labels);
std::string pages_text(CountSum pages);

#pragma once
// The folded texts of the records a search went over, kept from one
// keystroke to the next: a record is folded again only when one of its
// texts has changed. Folding every text anew took most of a keystroke's
// time at many thousands of addresses.

#include <array>
#include <string>
#include <unordered_map>

#include "model/address_search.h"
#include "record/address_record.h"

class SearchIndex {
public:
    bool matches(const AddressSearch& search, const AddressRecord& record);

private:
    struct Entry {
        std::array<std::string, text_keys.size()> texts;  // as they were folded
        std::string folded;                               // folded_search_text() of them
    };
    std::unordered_map<RecordId, Entry> entries_;
};

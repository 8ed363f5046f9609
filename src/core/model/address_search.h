#pragma once
// The search field of the main window: a record matches when one of the
// seven texts the table shows contains the typed text, case ignored with the
// lower-casing the settings file uses for key names (lower_key), nothing else
// folded ("ß" does not match "ss", "é" does not match "e").
//
// For speed the typed text is folded once per keystroke; a caller that keeps
// folded_search_text() of each record (refreshing it when the record changes)
// searches with no folding per record at all.

#include <string>
#include <string_view>

#include "record/address_record.h"

// The text lower-cased as lower_key does it; plain ASCII takes a short cut.
std::string fold_for_search(std::string_view text);

// The record's seven shown texts, folded, each followed by a NUL character, so
// that no match runs from one text into the next.
std::string folded_search_text(const AddressRecord& record);

class AddressSearch {
public:
    // NUL characters in `typed` are dropped: the entry cannot produce them,
    // and they separate the texts in folded_search_text().
    explicit AddressSearch(std::string_view typed);

    // True for an empty search text: then every record is shown.
    bool matches_everything() const { return needle_.empty(); }

    bool matches(const AddressRecord& record) const;
    // `folded_text` as folded_search_text() gives it.
    bool matches_folded(std::string_view folded_text) const;

    bool operator==(const AddressSearch&) const = default;

private:
    std::string needle_;
};

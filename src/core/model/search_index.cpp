/*
 * Answers searches from each record's cached folded text, comparing texts before reuse.
 */
#include "model/search_index.h"

bool SearchIndex::matches(const AddressSearch& search, const AddressRecord& record) {
    if (search.matches_everything()) return true;
    const auto id = record.find(record_key::record_id);
    // Without an integer id there is no key to cache under.
    if (id == record.end() || !id->is_number_integer()) return search.matches(record);
    Entry& entry = entries_[id->get<RecordId>()];
    // An empty folded text counts as not cached, as in a fresh entry.
    bool same = !entry.folded.empty();
    for (std::size_t i = 0; same && i < text_keys.size(); ++i) same = entry.texts[i] == text_of(record, text_keys[i]);
    if (!same) {
        for (std::size_t i = 0; i < text_keys.size(); ++i) entry.texts[i] = text_of(record, text_keys[i]);
        entry.folded = folded_search_text(record);
    }
    return search.matches_folded(entry.folded);
}

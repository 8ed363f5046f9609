#pragma once
// The search field of the main window: a record matches when one of the
// seven texts the table shows contains the typed text. Case is ignored (the
// lower-casing the settings file uses for key names, lower_key), and so are
// the two ways German is spelt: "ß" is "ss", and "ä", "ö", "ü" are "ae",
// "oe", "ue" as well as "a", "o", "u". "strasse" finds "Bahnhofstraße";
// "mueller", "muller" and "Müller" find "Müller", and "Müller" finds
// "Mueller". Nothing else is folded ("é" does not match "e").
//
// The record's texts are folded one way, the umlauts to their plain vowel;
// the typed text is folded two ways and matches when either is found: with
// "ae", "oe", "ue" read as umlauts (so "mueller" finds "Müller"), and with
// its umlauts written out (so "Müller" finds "Mueller" and "Michael" still
// finds "Michael").
//
// For speed the typed text is folded once per keystroke; a caller that keeps
// folded_search_text() of each record (refreshing it when the record changes)
// searches with no folding per record at all.

#include <string>
#include <string_view>

#include "record/address_record.h"

// A record's text as the search compares it: lower-cased as lower_key does
// it, "ß" as "ss" and "ä", "ö", "ü" as "a", "o", "u". Plain ASCII takes a
// short cut.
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
    std::string needle_;       // "ae", "oe", "ue" read as umlauts
    std::string written_out_;  // the umlauts written out; "" when the same as needle_
};

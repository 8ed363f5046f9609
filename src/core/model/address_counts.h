#pragma once
// The status bar's figures: every address, the active ones, and the sum of
// the active ones' counts ("Total Kaffee"), with the text that shows them.
// Made together, so that the figures shown never lack their text.

#include <string>

#include "record/address_record.h"
#include "record/count.h"

class AddressCounts {
public:
    AddressCounts();  // no addresses
    AddressCounts(long long addresses, long long active, CountSum labels);

    long long addresses() const { return addresses_; }
    long long active() const { return active_; }
    CountSum labels() const { return labels_; }
    // "Adressen: 4 | Aktive Adressen: 2 | Total Kaffee: 9"
    const std::string& status_text() const { return text_; }

    // The counts with `record` added, or taken away.
    AddressCounts with(const AddressRecord& record) const;
    AddressCounts without(const AddressRecord& record) const;

    bool operator==(const AddressCounts& other) const {
        return addresses_ == other.addresses_ && active_ == other.active_ && labels_ == other.labels_;
    }

private:
    long long addresses_ = 0;
    long long active_ = 0;
    CountSum labels_ = 0;  // exact, whatever the counts
    std::string text_;
};

// The counts of a whole list. A count that is no whole number adds nothing
// here; the export and the edit dialog name it to the user.
AddressCounts count_address_records(const AddressList& records);

#pragma once
// What the main window shows, as one value: the address list as the file
// holds it, the table's order, which of its rows show, the sort, the counts
// of the status bar, and what the last command changed for the table. The
// model (address_book.h) makes each snapshot beside the one shown and takes
// it whole, or not at all.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "model/address_counts.h"
#include "model/address_search.h"
#include "record/address_record.h"
#include "record/record_order.h"

// Which of the table's rows show: with "Filter aktiv" only the active
// addresses, and only those that the search field's text matches.
struct TableView {
    bool only_active = false;
    AddressSearch search{""};
    bool operator==(const TableView&) const = default;
};

// The order of the table's rows where it is not the file's: a click on a
// column's heading sorts by that column's key alone, the first display by
// company and then name.
struct TableSort {
    std::vector<std::string_view> keys;  // text keys
    bool descending = false;
    // The key whose heading shows the sort's arrow; none for several keys.
    std::optional<std::string_view> column() const;
    bool operator==(const TableSort&) const = default;
};

// What a command changed in the list that the snapshot before it held, so
// that a table showing that list compares only these rows with their
// records. The records it does not name kept their texts.
struct TableChange {
    std::weak_ptr<const AddressList> from;  // the list it was made to; none: a list of its own
    std::vector<RecordId> dropped;          // records no longer in the list
    RecordPlaces placed;                    // places in the new list of records added (at its end) or changed
    // The rows keep their places, their selection and whether they show,
    // until the next refresh ("Toggle Aktiv").
    bool rows_stay = false;
};

struct AddressSnapshot {
    AddressSnapshot();  // no addresses
    explicit AddressSnapshot(std::shared_ptr<const AddressList> list) : list(std::move(list)) {}

    std::shared_ptr<const AddressList> list;  // in file order, as the file holds it
    RecordPlaces order;                       // the table's order, rows that do not show too
    RecordPlaces shown;                       // the rows that show, top to bottom
    TableView view;                           // what decided `shown`
    std::optional<TableSort> sort;            // none: file order
    AddressCounts counts;                     // of the whole list
    TableChange change;

    const AddressRecord& at(std::uint32_t place) const { return (*list)[place]; }
};

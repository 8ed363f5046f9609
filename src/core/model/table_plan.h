#pragma once
// How a table of the addresses comes to show a snapshot: which rows go,
// which come, which show other texts now, and whether the rows must be put
// in order. A plain function over what the table holds, so that it is tested
// without a table.
//
// Every record of the snapshot's list has its row, also while it does not
// show; a row's id is its record's. The plan compares as few rows as it
// may: none when the table holds the snapshot's list already, the rows that
// the last command changed when it holds the list that command changed, and
// every row otherwise.

#include <cstddef>
#include <memory>
#include <vector>

#include "model/address_snapshot.h"
#include "record/address_record.h"

// What the plan asks of a table.
class TableRows {
public:
    // Whether the table's rows are those of `list`, each showing its record's
    // texts (false for an empty `list`).
    virtual bool holds_list(const std::weak_ptr<const AddressList>& list) const = 0;
    virtual bool has_row(RecordId id) const = 0;
    // Whether the row of `id` shows the texts of `record`.
    virtual bool shows_texts(RecordId id, const AddressRecord& record) const = 0;
    virtual std::size_t row_count() const = 0;
    virtual std::vector<RecordId> row_ids() const = 0;
    // The rows that show, top to bottom.
    virtual const std::vector<RecordId>& shown_rows() const = 0;

protected:
    TableRows() = default;
    TableRows(const TableRows&) = default;
    TableRows& operator=(const TableRows&) = default;
    ~TableRows() = default;
};

struct TablePlan {
    std::vector<RecordId> deleted;               // rows whose records are gone
    std::vector<const AddressRecord*> inserted;  // records new to the table: rows to add at its end, in turn
    std::vector<const AddressRecord*> changed;   // records whose rows are to show their texts anew
    std::vector<RecordId> shown;                 // the rows to show, top to bottom
    // Whether the rows must be put in the order of `shown`: deleting and
    // adding rows (at the end) does not leave them so. Putting a long table
    // in order takes the toolkit a while.
    bool reorder = true;
};

TablePlan plan_table_refresh(const TableRows& table, const AddressSnapshot& next);

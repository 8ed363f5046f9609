#pragma once
// The main window's state and its commands, without a window: the addresses
// as the window shows them (one AddressSnapshot), and every command on them.
// The window turns its events into these calls and shows the snapshot.
//
// Each command makes the next snapshot beside the one it has; a command that
// changes addresses then writes the address file, through the store; only
// then does it take the new snapshot. When a command throws, the snapshot is
// the one it had, and the file is as it was.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "export/label_list.h"
#include "model/address_choice.h"
#include "model/address_snapshot.h"
#include "model/search_index.h"
#include "record/address_record.h"
#include "record/count.h"
#include "record/record_order.h"

class Model;

// A change that a command made to the address file, as taking it back
// would need it: the records it changed or dropped as they were before, and
// the records it added or put in their place as it wrote them.
struct RecordedChange {
    enum class Command { insert, remove, toggle, import };
    Command command;
    AddressList before;
    AddressList after;
};

class AddressBook {
public:
    // Runs with the next snapshot of a command that writes nothing, before
    // the model takes it: the window makes its table ready for it there.
    // When it throws, the model keeps the snapshot it has.
    using Ready = std::function<void(const AddressSnapshot& next)>;
    // Told of each change once it is written and the snapshot taken. It must
    // not throw.
    using ChangeListener = std::function<void(RecordedChange&& change)>;

    explicit AddressBook(Model& model);

    const AddressSnapshot& snapshot() const noexcept { return snapshot_; }
    void set_change_listener(ChangeListener listener) { listener_ = std::move(listener); }

    // The heading the table counts as sorted by, and whether descending: a
    // click on it turns the direction round, a click on another heading
    // sorts ascending. It starts as the name ascending, which the first
    // display does not show, and it outlives every reload.
    const TableSort& last_heading() const { return last_heading_; }

    // Commands that read the address file and write nothing.
    // The first display: the file by company, then name.
    void first_sort_after_start(const Ready& ready = {});
    // The file read anew, in file order.
    void populate_table(const Ready& ready = {});
    // "Filter aktiv" on or off, then the file read anew in file order. The
    // filter is set also when the reading fails.
    void set_filter(bool only_active, const Ready& ready = {});
    // The rows narrowed to those the text matches, without reading the file.
    void set_search(std::string_view text, const Ready& ready = {});
    // A click on the heading of the column of `key` (a text key): the
    // heading's direction turns first, as last_heading() says, and stays
    // turned when reading the file fails; then the file read anew, sorted.
    void click_on_header(std::string_view key, const Ready& ready = {});

    // Commands that write the address file; afterwards the table shows
    // file order.
    // Appends an active address with one label and the field labels as
    // placeholder texts; the store gives it the next id.
    void insert_record();
    // Drops the address with this id from the file.
    void delete_by_id(RecordId record_id);
    // Turns the mark of the addresses with these ids ("" becomes "x", any
    // other mark ""), in one rewrite. The rows keep their order and whether
    // they show, until the next refresh.
    void toggle_active(std::vector<RecordId> ids);
    // Appends, in one rewrite, the records that `make` builds from the list
    // as the file holds it now (an import leaves out what is there already).
    // None: nothing is written.
    void import_records(const std::function<AddressList(const AddressList& in_file)>& make);

    // What the table shows, for the commands and the dialogs.
    RecordOrder records_in_table_order() const;  // rows that do not show too
    RecordOrder shown_records() const;
    // The records with these ids, in the table's order.
    RecordOrder records_with_ids(const std::vector<RecordId>& ids) const;
    // What a print job or a franking list chooses from: every address, the
    // rows that show, and those of them with the ids `selected`.
    AddressesOnScreen on_screen(const std::vector<RecordId>& selected) const;
    // The labels of the active addresses, in the table's order: how many
    // (count_labels) and which (labels_of_active). Both check every active
    // address's count first: InvalidCountError names the first that is no
    // whole number.
    CountSum count_labels() const;
    LabelList labels_of_active() const;

private:
    struct Written;
    // The file as it is now, in the order of `sort` (none: file order).
    AddressSnapshot read_file(const std::optional<TableSort>& sort);
    RecordPlaces shown_of(const AddressList& list, const RecordPlaces& order, const TableView& view);
    RecordPlaces shown_in_file_order(std::optional<std::uint32_t> dropped, const AddressList& added);
    void take(AddressSnapshot& next, const Ready& ready);
    void take_change(AddressSnapshot& next, Written& written);
    void take_written(AddressSnapshot& next, Written& written) noexcept;
    void take_file_as_written(Written& written);

    Model& model_;
    AddressSnapshot snapshot_;
    TableView view_;  // as the window's controls set it, also when the refresh failed
    TableSort last_heading_{{record_key::name}, false};
    SearchIndex search_index_;
    ChangeListener listener_;
};

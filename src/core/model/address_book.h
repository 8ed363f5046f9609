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
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "export/label_list.h"
#include "model/address_choice.h"
#include "model/address_snapshot.h"
#include "model/search_index.h"
#include "model/undo_history.h"
#include "record/address_record.h"
#include "record/count.h"
#include "record/record_order.h"

class Model;

// An undo or redo that the address file no longer allows: the address it
// names was changed or removed since. Its text is what the user reads.
class UndoRefused : public std::runtime_error {
public:
    UndoRefused(std::string title, const std::string& message)
        : std::runtime_error(message), title_(std::move(title)) {}
    const std::string& title() const noexcept { return title_; }

private:
    std::string title_;
};

class AddressBook {
public:
    // Runs with the next snapshot of a command that writes nothing, before
    // the model takes it: the window makes its table ready for it there.
    // When it throws, the model keeps the snapshot it has.
    using Ready = std::function<void(const AddressSnapshot& next)>;
    // Asked when a command finds the address file gone that the window
    // read or wrote last with addresses: whether the window's `addresses`
    // go back into `file`, with the command made. Without it, or with a no,
    // nothing is written and the snapshot stays.
    using GoneFileQuestion = std::function<bool(const std::string& file, std::size_t addresses)>;

    explicit AddressBook(Model& model);
    void set_gone_file_question(GoneFileQuestion question) { gone_file_question_ = std::move(question); }

    const AddressSnapshot& snapshot() const noexcept { return snapshot_; }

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
    // None: nothing is written. False when nothing was written because the
    // user would not have a vanished file written again.
    bool import_records(const std::function<AddressList(const AddressList& in_file)>& make);
    // The edit dialog's Save: the record in the place of the one with its
    // id, the table then in file order. Nothing is written when the file
    // holds no record with that id. False as for import_records.
    bool save_record(const AddressRecord& record);
    // A backup put in the file's place by `restore`, which returns the list
    // the file held before (JSONConnector::restore); the table then shows
    // the file in file order.
    void restore(const std::function<std::shared_ptr<const AddressList>()>& restore);

    // "Rückgängig" and "Wiederholen": the newest step taken back, or the
    // step taken back last made again, in one rewrite of the file as it is
    // now; the table then shows the file in file order. Where the file no
    // longer holds the step's addresses as the step left them, nothing is
    // written, the step is dropped with those before it (after it, for a
    // redo), and UndoRefused names the address.
    void undo();
    void redo();
    // What they would do ("Löschen von „Hans Müller“"); empty: nothing.
    std::string undo_text() const;
    std::string redo_text() const;
    const UndoHistory& history() const { return history_; }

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
    // Runs `command`; when it finds the file gone, asks, and on a yes runs
    // it again, writing the window's list with the command made.
    // False when the user said no.
    bool unless_gone(const std::function<void()>& command);
    void insert_now();
    void delete_now(RecordId record_id);
    void toggle_now(std::vector<RecordId>& ids);
    void import_now(const std::function<AddressList(const AddressList& in_file)>& make);
    void save_now(const AddressRecord& record);
    void restore_now(const std::function<std::shared_ptr<const AddressList>()>& restore);
    void step(bool undo);
    AddressSnapshot in_file_order(const AddressList& list);
    void take_in_file_order(AddressSnapshot& next, const AddressList& expected, Written& written);
    void tell(Written& written) noexcept;
    // The list as the file holds it now. A file gone is no empty list: it is
    // the window's list, which goes into the file again should the user say so.
    std::shared_ptr<const AddressList> list_in_file();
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
    GoneFileQuestion gone_file_question_;
    UndoHistory history_;
};

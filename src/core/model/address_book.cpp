#include "model/address_book.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <unordered_set>
#include <utility>

#include "export/label_export.h"
#include "store/address_file.h"
#include "store/connector.h"
#include "store/model.h"

// Taking a snapshot must not fail once the file is written.
static_assert(std::is_nothrow_move_assignable_v<AddressSnapshot>);

namespace {

// Frees a list of records without allocating when the scope ends, as memory
// may have run out by then (free_records).
struct FreeOnExit {
    AddressList& records;
    explicit FreeOnExit(AddressList& records) : records(records) {}
    FreeOnExit(const FreeOnExit&) = delete;
    FreeOnExit& operator=(const FreeOnExit&) = delete;
    ~FreeOnExit() { free_records(records); }
};

// A new address: active, one label, and the field labels as placeholder
// texts, which the edit dialog selects at a click.
AddressRecord new_address() {
    AddressRecord record = AddressRecord::object();
    record[record_key::aktiv] = "x";
    for (std::size_t i = 1; i + 1 < text_keys.size(); ++i) record[text_keys[i]] = field_labels[i];
    record[record_key::anzahl] = "1";
    return record;
}

// The text key `key` as text_keys holds it, which lives as long as the program.
std::string_view text_key(std::string_view key) {
    const int index = text_key_index(key);
    if (index < 0) throw std::invalid_argument("no column has the key \"" + std::string(key) + "\"");
    return text_keys[static_cast<std::size_t>(index)];
}

std::uint32_t place_of(const AddressList& list, const AddressRecord* record) {
    return static_cast<std::uint32_t>(record - list.data());
}

bool same_ids_in_same_places(const AddressList& a, const AddressList& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (id_of(a[i]) != id_of(b[i])) return false;
    }
    return true;
}

}  // namespace

// What a change needs to take its snapshot once the file is written.
struct AddressBook::Written {
    std::optional<RecordedChange> change;  // the step it makes, when it makes one
};

AddressBook::AddressBook(Model& model) : model_(model) {}

// ------------------------------------------------------------ reading

RecordPlaces AddressBook::shown_of(const AddressList& list, const RecordPlaces& order, const TableView& view) {
    if (!view.only_active && view.search.matches_everything()) return order;
    RecordPlaces shown;
    shown.reserve(order.size());
    for (const std::uint32_t place : order) {
        const AddressRecord& record = list[place];
        if ((!view.only_active || is_active(record)) && search_index_.matches(view.search, record)) {
            shown.push_back(place);
        }
    }
    return shown;
}

AddressSnapshot AddressBook::read_file(const std::optional<TableSort>& sort) {
    AddressSnapshot next(model_.get_all_shared());
    const AddressList& list = *next.list;
    next.order = sort ? sorted_places(list, sort->keys, sort->descending) : list_places(list.size());
    next.view = view_;
    next.shown = shown_of(list, next.order, next.view);
    next.sort = sort;
    // The same list has the same counts.
    next.counts = next.list == snapshot_.list ? snapshot_.counts : count_address_records(list);
    return next;
}

void AddressBook::take(AddressSnapshot& next, const Ready& ready) {
    if (ready) ready(next);
    snapshot_ = std::move(next);
}

void AddressBook::first_sort_after_start(const Ready& ready) {
    AddressSnapshot next = read_file(TableSort{{start_order_keys.begin(), start_order_keys.end()}, false});
    take(next, ready);
}

void AddressBook::populate_table(const Ready& ready) {
    AddressSnapshot next = read_file(std::nullopt);
    take(next, ready);
}

void AddressBook::set_filter(bool only_active, const Ready& ready) {
    view_.only_active = only_active;
    populate_table(ready);
}

void AddressBook::set_search(std::string_view text, const Ready& ready) {
    AddressSearch search(text);
    view_.search = std::move(search);
    AddressSnapshot next(snapshot_.list);
    next.order = snapshot_.order;
    next.view = view_;
    next.shown = shown_of(*next.list, next.order, next.view);
    next.sort = snapshot_.sort;
    next.counts = snapshot_.counts;
    take(next, ready);
}

void AddressBook::click_on_header(std::string_view key, const Ready& ready) {
    const std::string_view column = text_key(key);
    if (last_heading_.column() == column) {
        last_heading_.descending = !last_heading_.descending;
    } else {
        last_heading_ = TableSort{{column}, false};
    }
    AddressSnapshot next = read_file(last_heading_);
    take(next, ready);
}

// ------------------------------------------------------------ writing

// The rows that show in file order once the record at `dropped` (if any) is
// gone from the list and `added` follow at its end. They are those of the
// snapshot, where it shows file order with the view as it is, else the
// view's choice of the list's records.
RecordPlaces AddressBook::shown_in_file_order(std::optional<std::uint32_t> dropped, const AddressList& added) {
    const AddressList& list = *snapshot_.list;
    const auto shows = [this](const AddressRecord& record) {
        return (!view_.only_active || is_active(record)) && search_index_.matches(view_.search, record);
    };
    const bool taken_from_snapshot = !snapshot_.sort && snapshot_.view == view_ && !snapshot_.change.rows_stay;
    RecordPlaces shown;
    shown.reserve((taken_from_snapshot ? snapshot_.shown.size() : list.size()) + added.size());
    const auto keep = [&](std::uint32_t place) {
        if (dropped && place == *dropped) return;
        shown.push_back(dropped && place > *dropped ? place - 1 : place);
    };
    if (taken_from_snapshot) {
        for (const std::uint32_t place : snapshot_.shown) keep(place);
    } else {
        for (std::uint32_t place = 0; place < list.size(); ++place) {
            if (shows(list[place])) keep(place);
        }
    }
    auto next_place = static_cast<std::uint32_t>(list.size() - (dropped ? 1 : 0));
    for (const AddressRecord& record : added) {
        if (shows(record)) shown.push_back(next_place);
        ++next_place;
    }
    return shown;
}

// The change made the store's new list of the snapshot's, which the store
// took: the snapshot made beside it fits that list.
void AddressBook::take_written(AddressSnapshot& next, Written& written) noexcept {
    next.list = model_.last_list();
    snapshot_ = std::move(next);
    tell(written);
}

// The change was made to a file that another program had changed meanwhile:
// the list the store wrote is shown as it is, in file order. Should that
// fail, the snapshot stays as it was, and the next refresh shows the file.
void AddressBook::take_file_as_written(Written& written) {
    std::shared_ptr<const AddressList> list = model_.last_list();
    if (!list) list = model_.get_all_shared();  // a change the store did not keep
    AddressSnapshot next(std::move(list));
    next.order = list_places(next.list->size());
    next.view = view_;
    next.shown = shown_of(*next.list, next.order, next.view);
    next.counts = count_address_records(*next.list);
    snapshot_ = std::move(next);
    tell(written);
}

// After a change that lent the store the snapshot's list: the snapshot made
// beside it when the store took that list, else the file as written.
void AddressBook::take_change(AddressSnapshot& next, Written& written) {
    // Taken, the list is gone (hollow) and the store's new list is it with
    // the change made; given back, it is the snapshot's list still.
    if (!snapshot_.list) {
        take_written(next, written);
    } else {
        take_file_as_written(written);
    }
}

void AddressBook::insert_now() {
    AddressList added;
    const FreeOnExit free_added{added};
    added.push_back(new_address());
    const std::size_t size = snapshot_.list->size();
    AddressSnapshot next(nullptr);
    next.order = list_places(size + 1);
    next.view = view_;
    next.shown = shown_in_file_order(std::nullopt, added);
    next.counts = snapshot_.counts.with(added.front());
    next.change = {snapshot_.list, {}, {static_cast<std::uint32_t>(size)}, false};
    Written written;
    written.change.emplace(RecordedChange::Command::insert);
    written.change->after.push_back(added.front());
    written.change->places.push_back(static_cast<std::uint32_t>(size));
    // Its id, which the store gives it, goes last, as the store puts it.
    written.change->after.front()[std::string(record_key::record_id)] = RecordId{0};
    const RecordId id = model_.create_new(added.front(), &snapshot_.list);
    written.change->after.front()[std::string(record_key::record_id)] = id;
    take_change(next, written);
}

void AddressBook::delete_now(RecordId record_id) {
    const AddressList& list = *snapshot_.list;
    const AddressRecord* record = find_record(list, record_id);
    std::optional<std::uint32_t> dropped;
    if (record) dropped = place_of(list, record);
    AddressSnapshot next(nullptr);
    next.order = list_places(list.size() - (record ? 1 : 0));
    next.view = view_;
    next.shown = shown_in_file_order(dropped, {});
    next.counts = record ? snapshot_.counts.without(*record) : snapshot_.counts;
    next.change = {snapshot_.list, {record_id}, {}, false};
    Written written;
    if (record) {
        written.change.emplace(RecordedChange::Command::remove);
        written.change->before.push_back(*record);
        written.change->places.push_back(*dropped);
    }
    model_.delete_by_id(record_id, &snapshot_.list);
    take_change(next, written);
}

void AddressBook::toggle_now(std::vector<RecordId>& ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    const AddressList& list = *snapshot_.list;
    // The records with their marks turned, and the counts they make.
    AddressList toggled;
    const FreeOnExit free_toggled{toggled};
    AddressSnapshot next(nullptr);
    long long active = snapshot_.counts.active();
    CountSum labels = snapshot_.counts.labels();
    for (const AddressRecord* record : find_records(list, ids)) {
        AddressRecord& changed = toggled.emplace_back(*record);
        changed[record_key::aktiv] = text_of(*record, record_key::aktiv).empty() ? "x" : "";
        const int turn = static_cast<int>(is_active(changed)) - static_cast<int>(is_active(*record));
        active += turn;
        labels += turn * CountSum{labels_of_count(text_of(*record, record_key::anzahl)).value_or(0)};
        next.change.placed.push_back(place_of(list, record));
    }
    if (toggled.empty()) return;
    // The rows stay as they are.
    next.order = snapshot_.order;
    next.shown = snapshot_.shown;
    next.view = snapshot_.view;
    next.sort = snapshot_.sort;
    next.counts = AddressCounts(snapshot_.counts.addresses(), active, labels);
    next.change.from = snapshot_.list;
    next.change.rows_stay = true;
    Written written;
    written.change.emplace(RecordedChange::Command::toggle);
    written.change->after = copy_records(toggled);
    for (const std::uint32_t place : next.change.placed) written.change->before.push_back(list[place]);
    model_.update_records(toggled, &snapshot_.list);
    if (!snapshot_.list) {
        take_written(next, written);
        return;
    }
    // Written into a file that another program changed: where it still
    // holds the same addresses in the same places, the rows stay, showing
    // the file's texts and counted anew.
    std::shared_ptr<const AddressList> written_list = model_.last_list();
    if (!written_list) written_list = model_.get_all_shared();
    if (!same_ids_in_same_places(*written_list, *snapshot_.list)) {
        take_file_as_written(written);
        return;
    }
    next.counts = count_address_records(*written_list);
    next.change = {{}, {}, {}, true};
    next.list = std::move(written_list);
    snapshot_ = std::move(next);
    tell(written);
}

void AddressBook::import_now(const std::function<AddressList(const AddressList& in_file)>& make) {
    AddressList records;
    const FreeOnExit free_records_made{records};
    {
        // Let go of before the write, which can then take the snapshot's records.
        const std::shared_ptr<const AddressList> in_file = list_in_file();
        records = make(*in_file);
    }
    if (records.empty()) return;
    const std::size_t size = snapshot_.list->size();
    AddressSnapshot next(nullptr);
    next.order = list_places(size + records.size());
    next.view = view_;
    next.shown = shown_in_file_order(std::nullopt, records);
    next.counts = snapshot_.counts;
    for (const AddressRecord& record : records) next.counts = next.counts.with(record);
    next.change.from = snapshot_.list;
    next.change.placed = list_places(size + records.size());
    next.change.placed.erase(next.change.placed.begin(), next.change.placed.begin() + static_cast<long>(size));
    // Room for the step made before the file is written.
    Written written;
    written.change.emplace(RecordedChange::Command::import);
    written.change->places = next.change.placed;
    written.change->after.reserve(records.size());
    AddressList added = model_.create_records(std::move(records), &snapshot_.list);
    for (AddressRecord& record : added) written.change->after.push_back(std::move(record));
    take_change(next, written);
}

std::shared_ptr<const AddressList> AddressBook::list_in_file() {
    return model_.file_gone() ? snapshot_.list : model_.get_all_shared();
}

void AddressBook::tell(Written& written) noexcept {
    if (written.change) history_.record(std::move(*written.change));
}

bool AddressBook::unless_gone(const std::function<void()>& command) {
    try {
        command();
        return true;
    } catch (const AddressFileGone& gone) {
        if (!gone_file_question_ || !gone_file_question_(gone.file(), snapshot_.list->size())) return false;
    }
    model_.recreate_gone_file(snapshot_.list);
    struct Forget {
        Model& model;
        ~Forget() { model.recreate_gone_file(nullptr); }
    } forget{model_};
    command();
    return true;
}

void AddressBook::insert_record() {
    unless_gone([this] { insert_now(); });
}

void AddressBook::delete_by_id(RecordId record_id) {
    unless_gone([this, record_id] { delete_now(record_id); });
}

void AddressBook::toggle_active(std::vector<RecordId> ids) {
    unless_gone([this, &ids] { toggle_now(ids); });
}

bool AddressBook::import_records(const std::function<AddressList(const AddressList& in_file)>& make) {
    return unless_gone([this, &make] { import_now(make); });
}

bool AddressBook::save_record(const AddressRecord& record) {
    return unless_gone([this, &record] { save_now(record); });
}

void AddressBook::restore(const std::function<std::shared_ptr<const AddressList>()>& restore) {
    unless_gone([this, &restore] { restore_now(restore); });
}

void AddressBook::undo() {
    unless_gone([this] { step(true); });
}

void AddressBook::redo() {
    unless_gone([this] { step(false); });
}

// The list the store wrote last shown in file order, as after Insert, from
// `next`, made for `expected` before the write, where the store's list holds
// the same records in the same places; else made anew from the store's list.
void AddressBook::take_in_file_order(AddressSnapshot& next, const AddressList& expected, Written& written) {
    std::shared_ptr<const AddressList> list = model_.last_list();
    if (list && *list == expected) {
        next.list = std::move(list);
        snapshot_ = std::move(next);
        tell(written);
        return;
    }
    take_file_as_written(written);
}

// A snapshot of `list` in file order, made before the file is written.
AddressSnapshot AddressBook::in_file_order(const AddressList& list) {
    AddressSnapshot next(nullptr);
    next.order = list_places(list.size());
    next.view = view_;
    next.shown = shown_of(list, next.order, next.view);
    next.counts = count_address_records(list);
    return next;
}

void AddressBook::save_now(const AddressRecord& record) {
    // The file as it is now: the dialog may show an address another program
    // added.
    const std::shared_ptr<const AddressList> now = list_in_file();
    const AddressRecord* old = find_record(*now, id_of(record));
    if (!old) return;
    AddressList expected;
    const FreeOnExit free_expected{expected};
    expected = copy_records(*now);
    AddressRecord& changed = expected[static_cast<std::size_t>(old - now->data())];
    free_record(changed);
    changed = record;
    fill_text_keys(changed);
    AddressSnapshot next = in_file_order(expected);
    Written written;
    written.change.emplace(RecordedChange::Command::edit);
    written.change->before.push_back(*old);
    written.change->after.push_back(changed);
    AddressList replacement;
    const FreeOnExit free_replacement{replacement};
    replacement.push_back(record);
    model_.update_records(replacement, nullptr);
    take_in_file_order(next, expected, written);
}

void AddressBook::restore_now(const std::function<std::shared_ptr<const AddressList>()>& restore) {
    Written written;
    written.change.emplace(RecordedChange::Command::restore);
    const std::shared_ptr<const AddressList> replaced = restore();
    written.change->whole_before = replaced;
    written.change->whole_after = model_.last_list();
    if (!written.change->whole_before || !written.change->whole_after) written.change.reset();
    take_file_as_written(written);
}

void AddressBook::step(bool undo) {
    const RecordedChange* const next_step = undo ? history_.next_undo() : history_.next_redo();
    if (!next_step) return;
    const AddressFileEdit edit = undo ? undo_edit(*next_step) : redo_edit(*next_step);
    // What the file will hold, from the list the store read or wrote last.
    const std::shared_ptr<const AddressList> now = model_.last_list() ? model_.last_list() : snapshot_.list;
    AddressList expected;
    const FreeOnExit free_expected{expected};
    bool predicted = true;
    try {
        expected = copy_records(*now);
        apply_edit(expected, edit, "");
    } catch (const EditConflict&) {
        // Another program's file may still allow it: the store decides.
        predicted = false;
    }
    AddressSnapshot next = predicted ? in_file_order(expected) : AddressSnapshot(nullptr);
    try {
        model_.apply_edit(edit, nullptr);
    } catch (const EditConflict& conflict) {
        const AddressRecord* record = record_of_step(*next_step, conflict.id());
        const std::string what = step_text(*next_step);
        const std::string address = record ? "Die Adresse " + address_title(*record) : "Eine Adresse";
        if (undo) {
            history_.drop_undo_steps();
            throw UndoRefused("Rückgängig nicht möglich",
                              address + " wurde inzwischen geändert oder gelöscht. „" + what +
                                  "“ lässt sich nicht mehr rückgängig machen, die Schritte davor auch nicht.");
        }
        history_.drop_redo_steps();
        throw UndoRefused("Wiederholen nicht möglich", address + " wurde inzwischen geändert oder gelöscht. „" + what +
                                                           "“ lässt sich nicht mehr wiederholen.");
    }
    if (undo) {
        history_.undone();
    } else {
        history_.redone();
    }
    Written written;
    if (predicted) {
        take_in_file_order(next, expected, written);
    } else {
        take_file_as_written(written);
    }
}

std::string AddressBook::undo_text() const {
    const RecordedChange* next_step = history_.next_undo();
    return next_step ? step_text(*next_step) : std::string();
}

std::string AddressBook::redo_text() const {
    const RecordedChange* next_step = history_.next_redo();
    return next_step ? step_text(*next_step) : std::string();
}

// ------------------------------------------------------------ what the table shows

RecordOrder AddressBook::records_in_table_order() const { return records_at(*snapshot_.list, snapshot_.order); }

RecordOrder AddressBook::shown_records() const { return records_at(*snapshot_.list, snapshot_.shown); }

RecordOrder AddressBook::records_with_ids(const std::vector<RecordId>& ids) const {
    const std::unordered_set<RecordId> wanted(ids.begin(), ids.end());
    RecordOrder records;
    for (const std::uint32_t place : snapshot_.order) {
        const AddressRecord& record = snapshot_.at(place);
        if (wanted.contains(id_of(record))) records.push_back(&record);
    }
    return records;
}

AddressesOnScreen AddressBook::on_screen(const std::vector<RecordId>& selected) const {
    AddressesOnScreen screen{records_in_table_order(), shown_records(), {}};
    const std::unordered_set<RecordId> chosen(selected.begin(), selected.end());
    for (const AddressRecord* record : screen.shown) {
        if (chosen.contains(id_of(*record))) screen.selected.push_back(record);
    }
    return screen;
}

CountSum AddressBook::count_labels() const { return ::count_labels(records_in_table_order()); }

LabelList AddressBook::labels_of_active() const { return collect_labels(records_in_table_order()); }

#include "model/undo_history.h"

#include <utility>

RecordedChange::RecordedChange(RecordedChange&& other) noexcept
    : command(other.command),
      before(std::move(other.before)),
      after(std::move(other.after)),
      places(std::move(other.places)),
      whole_before(std::move(other.whole_before)),
      whole_after(std::move(other.whole_after)) {}

RecordedChange& RecordedChange::operator=(RecordedChange&& other) noexcept {
    free_records(before);
    free_records(after);
    command = other.command;
    before = std::move(other.before);
    after = std::move(other.after);
    places = std::move(other.places);
    whole_before = std::move(other.whole_before);
    whole_after = std::move(other.whole_after);
    return *this;
}

RecordedChange::~RecordedChange() {
    free_records(before);
    free_records(after);
}

std::string address_title(const AddressRecord& record) {
    for (const std::string_view key : {record_key::name, record_key::firma}) {
        const std::string_view text = text_of(record, key);
        if (!text.empty()) return "„" + std::string(text) + "“";
    }
    return "mit der record_id " + std::to_string(id_of(record));
}

namespace {

std::string addresses(std::size_t count) { return std::to_string(count) + (count == 1 ? " Adresse" : " Adressen"); }

}  // namespace

std::string step_text(const RecordedChange& step) {
    using Command = RecordedChange::Command;
    switch (step.command) {
        case Command::insert:
            return "Neue Adresse";
        case Command::remove:
            return "Löschen von " + address_title(step.before.front());
        case Command::toggle:
            if (step.after.size() == 1) return "Aktiv umschalten von " + address_title(step.after.front());
            return "Aktiv umschalten (" + addresses(step.after.size()) + ")";
        case Command::import:
            if (step.after.size() == 1) return "Import von " + address_title(step.after.front());
            return "Import von " + addresses(step.after.size());
        case Command::edit:
            return "Bearbeiten von " + address_title(step.after.front());
        case Command::restore:
            return "Wiederherstellen eines früheren Stands";
    }
    return {};
}

namespace {

// The record as the file holds it: a record the program wrote without some
// text keys is read back with them.
AddressRecord as_in_file(const AddressRecord& record) {
    AddressRecord filled = record;
    fill_text_keys(filled);
    return filled;
}

// The records of `gone` dropped, as they are expected to be; those of
// `back` put in at `places` (none: at the places of their order).
void drop_and_put_back(AddressFileEdit& edit, const AddressList& gone, const AddressList& back,
                       const RecordPlaces& places) {
    for (const AddressRecord& record : gone) {
        edit.expect(id_of(record), as_in_file(record));
        edit.drop(id_of(record));
    }
    for (std::size_t i = 0; i < back.size(); ++i) edit.insert(places.empty() ? i : places[i], back[i]);
}

// The records of `from` replaced by those of `to`, with the same ids.
void replace_all(AddressFileEdit& edit, const AddressList& from, const AddressList& to) {
    for (const AddressRecord& record : from) edit.expect(id_of(record), as_in_file(record));
    for (const AddressRecord& record : to) edit.replace(record);
}

}  // namespace

namespace {

// The step's edit one way: the file holds `now` (the step's records after it,
// for an undo; before it, for a redo), which become `then`.
AddressFileEdit step_edit(const RecordedChange& step, bool undo) {
    using Command = RecordedChange::Command;
    const bool whole = step.command == Command::restore;
    const AddressList& before = whole ? *step.whole_before : step.before;
    const AddressList& after = whole ? *step.whole_after : step.after;
    const AddressList& now = undo ? after : before;
    const AddressList& then = undo ? before : after;
    AddressFileEdit edit;
    if (step.command == Command::toggle || step.command == Command::edit) {
        replace_all(edit, now, then);
    } else {
        // A restore's records go back in their order at the start.
        drop_and_put_back(edit, now, then, whole ? RecordPlaces{} : step.places);
    }
    return edit;
}

}  // namespace

AddressFileEdit undo_edit(const RecordedChange& step) { return step_edit(step, true); }

AddressFileEdit redo_edit(const RecordedChange& step) { return step_edit(step, false); }

const AddressRecord* record_of_step(const RecordedChange& step, RecordId id) {
    for (const AddressList* list : {&step.after, &step.before, step.whole_after.get(), step.whole_before.get()}) {
        if (!list) continue;
        if (const AddressRecord* record = find_record(*list, id)) return record;
    }
    return nullptr;
}

UndoHistory::UndoHistory() {
    undo_.reserve(most_steps);
    redo_.reserve(most_steps);
}

void UndoHistory::record(RecordedChange&& change) noexcept {
    drop_redo_steps();
    if (undo_.size() == most_steps) undo_.erase(undo_.begin());
    undo_.push_back(std::move(change));
}

void UndoHistory::undone() noexcept {
    redo_.push_back(std::move(undo_.back()));
    undo_.pop_back();
}

void UndoHistory::redone() noexcept {
    undo_.push_back(std::move(redo_.back()));
    redo_.pop_back();
}

void UndoHistory::drop_undo_steps() noexcept { undo_.clear(); }

void UndoHistory::drop_redo_steps() noexcept { redo_.clear(); }

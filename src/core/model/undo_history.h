#pragma once
// What "Bearbeiten" → "Rückgängig" and "Wiederholen" take back and make
// again: each change this program made to the address file, as a step with
// the records before and after it, and the edit that undoes or redoes it as
// one rewrite of the file as it is then. An edit expects the records as the
// step left them; where the file holds them otherwise, it is refused.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "record/address_record.h"
#include "record/record_order.h"
#include "store/address_file.h"

// A change that a command made to the address file, as taking it back
// would need it: the records it changed or dropped as they were before, and
// the records it added or put in their place as it wrote them; for a
// restore, the whole list before and after.
struct RecordedChange {
    enum class Command { insert, remove, toggle, import, edit, restore };
    Command command;
    AddressList before;
    AddressList after;
    // Where the records of `before` (remove) or `after` (insert, import)
    // stood in the file, in order.
    RecordPlaces places;
    // A restore's lists, before and after it.
    std::shared_ptr<const AddressList> whole_before;
    std::shared_ptr<const AddressList> whole_after;

    explicit RecordedChange(Command command) : command(command) {}
    RecordedChange(RecordedChange&& other) noexcept;
    RecordedChange& operator=(RecordedChange&& other) noexcept;
    RecordedChange(const RecordedChange&) = delete;
    RecordedChange& operator=(const RecordedChange&) = delete;
    // Frees its records without allocating (free_records).
    ~RecordedChange();
};

// "Neue Adresse", "Löschen von „Hans Müller“", "Aktiv umschalten (3
// Adressen)", "Import von 57 Adressen", "Bearbeiten von „Beta AG“".
std::string step_text(const RecordedChange& step);
// How the user knows an address: its name, else its company, else its id.
std::string address_title(const AddressRecord& record);

// The edits that take the step back and make it again.
AddressFileEdit undo_edit(const RecordedChange& step);
AddressFileEdit redo_edit(const RecordedChange& step);
// The record of the step with `id`, as the step knows it; null when none.
const AddressRecord* record_of_step(const RecordedChange& step, RecordId id);

// The steps that can be undone, newest last, and those that an undo made
// redoable. Room for them all is made at the start, so that a step is kept
// once its file is written without anything that could fail.
class UndoHistory {
public:
    static constexpr std::size_t most_steps = 100;
    UndoHistory();

    const RecordedChange* next_undo() const { return undo_.empty() ? nullptr : &undo_.back(); }
    const RecordedChange* next_redo() const { return redo_.empty() ? nullptr : &redo_.back(); }
    std::size_t undo_steps() const { return undo_.size(); }
    std::size_t redo_steps() const { return redo_.size(); }

    // A new change: the steps to redo go; the oldest goes past most_steps.
    void record(RecordedChange&& change) noexcept;
    // The newest step undone, now the next to redo; and the other way round.
    void undone() noexcept;
    void redone() noexcept;
    // The next step to undo refused, and every step before it; or the next
    // to redo and every step after it.
    void drop_undo_steps() noexcept;
    void drop_redo_steps() noexcept;

private:
    std::vector<RecordedChange> undo_;
    std::vector<RecordedChange> redo_;
};

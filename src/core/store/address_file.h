#pragma once
// The address file's format: reading it, with the checks of everything the
// rest of the program relies on; writing it in its layout; changing it by an
// edit. Reading and writing the file itself is the caller's: it hands in the
// text it read and the sink for the new text.

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "record/address_record.h"

// An address file that cannot be used: its message names the file and the
// problem. Such a file is never written over.
class AddressFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses the address file's text; `source` names it in errors. Blanks alone,
// with or without a byte-order mark, are no records. Checks every record
// (check_record) and that no id occurs twice, and fills missing text keys
// with "" after the keys the record has.
AddressList parse_address_file(const std::string& text, const std::string& source);

// The number of records in an address file's text, counted without reading
// them (for a list of many files); nullopt when the text holds no list, or
// ends before the list does.
std::optional<std::size_t> count_address_records(std::string_view text);

// Adds the text keys that the record lacks, with "", after its other keys;
// whether it lacked any.
bool fill_text_keys(AddressRecord& record);

// The address file's layout: 4-space indentation, no newline after the final
// "]", "[]" for no records.
std::string format_address_file(const AddressList& records);

// What makes a record one the program cannot rely on.
struct RecordProblem {
    enum class Kind { not_an_object, no_id, id_not_whole, id_too_large, not_text };
    Kind kind;
    std::string_view key;  // for not_text: the text key whose value is no text
};

// Whether the record_id counts: a new address gets its id from the store.
enum class IdCheck { required, ignored };

struct RecordCheck {
    std::optional<RecordProblem> problem;
    RecordId id = 0;  // the record's id, when there is no problem and it counts
};

// The one check of a record, for records read from the file and records the
// program hands in alike. The first problem in this order: no JSON object, no
// record_id, a record_id that is no whole number or does not fit 64 bits
// signed, a text key (in the order of text_keys) whose value is no text.
// That no id occurs twice is a matter of the whole list.
RecordCheck check_record(const AddressRecord& record, IdCheck id_check = IdCheck::required);

// A change of the address file, made in one rewrite: records of the file
// dropped or replaced by their ids, records appended with new ids. It may
// carry several changes, which take effect as if made one after the other,
// except that the appended records come after every drop and replacement.
class AddressFileEdit {
public:
    AddressFileEdit() = default;
    AddressFileEdit(const AddressFileEdit&) = default;
    AddressFileEdit(AddressFileEdit&&) = default;
    AddressFileEdit& operator=(const AddressFileEdit&) = default;
    AddressFileEdit& operator=(AddressFileEdit&&) = default;
    // Frees its records without allocating: it goes after the file is
    // written, when nothing may fail any more.
    ~AddressFileEdit();

    // Drops the record with this id, if there is one.
    void drop(RecordId id);
    // Puts `record` in the place of the record with its id, if there is one,
    // unchanged and with its own key order.
    void replace(AddressRecord record);
    // Appends `record` with the next id: 0 in an empty list, else the largest
    // id that remains plus 1. The record_id goes last, in place of any the
    // record brings along.
    void append(AddressRecord record);
    // Puts `record`, with its own id, at `place` in the new list (at its end
    // where the list is shorter), after the drops and replacements and
    // before the appended records: a record taken back comes back where it
    // was. The file must hold no record with its id (as expect(id, nullopt)),
    // unless the edit expects one, which it then drops or replaces.
    void insert(std::size_t place, AddressRecord record);
    // The edit is made only where the file holds the record with `id`
    // exactly as `record`, member by member (nullopt: no record with `id`);
    // else it throws EditConflict before anything is written.
    void expect(RecordId id, std::optional<AddressRecord> record);
    // replace(), append() and insert() throw std::invalid_argument for a
    // record that the file could not hold (check_record; append() without
    // the id), so an edit never writes a file the store would refuse to read.

private:
    friend class EditPass;
    std::unordered_map<RecordId, std::optional<AddressRecord>> changes_;  // nullopt: dropped
    AddressList appended_;
    std::vector<std::pair<std::size_t, AddressRecord>> inserted_;          // by rising place
    std::unordered_map<RecordId, std::optional<AddressRecord>> expected_;  // nullopt: absent
};

// An edit that expected a record to be as it was (or absent), where the
// file holds it otherwise: nothing was written.
class EditConflict : public std::runtime_error {
public:
    explicit EditConflict(RecordId id)
        : std::runtime_error("the address file holds record " + std::to_string(id) + " otherwise than expected"),
          id_(id) {}
    RecordId id() const noexcept { return id_; }

private:
    RecordId id_;
};

// The edit applied to the whole list as read from `source`: `records`
// becomes the new list. Returns the appended records with their ids. An edit
// that finds the records otherwise than it expects them throws EditConflict
// with `records` as they were; one that runs out of memory may leave them
// hollow, so that callers apply it to a list of their own.
AddressList apply_edit(AddressList& records, const AddressFileEdit& edit, const std::string& source);

// Where each record's text ends in a text that is exactly what
// format_address_file writes for its list: each record begins six bytes
// ("[\n    " or ",\n    ") after the end of the one before it, the first
// six bytes after the start.
using RecordEnds = std::vector<std::size_t>;

// The old text: its bytes from `begin` up to `end` (fewer where it ends
// before), asked for in rising order of `begin`, each valid until the next.
// A large file is read part by part as its records are copied.
using TextBetween = std::function<std::string_view(std::size_t begin, std::size_t end)>;

struct LaidOutText {
    TextBetween text_between;
    const RecordEnds& ends;
};

// Where a new text goes, a megabyte at a time; it throws when the text
// cannot go on.
using TextSink = std::function<void(std::string_view)>;

struct RewrittenList {
    static constexpr std::size_t not_taken = static_cast<std::size_t>(-1);
    AddressList records;             // the new list, as reading the new text gives it
    AddressList added;               // the appended records with their ids
    std::optional<RecordEnds> ends;  // when the new text is exactly format_address_file(records)
    // With RecordTransfer::move: for each record of `records`, its place in
    // the old list it was moved from, or not_taken.
    std::vector<std::size_t> taken_from;

    RewrittenList() = default;
    RewrittenList(RewrittenList&&) = default;
    RewrittenList& operator=(RewrittenList&&) = default;
    RewrittenList(const RewrittenList&) = delete;
    RewrittenList& operator=(const RewrittenList&) = delete;
    // Frees its records without allocating: it may go because memory ran out.
    ~RewrittenList() {
        free_records(records);
        free_records(added);
    }
};

// Whether the new list copies the unchanged records of the old one or moves
// them out of it, which is much cheaper and leaves the old list hollow.
enum class RecordTransfer { copy, move };

// The edit applied to `records`, the list as read from `source`, and the
// new text handed to `sink` in one pass, ending with the end of the list.
// With `laid_out`, the text format_address_file writes for `records`, each
// unchanged record is copied from that text instead of written anew; the
// new text is the same. Nullopt when a record is one that only
// format_address_file can write, or refuse: the caller then drops what went
// to the sink, if anything, applies the edit to the whole list and writes it
// with that. (For a record of the edit nothing has gone to the sink then;
// an unchanged record without `laid_out` may be found out later.) When the
// rewrite fails (nullopt or an exception), `records` is as it was; after it
// succeeded, give_back() undoes a move.
std::optional<RewrittenList> rewrite_edited(AddressList& records, RecordTransfer transfer, const LaidOutText* laid_out,
                                            const AddressFileEdit& edit, const std::string& source,
                                            const TextSink& sink);

// Puts the records that a successful rewrite_edited moved out of `records`
// back in their places, for a new text that could not be put in place.
void give_back(RewrittenList& rewritten, AddressList& records) noexcept;

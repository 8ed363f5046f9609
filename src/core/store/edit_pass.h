#pragma once
// The edit applied record by record in file order, the same way for the
// whole list and for the rewrite of the file's text. Only the address file
// unit uses it.

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "store/address_file.h"
#include "store/json_layout_writer.h"

class EditPass {
public:
    EditPass(const AddressFileEdit& edit, const std::string& source) : edit_(edit), source_(source) {}

    // What the new list holds in the place of `record`, whose id is `id`: the
    // record itself, its replacement, or nothing.
    const AddressRecord* take(const AddressRecord& record, RecordId id) {
        const AddressRecord* kept = &record;
        if (!edit_.changes_.empty()) {
            const auto change = edit_.changes_.find(id);
            if (change != edit_.changes_.end()) kept = change->second ? &*change->second : nullptr;
        }
        if (kept && (!largest_ || id > *largest_)) largest_ = id;
        return kept;
    }

    // A record that the edit replaces or drops, and its place in the list.
    struct Placed {
        std::size_t place;
        const AddressRecord* kept;  // the replacement; null for a drop
    };

    // The records of `records` (each id once, as in every list read) that the
    // edit replaces or drops, in the order of their places, found where the
    // ids rise as they mostly do: the records it leaves alone need not be
    // looked at. Nullopt when one is not found so, and for an edit that
    // appends, whose ids follow the largest of all.
    std::optional<std::vector<Placed>> changes_by_rising_ids(const AddressList& records) const {
        if (!edit_.appended_.empty() || !edit_.inserted_.empty() || !edit_.expected_.empty()) return std::nullopt;
        std::vector<Placed> placed;
        placed.reserve(edit_.changes_.size());
        for (const auto& [id, change] : edit_.changes_) {
            const AddressRecord* record = find_record_by_rising_ids(records, id);
            if (!record) return std::nullopt;
            placed.push_back({static_cast<std::size_t>(record - records.data()), change ? &*change : nullptr});
        }
        std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.place < b.place; });
        return placed;
    }

    // The appended records with their ids, once every record has been taken.
    AddressList appended() {
        AddressList added = copy_records(edit_.appended_);
        for (AddressRecord& record : added) {
            const RecordId id = next_id();
            record.erase(std::string(record_key::record_id));
            record[std::string(record_key::record_id)] = id;
            largest_ = id;
        }
        return added;
    }

    std::size_t appended_count() const { return edit_.appended_.size() + edit_.inserted_.size(); }

    // The records put back at their places, by rising place.
    const std::vector<std::pair<std::size_t, AddressRecord>>& inserted() const { return edit_.inserted_; }

    // Throws EditConflict for the first record (in file order, then by id)
    // that `records` do not hold as the edit expects; before anything changes.
    void check_expected(const AddressList& records) const {
        if (edit_.expected_.empty()) return;
        std::size_t found = 0;
        for (const AddressRecord& record : records) {
            const auto expected = edit_.expected_.find(id_of(record));
            if (expected == edit_.expected_.end()) continue;
            if (!expected->second || *expected->second != record) throw EditConflict(expected->first);
            ++found;
        }
        const auto present =
            static_cast<std::size_t>(std::count_if(edit_.expected_.begin(), edit_.expected_.end(),
                                                   [](const auto& expected) { return expected.second.has_value(); }));
        if (found == present) return;
        std::unordered_set<RecordId> held;
        for (const AddressRecord& record : records) held.insert(id_of(record));
        std::optional<RecordId> missing;
        for (const auto& [id, record] : edit_.expected_) {
            if (record && !held.contains(id) && (!missing || id < *missing)) missing = id;
        }
        if (missing) throw EditConflict(*missing);
    }

    // Whether the layout writer takes every record the edit brings; else
    // only dump(4) can write, or refuse, them.
    bool written_by_layout_writer() const {
        ListWriter probe(0);
        for (const auto& [id, record] : edit_.changes_) {
            if (record && !probe.add(*record)) return false;
        }
        for (const AddressRecord& record : edit_.appended_) {
            if (!probe.add(record)) return false;
        }
        for (const auto& [place, record] : edit_.inserted_) {
            if (!probe.add(record)) return false;
        }
        return true;
    }

private:
    RecordId next_id() const {
        if (!largest_) return 0;
        if (*largest_ == std::numeric_limits<RecordId>::max())
            throw AddressFileError("Die Adressdatei " + source_ + " enthält schon die größte mögliche record_id " +
                                   std::to_string(*largest_) + "; es kann keine Adresse mehr angelegt werden.");
        return *largest_ + 1;
    }

    const AddressFileEdit& edit_;
    const std::string& source_;
    std::optional<RecordId> largest_;
};

#pragma once
// The edit applied record by record in file order, the same way for the
// whole list and for the rewrite of the file's text. Only the address file
// unit uses it.

#include <limits>
#include <optional>
#include <string>

#include "address_file.h"
#include "json_layout_writer.h"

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

    // The appended records with their ids, once every record has been taken.
    AddressList appended() {
        AddressList added = edit_.appended_;
        for (AddressRecord& record : added) {
            const RecordId id = next_id();
            record.erase(std::string(record_key::record_id));
            record[std::string(record_key::record_id)] = id;
            largest_ = id;
        }
        return added;
    }

    std::size_t appended_count() const { return edit_.appended_.size(); }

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

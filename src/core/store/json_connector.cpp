#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <utility>
#include <vector>

#include "record/record_order.h"
#include "settings/config.h"
#include "store/connector.h"
#include "system/atomic_file.h"

namespace {

// The list handed out to callers. Freed without allocating (free_records),
// so that the last one to let it go cannot fail for want of memory.
std::shared_ptr<AddressList> shared_list(AddressList records) {
    AddressList* list = nullptr;
    try {
        list = new AddressList(std::move(records));
    } catch (...) {
        free_records(records);
        throw;
    }
    return std::shared_ptr<AddressList>(list, [](AddressList* owned) {
        free_records(*owned);
        delete owned;
    });
}

}  // namespace

JSONConnector::JSONConnector(Config& config, Disk& disk, AddressFileBackups* backups)
    : Connector(config),
      disk_(disk),
      backups_(backups),
      json_path_(config.get("json", "path")),
      json_file_(join_path(json_path_, address_file_name)) {}

std::shared_ptr<const AddressList> JSONConnector::get_all_shared() {
    if (_cache_is_file()) return cache_.records;
    _take(_read_text());
    return cache_.records;
}

AddressList JSONConnector::get_all() { return *get_all_shared(); }

std::optional<AddressRecord> JSONConnector::get_by_id(RecordId record_id) {
    const std::shared_ptr<const AddressList> records = get_all_shared();
    for (const AddressRecord& record : *records) {
        if (id_of(record) == record_id) return record;
    }
    return std::nullopt;
}

void JSONConnector::delete_by_id(RecordId record_id, Lent lent) {
    AddressFileEdit edit;
    edit.drop(record_id);
    _apply_edit(edit, lent);
}

void JSONConnector::update_record(const AddressRecord& new_record) {
    AddressFileEdit edit;
    edit.replace(new_record);
    _apply_edit(edit);
}

RecordId JSONConnector::create_new(AddressRecord& record, Lent lent) {
    AddressFileEdit edit;
    edit.append(record);
    AddressList added = _apply_edit(edit, lent);
    // The record given goes; freed first, as nothing may fail now.
    free_record(record);
    record = std::move(added.front());
    return id_of(record);
}

void JSONConnector::update_records(const AddressList& new_records, Lent lent) {
    AddressFileEdit edit;
    for (const AddressRecord& record : new_records) edit.replace(record);
    _apply_edit(edit, lent);
}

AddressList JSONConnector::create_records(AddressList records, Lent lent) {
    if (records.empty()) return {};
    AddressFileEdit edit;
    for (AddressRecord& record : records) edit.append(std::move(record));
    return _apply_edit(edit, lent);
}

AddressList JSONConnector::get_all_sorted_by(const std::string& field, bool reverse) {
    AddressList records = get_all();
    sort_records_by(records, field, reverse);
    return records;
}

void JSONConnector::_take(const std::optional<std::string>& text) {
    if (!text) {
        if (!cache_.records || cache_.file_exists) cache_ = {false, {}, shared_list({}), {}};
        return;
    }
    const Fingerprint print = fingerprint_of(*text);
    if (cache_.records && cache_.file_exists && cache_.print == print) return;
    // Freed first, so that two lists are held at once only when the caller
    // still holds the old one. A damaged file throws here and leaves no cache.
    cache_ = {};
    cache_ = {true, print, shared_list(parse_address_file(*text, json_file_)), {}};
}

AddressList JSONConnector::_apply_edit(const AddressFileEdit& edit, Lent lent) {
    // Mostly the file is still the one this store wrote last, laid out as
    // it writes. Its unchanged records are then copied as the file is read,
    // a part at a time, so that a large file is never held in memory beside
    // its list; its hash, taken on the way, tells at the end whether it was
    // that file. A file read or changed since is read anew first.
    if (cache_.records && cache_.file_exists && cache_.ends) {
        if (std::optional<AddressList> added = _rewrite(edit, lent, true)) return std::move(*added);
    }
    // Else mostly the file is still the one read or written last, which its
    // hash tells without holding the file's text.
    if (cache_.file_exists && _cache_is_file()) {
        recreate_from_.reset();
        return std::move(_rewrite(edit, lent, false).value());  // never nullopt without the copy
    }
    std::optional<std::string> text = _read_text();
    if (!text && recreate_from_ && _held_addresses()) {
        // The list the caller showed, with the change made, goes into a new
        // file; should that fail, the store still knows the file held addresses.
        Cache before = cache_;
        // Held only weakly meanwhile, so that a lent list's records can move.
        std::weak_ptr<AddressList> cached;
        if (before.records == recreate_from_) {
            cached = before.records;
            before.records.reset();
        }
        try {
            _check_gone(text);
            return std::move(_rewrite(edit, lent, false).value());
        } catch (...) {
            if (!before.records) before.records = cached.lock();
            cache_ = std::move(before);
            throw;
        }
    }
    recreate_from_.reset();
    _check_gone(text);
    _take(text);
    // Parsed or known already: not kept while the new text is made.
    text.reset();
    return std::move(_rewrite(edit, lent, false).value());  // never nullopt without the copy
}

void JSONConnector::_check_gone(const std::optional<std::string>& text) {
    std::shared_ptr<const AddressList> recreate = std::move(recreate_from_);
    recreate_from_.reset();
    if (text || !_held_addresses()) return;
    if (!recreate) throw AddressFileGone(json_file_);
    _make_data_directory();
    // A list the store handed out: a change lent it can take its records.
    cache_ = {false, {}, std::const_pointer_cast<AddressList>(recreate), {}};
}

bool JSONConnector::file_gone() { return _held_addresses() && _file_missing(); }

bool JSONConnector::_file_missing() {
    struct stat st {};
    return disk_.stat(json_file_, st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

void JSONConnector::_make_data_directory() {
    std::string directory = json_path_;
    while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
    struct stat st {};
    if (directory.empty() || disk_.stat(directory, st) == 0 || errno != ENOENT) return;
    const std::string parent = directory_of(directory);
    // Only the folder itself: a missing parent is the usual missing folder.
    if (disk_.stat(parent, st) != 0 || !S_ISDIR(st.st_mode)) return;
    if (disk_.mkdir(directory, 0777) != 0 && errno != EEXIST)
        throw FileError::directory_not_created(directory, errno, "Could not create directory " + directory);
}

std::optional<AddressList> JSONConnector::_rewrite(const AddressFileEdit& edit, Lent lent, bool copy_from_file) {
    const std::shared_ptr<AddressList> records = cache_.records;
    // The records move into the new list when no one but the store (and
    // this function) holds the old one: a lent list is let go of meanwhile.
    const bool was_lent = lent && *lent == records;
    if (was_lent) lent->reset();
    const bool held_by_store_alone = records.use_count() == 2;  // the cache and `records`
    const RecordTransfer transfer = held_by_store_alone ? RecordTransfer::move : RecordTransfer::copy;
    // Whatever fails, a lent list comes back as it was.
    struct Return {
        Lent lent;
        const std::shared_ptr<AddressList>& records;
        bool due;
        ~Return() {
            if (due) *lent = records;
        }
    } give_lent_back{lent, records, was_lent};

    FingerprintBuilder old_print;
    std::unique_ptr<FileReadInOrder> old_file;
    std::optional<LaidOutText> laid_out;
    if (copy_from_file) {
        old_file = _open_in_order([&](std::string_view bytes) { old_print.add(bytes); });
        if (!old_file) return std::nullopt;  // gone
        laid_out.emplace(LaidOutText{[&](std::size_t begin, std::size_t end) { return old_file->between(begin, end); },
                                     *cache_.ends});
    }
    // Whether the file read was the one the cache was written as.
    const auto read_as_cached = [&] {
        if (!old_file) return true;
        old_file->read_to_end();
        return old_print.finish() == cache_.print;
    };

    std::unique_ptr<AtomicFileWriter> file;
    FingerprintBuilder print;
    std::optional<RewrittenList> rewritten;
    try {
        rewritten = rewrite_edited(*records, transfer, laid_out ? &*laid_out : nullptr, edit, json_file_,
                                   [&](std::string_view chunk) {
                                       if (!file) file = _open_writer();
                                       file->write(chunk);
                                       print.add(chunk);
                                   });
    } catch (...) {
        // An edit refused, or a write that failed, counts for the file the
        // cache was written as; for another one the edit starts anew. Should
        // the rest of the file fail to read, the first error is the one told.
        file.reset();
        bool as_cached = true;
        try {
            as_cached = read_as_cached();
        } catch (const FileError&) {
        }
        if (!as_cached) return std::nullopt;
        throw;
    }
    if (!rewritten) {
        // A record that only the library can write, or refuse.
        file.reset();
        if (!read_as_cached()) return std::nullopt;
        AddressList changed = *records;
        AddressList added = apply_edit(changed, edit, json_file_);
        _write_to_file(changed);
        cache_ = {};
        return added;
    }
    std::shared_ptr<AddressList> next;
    try {
        if (!read_as_cached()) {
            give_back(*rewritten, *records);
            return std::nullopt;  // what went to `file` goes with it
        }
        old_file.reset();        // closed before the new file takes its name
        next = shared_list({});  // made before the file is in place: nothing may fail after that
        file->commit();
    } catch (...) {
        give_back(*rewritten, *records);
        throw;
    }
    *next = std::move(rewritten->records);
    cache_ = {true, print.finish(), std::move(next), std::move(rewritten->ends)};
    // A list whose records moved is hollow: it is not handed back.
    if (transfer == RecordTransfer::copy) return std::move(rewritten->added);
    give_lent_back.due = false;
    return std::move(rewritten->added);
}

void JSONConnector::_write_to_file(const AddressList& data) {
    const std::string text = format_address_file(data);
    const std::unique_ptr<AtomicFileWriter> file = _open_writer();
    file->write(text);
    file->commit();
}

std::optional<std::string> JSONConnector::_read_text() { return read_file_if_exists(json_file_, disk_); }

bool JSONConnector::_cache_is_file() {
    if (!cache_.records) return false;
    // Taken through a small buffer, without memory of the file's size.
    FingerprintBuilder print;
    const bool exists = read_pieces_if_exists(
        json_file_, [&](std::string_view bytes) { print.add(bytes); }, disk_);
    return exists == cache_.file_exists && (!exists || print.finish() == cache_.print);
}

std::unique_ptr<FileReadInOrder> JSONConnector::_open_in_order(FileReadInOrder::Seen seen) {
    return open_in_order_if_exists(json_file_, std::move(seen), disk_);
}

std::shared_ptr<const AddressList> JSONConnector::restore(const std::string& text, const std::string& source) {
    if (!backups_) throw std::logic_error("a restore needs the backups of the file it replaces");
    AddressList records = parse_address_file(text, source);
    std::shared_ptr<AddressList> list = shared_list(std::move(records));  // before the file is in place
    // A file gone is no empty list here either: only the caller's yes
    // writes the backup in its place.
    Cache before = cache_;
    if (_file_missing()) {
        _check_gone(std::nullopt);
    } else {
        recreate_from_.reset();
    }
    std::shared_ptr<const AddressList> replaced = cache_.records;
    if (cache_.file_exists) {
        try {
            _take(_read_text());
            replaced = cache_.records;
        } catch (const AddressFileError&) {
            // A damaged file is replaced all the same.
            cache_ = before;
        }
    }
    try {
        const std::unique_ptr<AtomicFileWriter> file = _open_writer(AddressFileBackups::When::always);
        file->write(text);
        file->commit();
    } catch (...) {
        cache_ = std::move(before);
        throw;
    }
    cache_ = {true, fingerprint_of(text), std::move(list), {}};
    return replaced;
}

std::unique_ptr<AtomicFileWriter> JSONConnector::_open_writer(AddressFileBackups::When backup) {
    // A new address file is the user's alone: it holds other people's addresses.
    auto file = std::make_unique<AtomicFileWriter>(json_file_, 0600, disk_);
    if (backups_) file->keep_replaced_file(backups_->keeper(json_file_, backup));
    return file;
}

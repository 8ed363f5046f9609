#pragma once
// The record store: the address file and every operation on it. Every
// operation reads the file's bytes afresh, so a change by another program is
// seen at the next one; the list read last is kept with the size and a
// 128-bit hash of its text, and while the bytes are the same nothing is
// parsed again. Every change rewrites the whole file in one pass and keeps
// the new list, built from the old one, with the hash of what it wrote;
// unchanged records are copied from the old text when that text is laid out
// as the store writes it, and moved out of the old list when no one else
// holds that list any more. The file's format is address_file's.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "record/address_record.h"
#include "settings/file_names.h"
#include "store/address_backups.h"
#include "store/address_file.h"
#include "store/file_fingerprint.h"
#include "system/disk.h"

class AtomicFileWriter;
class Config;

// A change found the address file that the store read or wrote last, which
// held addresses, no longer there: it wrote nothing. A file that vanishes is
// no empty list; whether the addresses go back into it is the user's choice
// (Connector::recreate_gone_file).
class AddressFileGone : public std::runtime_error {
public:
    explicit AddressFileGone(const std::string& file)
        : std::runtime_error("Die Adressdatei " + file + " ist nicht mehr da."), file_(file) {}
    const std::string& file() const noexcept { return file_; }

private:
    std::string file_;
};

class Connector {
public:
    explicit Connector(Config& config) : config(config) {}
    virtual ~Connector() = default;

    virtual AddressList get_all() = 0;
    // The list as on disk now, the same object while the file's bytes stay
    // the same; nothing is copied.
    virtual std::shared_ptr<const AddressList> get_all_shared() = 0;
    // The list read or written last, without reading the file: right after a
    // change, the list that change made. None before the first read and
    // after a change that the store wrote without keeping its list.
    virtual std::shared_ptr<const AddressList> last_list() const noexcept = 0;
    virtual std::optional<AddressRecord> get_by_id(RecordId record_id) = 0;

    void delete_by_id(RecordId record_id) { delete_by_id(record_id, nullptr); }
    virtual void update_record(const AddressRecord& new_record) = 0;
    RecordId create_new(AddressRecord& record) { return create_new(record, nullptr); }
    // Several changes in one rewrite of the file, all or nothing: each
    // record as update_record would take it, one after the other.
    void update_records(const AddressList& new_records) { update_records(new_records, nullptr); }
    // The records appended as create_new would append them one after the
    // other; returns them as stored, with their ids. No records: nothing is
    // written.
    AddressList create_records(AddressList records) { return create_records(std::move(records), nullptr); }
    virtual AddressList get_all_sorted_by(const std::string& field, bool reverse = false) = 0;

protected:
    // The main window's model lends its list to a change, through the
    // store's facade alone (Model): when `*lent` (a list from
    // get_all_shared() or last_list()) is the list the change starts from
    // and no one else holds it, its records move into the new list instead
    // of being copied, and `*lent` is empty afterwards. Otherwise (also when
    // the store writes the whole list anew), and whenever the change fails,
    // `*lent` holds the very list it held before, unchanged.
    using Lent = std::shared_ptr<const AddressList>*;
    friend class Model;

    virtual void delete_by_id(RecordId record_id, Lent lent) = 0;
    virtual RecordId create_new(AddressRecord& record, Lent lent) = 0;
    virtual void update_records(const AddressList& new_records, Lent lent) = 0;
    virtual AddressList create_records(AddressList records, Lent lent) = 0;
    // The next change, should it find the file gone that it read or wrote
    // last with addresses, writes `records` (a list the store handed out)
    // with the change made into a new file, in place of AddressFileGone; a
    // missing data directory is made when its parent is there. Any later
    // change refuses again.
    virtual void recreate_gone_file(std::shared_ptr<const AddressList> records) = 0;
    // Whether the file read or written last held addresses and is gone now,
    // without reading it (a read would take it for an empty list).
    virtual bool file_gone() = 0;
    // Any edit, in one rewrite (EditConflict when the file does not hold
    // the records as the edit expects them).
    virtual void apply_file_edit(const AddressFileEdit& edit, Lent lent) = 0;

    Config& config;
};

class JSONConnector : public Connector {
public:
    // Reads the data directory from the settings now; later changes of the
    // setting do not reach this store. The address file is read and written
    // on `disk`; before a change replaces it, `backups` (none: no backups)
    // keeps its old content when a backup is due.
    explicit JSONConnector(Config& config, Disk& disk = real_disk(),
                           AddressFileBackups* backups = &automatic_backups());

    AddressList get_all() override;
    std::shared_ptr<const AddressList> get_all_shared() override;
    std::shared_ptr<const AddressList> last_list() const noexcept override { return cache_.records; }
    std::optional<AddressRecord> get_by_id(RecordId record_id) override;
    using Connector::delete_by_id;
    void update_record(const AddressRecord& new_record) override;
    using Connector::create_new;
    using Connector::create_records;
    using Connector::update_records;
    AddressList get_all_sorted_by(const std::string& field, bool reverse = false) override;

    // Replaces the whole file with `text`, an address file's text read from
    // `source` (a backup), in one rewrite. The file replaced is backed up
    // first, whenever the last backup was made; without that backup nothing
    // is written. Text that is no usable address file throws
    // AddressFileError, naming `source`, and nothing is written.
    // Returns the list the file held before, where it could be read (else
    // the list read or written last, or none).
    std::shared_ptr<const AddressList> restore(const std::string& text, const std::string& source);
    AddressFileBackups* backups() const { return backups_; }

    const std::string& json_file() const { return json_file_; }
    const std::string& json_path() const { return json_path_; }  // the data directory as read

protected:
    void delete_by_id(RecordId record_id, Lent lent) override;
    RecordId create_new(AddressRecord& record, Lent lent) override;
    void update_records(const AddressList& new_records, Lent lent) override;
    AddressList create_records(AddressList records, Lent lent) override;
    void recreate_gone_file(std::shared_ptr<const AddressList> records) override {
        recreate_from_ = std::move(records);
    }
    void apply_file_edit(const AddressFileEdit& edit, Lent lent) override { _apply_edit(edit, lent); }
    bool file_gone() override;

private:
    // Whether the file read or written last held addresses and is gone now
    // (`text`: what is there now); throws AddressFileGone unless the caller
    // gave the list to recreate it from, which the cache then is, the file
    // counted as never there.
    void _check_gone(const std::optional<std::string>& text);
    void _make_data_directory();
    // Every change: the edit applied to the file as it is now, in one pass
    // over its text when it can be, else to the whole list. Returns the
    // appended records with their ids.
    AddressList _apply_edit(const AddressFileEdit& edit, Lent lent = nullptr);
    // The edit applied to the cached list and written. With `copy_from_file`,
    // the unchanged records are copied from the file as it is read, which is
    // then taken to be the file the cache was written as: nullopt, with
    // nothing written and the cache as it was, when it was not.
    std::optional<AddressList> _rewrite(const AddressFileEdit& edit, Lent lent, bool copy_from_file);
    void _write_to_file(const AddressList& data);
    // Makes the cache the list of `text`, the file's content (nullopt: no
    // file), parsing it only when its bytes are not those of the cache.
    void _take(const std::optional<std::string>& text);

    // Whether the file read or written last held addresses.
    bool _held_addresses() const { return cache_.file_exists && cache_.records && !cache_.records->empty(); }

    // The only five places that touch the file.
    std::optional<std::string> _read_text();
    // Whether the file is (still, or again) the one the cache holds: there
    // or not as it was, with the same bytes; false without a cache.
    bool _cache_is_file();
    // Whether nothing stands at the file's path (nor its directory).
    bool _file_missing();
    std::unique_ptr<FileReadInOrder> _open_in_order(FileReadInOrder::Seen seen);
    std::unique_ptr<AtomicFileWriter> _open_writer(AddressFileBackups::When backup = AddressFileBackups::When::due);

    Disk& disk_;
    AddressFileBackups* backups_;
    std::string json_path_;
    std::string json_file_;

    // The file as the store read or wrote it last.
    struct Cache {
        bool file_exists = false;
        Fingerprint print;
        std::shared_ptr<AddressList> records;  // none before the first read
        std::optional<RecordEnds> ends;        // when the text is laid out as the store writes it
    };
    Cache cache_;
    std::shared_ptr<const AddressList> recreate_from_;  // for the next change alone
};

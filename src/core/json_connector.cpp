/*
 * Keeps the addresses in one JSON file, which is read anew for each call; no records are held in
 * between. Reads parse the whole file. Changes are first described as an AddressFileEdit and then
 * all go through _apply_edit, which reads, changes and writes the file.
 */
#include <algorithm>
#include <utility>
#include <vector>

#include "atomic_file.h"
#include "config.h"
#include "connector.h"
#include "record_order.h"

// json_file_ is built from json_path_, so the class must declare json_path_ first: members are
// initialised in the order of their declaration.
JSONConnector::JSONConnector(Config& config, Disk& disk)
    : Connector(config),
      disk_(disk),
      json_path_(config.get("json", "path")),
      json_file_(join_path(json_path_, address_file_name)) {}

AddressList JSONConnector::get_all() {
    const std::optional<std::string> text = _read_text();
    // A missing file is an empty address book, not an error.
    if (!text) return {};
    return parse_address_file(*text, json_file_);
}

std::optional<AddressRecord> JSONConnector::get_by_id(RecordId record_id) {
    AddressList records = get_all();
    for (AddressRecord& record : records) {
        if (id_of(record) == record_id) return std::move(record);
    }
    return std::nullopt;
}

void JSONConnector::delete_by_id(RecordId record_id) {
    AddressFileEdit edit;
    edit.drop(record_id);
    _apply_edit(edit);
}

void JSONConnector::update_record(const AddressRecord& new_record) {
    AddressFileEdit edit;
    edit.replace(new_record);
    _apply_edit(edit);
}

RecordId JSONConnector::create_new(AddressRecord& record) {
    AddressFileEdit edit;
    edit.append(record);
    // The edit appends one record, so front() is that record as it was added, and the caller's
    // copy gets its id from there.
    record = std::move(_apply_edit(edit).front());
    return id_of(record);
}

void JSONConnector::update_records(const AddressList& new_records) {
    AddressFileEdit edit;
    // One edit for all records means the file is read and written once, not once per record.
    for (const AddressRecord& record : new_records) edit.replace(record);
    _apply_edit(edit);
}

AddressList JSONConnector::create_records(AddressList records) {
    // Returns before the file is touched.
    if (records.empty()) return {};
    AddressFileEdit edit;
    for (AddressRecord& record : records) edit.append(std::move(record));
    return _apply_edit(edit);
}

AddressList JSONConnector::get_all_sorted_by(const std::string& field, bool reverse) {
    AddressList records = get_all();
    sort_records_by(records, field, reverse);
    return records;
}

// Tries the edit on the text in one pass first. Where that yields nothing, or there is no file
// yet, the list is parsed, changed and written whole. Returns the records added.
AddressList JSONConnector::_apply_edit(const AddressFileEdit& edit) {
    const std::optional<std::string> text = _read_text();
    if (text) {
        std::optional<AddressList> added =
            apply_edit_in_one_pass(*text, edit, json_file_, [this] { return _open_writer(); });
        if (added) return std::move(*added);
    }
    AddressList records = text ? parse_address_file(*text, json_file_) : AddressList();
    AddressList added = apply_edit(records, edit, json_file_);
    _write_to_file(records);
    return added;
}

void JSONConnector::_write_to_file(const AddressList& data) {
    // The text is complete before the writer is opened, so a failure here leaves the file alone.
    const std::string text = format_address_file(data);
    const std::unique_ptr<AtomicFileWriter> file = _open_writer();
    file->write(text);
    file->commit();
}

std::optional<std::string> JSONConnector::_read_text() { return read_file_if_exists(json_file_, disk_); }

std::unique_ptr<AtomicFileWriter> JSONConnector::_open_writer() {
    // A new address file is the user's alone: it holds other people's addresses.
    return std::make_unique<AtomicFileWriter>(json_file_, 0600, disk_);
}

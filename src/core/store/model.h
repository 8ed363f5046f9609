#pragma once
// The facade through which the main window uses a store. Its model
// (model/address_book.h) also lends the store the list it shows, so that a
// change moves the records into the new list instead of copying them all.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "store/connector.h"

class Model {
public:
    explicit Model(Connector& connector) : connector(connector) {}

    AddressList get_all() { return connector.get_all(); }
    AddressList get_all_sorted_by(const std::string& field, bool reverse = false) {
        return connector.get_all_sorted_by(field, reverse);
    }
    std::optional<AddressRecord> get_by_id(RecordId record_id) { return connector.get_by_id(record_id); }
    void delete_by_id(RecordId record_id) { connector.delete_by_id(record_id); }
    void update_record(const AddressRecord& new_record) { connector.update_record(new_record); }
    // The new id is not handed on.
    void create_new(AddressRecord& record) { connector.create_new(record); }

    // The list as on disk now, and the list read or written last
    // (Connector::get_all_shared, Connector::last_list).
    std::shared_ptr<const AddressList> get_all_shared() { return connector.get_all_shared(); }
    std::shared_ptr<const AddressList> last_list() const noexcept { return connector.last_list(); }

    // The changes with the caller's list lent to them (Connector::Lent).
    using Lent = Connector::Lent;
    void delete_by_id(RecordId record_id, Lent lent) { connector.delete_by_id(record_id, lent); }
    // Returns the new id, which the record holds too.
    RecordId create_new(AddressRecord& record, Lent lent) { return connector.create_new(record, lent); }
    void update_records(const AddressList& new_records, Lent lent) { connector.update_records(new_records, lent); }
    AddressList create_records(AddressList records, Lent lent) {
        return connector.create_records(std::move(records), lent);
    }
    // The next change writes `records` with the change made, should it find
    // the file gone (Connector::recreate_gone_file).
    void apply_edit(const AddressFileEdit& edit, Lent lent) { connector.apply_file_edit(edit, lent); }
    bool file_gone() { return connector.file_gone(); }
    void recreate_gone_file(std::shared_ptr<const AddressList> records) {
        connector.recreate_gone_file(std::move(records));
    }

private:
    Connector& connector;
};

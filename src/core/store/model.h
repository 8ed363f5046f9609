#pragma once
// The facade through which the main window uses a store.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "store/connector.h"

class Model {
public:
    explicit Model(Connector& connector) : connector(connector) {}

    AddressList get_all() { return connector.get_all(); }
    std::shared_ptr<const AddressList> get_all_shared() { return connector.get_all_shared(); }
    std::shared_ptr<const AddressList> last_list() const noexcept { return connector.last_list(); }
    AddressList get_all_sorted_by(const std::string& field, bool reverse = false) {
        return connector.get_all_sorted_by(field, reverse);
    }
    std::optional<AddressRecord> get_by_id(RecordId record_id) { return connector.get_by_id(record_id); }
    void delete_by_id(RecordId record_id, Connector::Lent lent = nullptr) { connector.delete_by_id(record_id, lent); }
    void update_record(const AddressRecord& new_record) { connector.update_record(new_record); }
    void update_records(const AddressList& new_records, Connector::Lent lent = nullptr) {
        connector.update_records(new_records, lent);
    }
    AddressList create_records(AddressList records) { return connector.create_records(std::move(records)); }
    // The new id is not handed on.
    void create_new(AddressRecord& record, Connector::Lent lent = nullptr) { connector.create_new(record, lent); }

private:
    Connector& connector;
};

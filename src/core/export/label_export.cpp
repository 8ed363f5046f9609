#include "export/label_export.h"

#include "record/record_order.h"
#include "settings/config.h"
#include "system/atomic_file.h"
#include "system/utf8.h"

namespace {

std::string invalid_count_message(const AddressRecord& record) {
    return "Ungültige Anzahl \"" + shortened_utf8(text_of(record, record_key::anzahl), message_field_length) +
           "\" bei Adresse \"" + address_in_message(record) + "\"";
}

// Large enough for few writes, small enough that a huge count never holds the
// whole file in memory.
constexpr std::size_t flush_threshold = std::size_t{64} * 1024;

}  // namespace

std::string address_in_message(const AddressRecord& record) {
    // A field may be any length (an import can make one of megabytes); a
    // message shows the start of it.
    const std::string firma = shortened_utf8(text_of(record, record_key::firma), message_field_length);
    const std::string name = shortened_utf8(text_of(record, record_key::name), message_field_length);
    if (!firma.empty() && !name.empty()) return firma + ", " + name;
    return firma.empty() ? name : firma;
}

InvalidCountError::InvalidCountError(const AddressRecord& record)
    : std::runtime_error(invalid_count_message(record)), record_(record) {}

SenderLines read_sender_lines(Config& config) {
    SenderLines sender;
    for (std::size_t i = 0; i < sender.lines.size(); ++i) {
        sender.lines[i] = config.get("absender", std::to_string(i));
    }
    return sender;
}

void write_sender_address_to_csv(const AddressRecord& /*address*/, CsvWriter& csv_writer, const SenderLines& sender) {
    const auto& l = sender.lines;
    csv_writer.write_row({l[0], l[1], l[2], l[3]});
}

void write_receiver_address_to_csv(const AddressRecord& address, CsvWriter& csv_writer) {
    const std::string& firma = text_of(address, record_key::firma);
    const std::string& name = text_of(address, record_key::name);
    const std::string& strasse = text_of(address, record_key::strasse);
    const std::string& plzort = text_of(address, record_key::plzort);
    if (firma.empty()) {
        csv_writer.write_row({name, strasse, plzort});
    } else {
        csv_writer.write_row({firma, name, strasse, plzort});
    }
}

CountSum count_labels(const AddressList& addresses) { return count_labels(list_order(addresses)); }

CountSum count_labels(std::span<const AddressRecord* const> addresses) {
    CountSum labels = 0;
    for (const AddressRecord* const pointer : addresses) {
        const AddressRecord& record = *pointer;
        if (!is_active(record)) continue;
        const std::optional<std::int64_t> count = labels_of_count(text_of(record, record_key::anzahl));
        if (!count) throw InvalidCountError(record);
        if (*count > 0) labels += *count;
    }
    return labels;
}

std::optional<std::string> many_labels_question(CountSum labels) {
    if (labels <= labels_without_asking) return std::nullopt;
    return "Es werden " + decimal_text(labels) + " Etiketten exportiert. Fortfahren?";
}

void export_labels(const AddressList& addresses, Config& config, const std::string& csv_file, Disk& disk) {
    export_labels(list_order(addresses), config, csv_file, disk);
}

void export_labels(std::span<const AddressRecord* const> addresses, Config& config, const std::string& csv_file,
                   Disk& disk) {
    // Every count is checked before the file is touched, so a bad one never
    // leaves half an export behind.
    export_labels(addresses, count_labels(addresses), config, csv_file, disk);
}

void export_labels(std::span<const AddressRecord* const> addresses, CountSum /*labels*/, Config& config,
                   const std::string& csv_file, Disk& disk) {
    const SenderLines sender = read_sender_lines(config);

    // Private, as the address file: it holds the same addresses.
    AtomicFileWriter file(csv_file, 0600, disk);
    std::string buffer;
    std::string label;  // an address's sender and recipient rows, the same for each of its labels
    for (const AddressRecord* const pointer : addresses) {
        const AddressRecord& record = *pointer;
        if (!is_active(record)) continue;
        const std::optional<std::int64_t> count = labels_of_count(text_of(record, record_key::anzahl));
        if (!count) throw InvalidCountError(record);  // the temporary file goes, the label file stays
        if (*count <= 0) continue;
        label.clear();
        CsvWriter csv_writer(label);
        write_sender_address_to_csv(record, csv_writer, sender);
        write_receiver_address_to_csv(record, csv_writer);
        for (std::int64_t i = 0; i < *count; ++i) {
            buffer += label;
            if (buffer.size() > flush_threshold) {
                file.write(buffer);
                buffer.clear();
            }
        }
    }
    file.write(buffer);
    file.commit();
}

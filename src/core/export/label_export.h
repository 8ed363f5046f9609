#pragma once
// The label file: for every active address, "Anzahl" times a sender row (the
// four sender lines of the settings) followed by a recipient row.

#include <array>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "export/csv.h"
#include "record/address_record.h"
#include "record/count.h"
#include "settings/file_names.h"
#include "system/disk.h"

class Config;

// How a message names an address: company and name, whichever are set, each
// shortened to message_field_length characters.
inline constexpr std::size_t message_field_length = 200;
std::string address_in_message(const AddressRecord& record);

// An active address whose count is no whole number. Nothing has been written.
class InvalidCountError : public std::runtime_error {
public:
    InvalidCountError(const AddressRecord& record);
    const AddressRecord& record() const { return record_; }

private:
    AddressRecord record_;
};

// The four sender lines, settings "0" to "3" of section "absender", each ""
// when missing. An export reads them once, after re-reading the settings
// file, so every label of one export carries the same sender.
struct SenderLines {
    std::array<std::string, 4> lines;
};
SenderLines read_sender_lines(Config& config);

// Writes one sender row; the address is not used, the row is the same for all.
void write_sender_address_to_csv(const AddressRecord& address, CsvWriter& csv_writer, const SenderLines& sender);

// Writes the recipient row: company (only when not ""), name, street, town.
void write_receiver_address_to_csv(const AddressRecord& address, CsvWriter& csv_writer);

// The number of labels the addresses make: the sum of the positive counts of
// the active ones. Throws InvalidCountError for the first active address
// whose count is no whole number.
CountSum count_labels(const AddressList& addresses);
CountSum count_labels(std::span<const AddressRecord* const> addresses);

// Writing more labels than this takes long enough that the user is asked
// first: many_labels_question under the title many_labels_title.
inline constexpr CountSum labels_without_asking = 1'000'000;
inline constexpr const char* many_labels_title = "Sehr viele Etiketten";
// The question to ask before `labels` labels are written, or nullopt when
// they are few enough to write without asking.
std::optional<std::string> many_labels_question(CountSum labels);

// Checks every active address's count first (InvalidCountError, nothing
// written), reads the sender lines, then writes the label file as a whole
// through a temporary file, so it is either the complete new export or
// unchanged. File errors throw FileError. The label file is written on `disk`.
void export_labels(const AddressList& addresses, Config& config, const std::string& csv_file, Disk& disk = real_disk());
// The same for addresses in an order of their own.
void export_labels(std::span<const AddressRecord* const> addresses, Config& config, const std::string& csv_file,
                   Disk& disk = real_disk());
// The same for addresses whose counts the caller has checked, `labels` being
// what count_labels gave for them: they are not checked first. Should a count
// be no whole number all the same, InvalidCountError comes when the export
// reaches it, and the label file stays unchanged.
void export_labels(std::span<const AddressRecord* const> addresses, CountSum labels, Config& config,
                   const std::string& csv_file, Disk& disk = real_disk());

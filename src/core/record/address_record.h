#pragma once
// One address as it lives in the address file: an ordered map from text keys
// to values. The JSON object itself is the record, so members that the program
// does not know survive every load and rewrite unchanged and in their order.

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

using AddressRecord = nlohmann::ordered_json;  // always a JSON object
using AddressList = std::vector<AddressRecord>;
using RecordId = std::int64_t;

namespace record_key {
inline constexpr std::string_view record_id = "record_id";
inline constexpr std::string_view aktiv = "aktiv";
inline constexpr std::string_view firma = "firma";
inline constexpr std::string_view name = "name";
inline constexpr std::string_view strasse = "strasse";
inline constexpr std::string_view plzort = "plzort";
inline constexpr std::string_view email = "email";
inline constexpr std::string_view anzahl = "anzahl";
}  // namespace record_key

// The seven text keys, in the order of the table's columns and of the file.
inline constexpr std::array<std::string_view, 7> text_keys = {
    record_key::aktiv,  record_key::firma, record_key::name,  record_key::strasse,
    record_key::plzort, record_key::email, record_key::anzahl};

// The headings of the table's columns and the labels of the edit dialog, in
// the order of text_keys. A new address holds the ones of firma to email as
// its placeholder texts.
inline constexpr std::array<std::string_view, 7> field_labels = {"Aktiv",   "Firma",  "Name",  "Strasse",
                                                                 "Plz/Ort", "E-Mail", "Anzahl"};

// The place of `key` among text_keys, or -1 for any other key.
int text_key_index(std::string_view key);

// The text under `key`; "" when the record lacks it. The store guarantees that
// the seven text keys hold strings, so this never sees another type there.
const std::string& text_of(const AddressRecord& record, std::string_view key);

// The record's id. The store guarantees every loaded record has one.
RecordId id_of(const AddressRecord& record);

// "x" and nothing else marks an active address.
bool is_active(const AddressRecord& record);

// The record with the id `id`, looked for as if the ids rose from the
// list's start to its end, as they mostly do (a new record takes the highest
// id plus one): a few records are looked at. Null when none has it, and in
// a list whose ids do not rise it may miss the record.
const AddressRecord* find_record_by_rising_ids(const AddressList& records, RecordId id);
// The record with the id `id`, in a list of ids in any order; null when none
// has it. Where the ids rise a few records are looked at, else every one.
const AddressRecord* find_record(const AddressList& records, RecordId id);
// The records with the ids `ids` (rising, each once), in no particular order;
// ids that no record has are left out. Where the ids rise a few records are
// looked at for each, else every record once.
std::vector<const AddressRecord*> find_records(const AddressList& records, const std::vector<RecordId>& ids);

// Frees the records without allocating. Destroying a JSON object or array
// allocates a stack for its members, and a destructor whose allocation fails
// ends the program; emptied from the leaves up, the values free without one.
// The recursion is as deep as the values are nested, which the store limits.
void free_records(AddressList& records) noexcept;
// The same for one record, which is an empty object afterwards.
void free_record(AddressRecord& record) noexcept;
// A copy of the records. A copy that fails for want of memory frees what it
// copied without allocating, where the copy of a list would free its
// records in a way that allocates, and end the program when that fails too.
AddressList copy_records(const AddressList& records);

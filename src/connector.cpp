/*
 * Keeps the address list in one JSON file and holds no records between calls: each operation reads
 * and parses the whole file anew. Changes load the list, alter it in memory and write all of it
 * back, so a file that fails parsing throws before anything is written. Parsing runs in a fixed
 * order, from byte-order mark through blank text, UTF-8, JSON syntax, list shape and record checks
 * to filling in missing text keys. Records handed in by callers pass a similar check before the
 * file is read.
 */
#include "connector.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <unordered_map>

#include "atomic_file.h"
#include "config.h"

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

std::string damaged(const std::string& source, const std::string& problem) {
    return "Die Adressdatei " + source + " ist beschädigt: " + problem + ".";
}

// Offset of the first byte that is not part of well-formed UTF-8 (no overlong
// forms, no surrogates, nothing above U+10FFFF), or npos.
std::size_t invalid_utf8_offset(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
        unsigned char c = byte(i);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
        // C0 and C1 could only begin overlong forms and F5 to FF lie above U+10FFFF, so they fall
        // through to the final else, as does a continuation byte with no lead before it.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            // The narrowed second byte does the range work: E0 80 80 would be an overlong form, ED
            // A0 80 the surrogate U+D800, and F4 90 80 80 U+110000.
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            return i;
        }
        // The bounds test must come first, since a sequence may be cut off by the end of the text.
        // The offset returned is that of the lead byte, even when a later byte is the bad one.
        if (i + 1 >= text.size() || byte(i + 1) < low || byte(i + 1) > high) return i;
        for (std::size_t k = 2; k < length; ++k) {
            if (i + k >= text.size() || (byte(i + k) & 0xC0) != 0x80) return i;
        }
        i += length;
    }
    return std::string_view::npos;
}

// "Zeile L, Spalte C" of a byte offset, the column counted in characters.
std::string position_of(std::string_view text, std::size_t offset) {
    // A parse error may lie just past the last byte; clamping keeps the loops below inside the
    // text.
    offset = std::min(offset, text.size());
    std::size_t line = 1, line_start = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    std::size_t column = 1;
    for (std::size_t i = line_start; i < offset; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
    }
    return "Zeile " + std::to_string(line) + ", Spalte " + std::to_string(column);
}

// The first record that breaks what the rest of the program relies on:
// objects, integer ids that fit an int64 and occur once, text in the text keys.
std::optional<std::string> find_problem(const AddressList& records) {
    std::unordered_map<RecordId, std::size_t> seen;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const AddressRecord& record = records[i];
        std::string entry = "Eintrag " + std::to_string(i + 1);
        if (!record.is_object()) return entry + " ist kein JSON-Objekt";
        auto id = record.find(record_key::record_id);
        if (id == record.end()) return entry + " hat keine record_id";
        // is_number_integer is also true for unsigned values, so this branch has to come first.
        // Without the limit, 9223372036854775808 would turn negative when read as a RecordId. A
        // value such as 3.0 is a float and is refused below.
        if (id->is_number_unsigned()) {
            if (id->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<RecordId>::max()))
                return "die record_id von " + entry + " ist zu groß";
        } else if (!id->is_number_integer()) {
            return "die record_id von " + entry + " ist keine ganze Zahl";
        }
        for (std::string_view key : text_keys) {
            auto value = record.find(key);
            // A missing text key is no problem here, because parse_address_file adds it
            // afterwards.
            if (value != record.end() && !value->is_string())
                return "der Wert von \"" + std::string(key) + "\" in " + entry + " ist kein Text";
        }
        // emplace leaves an existing entry alone, so previous points to the first holder of the
        // id. For the ids 7, 3, 7 the message names entry 3 and entry 1.
        auto [previous, inserted] = seen.emplace(id->get<RecordId>(), i);
        if (!inserted)
            return entry + " hat dieselbe record_id " + std::to_string(previous->first) + " wie Eintrag " +
                   std::to_string(previous->second + 1);
    }
    return std::nullopt;
}

// A record handed in by the program itself: checked before anything is
// written, so the store never writes a file it would refuse to read.
void check_new_record(const AddressRecord& record, bool needs_id) {
    if (!record.is_object()) throw std::invalid_argument("Die Adresse ist kein JSON-Objekt.");
    // create_new passes false because it discards whatever id the record carries and assigns its
    // own.
    if (needs_id) {
        auto id = record.find(record_key::record_id);
        bool valid = id != record.end() && id->is_number_integer() &&
                     (!id->is_number_unsigned() ||
                      id->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<RecordId>::max()));
        if (!valid) throw std::invalid_argument("Die Adresse hat keine gültige record_id.");
    }
    for (std::string_view key : text_keys) {
        auto value = record.find(key);
        if (value != record.end() && !value->is_string())
            throw std::invalid_argument("Der Wert von \"" + std::string(key) + "\" in der Adresse ist kein Text.");
    }
}

}  // namespace

AddressList parse_address_file(const std::string& text, const std::string& source) {
    std::string_view body = text;
    std::size_t skipped = 0;
    if (body.substr(0, byte_order_mark.size()) == byte_order_mark) {
        skipped = byte_order_mark.size();
        body.remove_prefix(skipped);
    }
    // Blank text is not valid JSON, so it has to be caught before the parser sees it; it counts as
    // an empty list.
    if (body.find_first_not_of(" \t\r\n") == std::string_view::npos) return {};

    // The offset is relative to body, so skipped is added back to make it an offset into text,
    // which position_of scans.
    if (auto bad = invalid_utf8_offset(body); bad != std::string_view::npos)
        throw AddressFileError(damaged(source, "sie ist kein gültiger UTF-8-Text (ungültiges Byte in " +
                                                   position_of(text, skipped + bad) + ")"));

    AddressRecord document;
    try {
        document = AddressRecord::parse(body);
    } catch (const AddressRecord::parse_error& e) {
        // The parser counts bytes from 1. With a byte-order mark, e.byte 5 becomes offset 4 in
        // body and 7 in text.
        std::size_t offset = e.byte > 0 ? e.byte - 1 : 0;
        throw AddressFileError(
            damaged(source, "sie enthält kein gültiges JSON (Fehler in " + position_of(text, skipped + offset) + ")"));
    }
    if (!document.is_array()) throw AddressFileError(damaged(source, "sie enthält keine Liste von Adressen"));

    AddressList records;
    records.reserve(document.size());
    for (auto& element : document) records.push_back(std::move(element));
    // Must precede the loop below, which adds keys by subscript and so needs every record to be an
    // object.
    if (auto problem = find_problem(records)) throw AddressFileError(damaged(source, *problem));

    for (AddressRecord& record : records) {
        for (std::string_view key : text_keys) {
            if (!record.contains(key)) record[std::string(key)] = "";
        }
    }
    return records;
}

std::string format_address_file(const AddressList& records) {
    AddressRecord array = AddressRecord::array();
    array.get_ref<AddressRecord::array_t&>().assign(records.begin(), records.end());
    return array.dump(4);
}

void sort_records_by(AddressList& records, std::string_view field, bool reverse) {
    // std::string compares through char_traits<char>, which orders bytes as
    // unsigned char: the code point order of UTF-8.
    if (reverse) {
        // Swapping the operands, instead of reversing a sorted list, keeps records with equal text
        // in their existing order in both directions. With A and B equal and C greater, the
        // reverse order is C, A, B.
        std::stable_sort(records.begin(), records.end(), [field](const AddressRecord& a, const AddressRecord& b) {
            return text_of(b, field) < text_of(a, field);
        });
    } else {
        std::stable_sort(records.begin(), records.end(), [field](const AddressRecord& a, const AddressRecord& b) {
            return text_of(a, field) < text_of(b, field);
        });
    }
}

// json_file_ is built from json_path_, so the class has to declare json_path_ first: members are
// initialised in declaration order, whatever the order here.
JSONConnector::JSONConnector(Config& config)
    : Connector(config),
      json_path_(config.get("json", "path")),
      json_file_(join_path(json_path_, address_file_name)) {}

AddressList JSONConnector::get_all() {
    std::optional<std::string> text = read_file_if_exists(json_file_);
    // A file that does not exist yet reads as an empty list, which lets create_new start from
    // nothing.
    if (!text) return {};
    return parse_address_file(*text, json_file_);
}

std::optional<AddressRecord> JSONConnector::get_by_id(RecordId record_id) {
    AddressList records = get_all();
    for (AddressRecord& record : records) {
        // Moving out is fine because the list is a local copy about to be discarded. Ids are
        // unique after parsing, so the first match is the only one.
        if (id_of(record) == record_id) return std::move(record);
    }
    return std::nullopt;
}

void JSONConnector::delete_by_id(RecordId record_id) {
    AddressList records = get_all();
    auto found = std::find_if(records.begin(), records.end(),
                              [record_id](const AddressRecord& record) { return id_of(record) == record_id; });
    // An unknown id is no error; the list is then written back with the same records.
    if (found != records.end()) records.erase(found);
    _write_to_file(records);
}

void JSONConnector::update_record(const AddressRecord& new_record) {
    check_new_record(new_record, true);
    AddressList records = get_all();
    RecordId record_id = id_of(new_record);
    for (AddressRecord& record : records) {
        if (id_of(record) == record_id) {
            // Replaces the record as a whole and keeps its place in the list. Nothing is merged:
            // keys that new_record lacks are gone, though text keys return as "" on the next read.
            record = new_record;
            break;
        }
    }
    _write_to_file(records);
}

RecordId JSONConnector::create_new(AddressRecord& record) {
    check_new_record(record, false);
    AddressList records = get_all();
    // The first id is 0, later ones the largest plus 1: after 0, 4, 2 comes 5. Gaps are not
    // filled, but deleting the record with the largest id makes that id available again.
    RecordId new_id = 0;
    if (!records.empty()) {
        RecordId largest = id_of(*std::max_element(
            records.begin(), records.end(),
            [](const AddressRecord& a, const AddressRecord& b) { return id_of(a) < id_of(b); }));
        // Tested before the addition, since going past the maximum of a signed integer is
        // undefined behaviour.
        if (largest == std::numeric_limits<RecordId>::max())
            throw AddressFileError("Die Adressdatei " + json_file_ + " enthält schon die größte mögliche record_id " +
                                   std::to_string(largest) + "; es kann keine Adresse mehr angelegt werden.");
        new_id = largest + 1;
    }
    // The id goes last, also when the caller's record brought one along.
    record.erase(std::string(record_key::record_id));
    // Changes the caller's own record, and does so before the write, so the record keeps the new
    // id even if writing throws.
    record[std::string(record_key::record_id)] = new_id;
    records.push_back(record);
    _write_to_file(records);
    return new_id;
}

AddressList JSONConnector::get_all_sorted_by(const std::string& field, bool reverse) {
    AddressList records = get_all();
    sort_records_by(records, field, reverse);
    return records;
}

void JSONConnector::_write_to_file(const AddressList& data) {
    // The text is complete before the write begins. dump throws for a string that is not valid
    // UTF-8, and in that case the existing file is left as it was.
    write_file_atomically(json_file_, format_address_file(data));
}

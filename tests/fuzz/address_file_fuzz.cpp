// The address file reader with its checks. A file either loads or fails with
// AddressFileError; what loads is what the plain JSON reader reads, keeps the
// promises the program relies on, holds no number that would be written back
// as another value, and is written in the 4-space layout, which loads back to
// the same list.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "record/record_order.h"
#include "store/connector.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "address_file_fuzz: %s\n%s\n", what, detail.c_str());
    std::abort();
}

void check_invariants(const AddressList& records, const std::string& text) {
    std::set<RecordId> ids;
    for (const AddressRecord& record : records) {
        if (!record.is_object()) fail("record is no object", text);
        const auto id = record.find("record_id");
        if (id == record.end() || !id->is_number_integer()) fail("record without integer id", text);
        if (id->is_number_unsigned() &&
            id->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<RecordId>::max()))
            fail("id beyond int64", text);
        if (!ids.insert(id_of(record)).second) fail("repeated id", text);
        for (std::string_view key : text_keys) {
            const auto value = record.find(key);
            if (value == record.end() || !value->is_string()) fail("text key missing or not text", text);
        }
    }
}

// Every number the JSON reader reads as a double, with its text in the file.
class FloatTexts : public nlohmann::json_sax<AddressRecord> {
public:
    std::vector<std::pair<double, std::string>> numbers;

    bool number_float(number_float_t value, const string_t& text) override {
        numbers.emplace_back(value, text);
        return true;
    }
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
};

// Members the program does not know are written back unchanged: a file with
// a number that would come back as another value must not load. Whole
// numbers the reader could not hold as integers never come back as such; the
// others are compared in long double, which sees a change in the first 19
// digits.
void check_numbers_kept(std::string_view body, const std::string& text) {
    FloatTexts floats;
    AddressRecord::sax_parse(body, &floats);
    for (const auto& [value, read] : floats.numbers) {
        if (read.find_first_of(".eE") == std::string::npos) fail("loaded a whole number beyond 64 bits", read);
        const std::string written = AddressRecord(value).dump();
        if (std::strtold(read.c_str(), nullptr) != std::strtold(written.c_str(), nullptr))
            fail("loaded a number that is written back as another value", read + " -> " + written + "\n" + text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    AddressList records;
    try {
        records = parse_address_file(text, "fuzz.json");
    } catch (const AddressFileError&) {
        return 0;
    }
    check_invariants(records, text);
    // JSON text never holds a raw NUL byte; a reader that stops there hides
    // whatever follows, and the next rewrite would drop it.
    if (text.find('\0') != std::string::npos) fail("loaded a file with a NUL byte", text);

    // The plain JSON reader must agree: same records, missing text keys
    // filled in at the end.
    std::string_view body = text;
    if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
    AddressRecord document;
    try {
        document = body.find_first_not_of(" \t\r\n") == std::string_view::npos ? AddressRecord::array()
                                                                               : AddressRecord::parse(body);
    } catch (const AddressRecord::exception& e) {
        fail("loaded a file that is no JSON", std::string(e.what()) + "\n--- file:\n" + text);
    }
    if (!document.is_array()) fail("loaded a file that is no list", text);
    for (AddressRecord& record : document) {
        for (std::string_view key : text_keys) {
            if (!record.contains(key)) record[std::string(key)] = "";
        }
    }
    if (AddressList(document.begin(), document.end()) != records) fail("loaded other records than JSON has", text);
    check_numbers_kept(body, text);

    const std::string written = format_address_file(records);
    AddressRecord array = AddressRecord::array();
    array.get_ref<AddressRecord::array_t&>().assign(records.begin(), records.end());
    if (written != array.dump(4)) fail("written layout differs from the 4-space JSON layout", written);
    AddressList reread;
    try {
        reread = parse_address_file(written, "written.json");
    } catch (const AddressFileError& e) {
        fail("written file does not load", std::string(e.what()) + "\n--- written:\n" + written);
    }
    if (reread != records) fail("written file loads different", written);
    if (format_address_file(reread) != written) fail("second write differs", written);

    // What the table and the export do with loaded records must not fail.
    for (std::string_view field : text_keys) sort_records_by(records, field, field == text_keys[1]);
    return 0;
}

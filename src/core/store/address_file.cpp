#include "store/address_file.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "store/edit_pass.h"
#include "store/json_layout_writer.h"
#include "store/json_numbers.h"
#include "store/json_reader.h"
#include "system/utf8.h"

namespace {

// The text after its byte-order mark, if it has one.
std::string_view without_byte_order_mark(std::string_view text) {
    constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
    if (text.substr(0, byte_order_mark.size()) == byte_order_mark) text.remove_prefix(byte_order_mark.size());
    return text;
}

std::string damaged(const std::string& source, const std::string& problem) {
    return "Die Adressdatei " + source + " ist beschädigt: " + problem + ".";
}

// "Zeile L, Spalte C" of a byte offset, the column counted in characters.
std::string position_of(std::string_view text, std::size_t offset) {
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

// A problem of the file's entry at `index` (counted from 0), as the error
// about the file names it.
std::string problem_of_entry(const RecordProblem& problem, std::size_t index) {
    const std::string entry = "Eintrag " + std::to_string(index + 1);
    switch (problem.kind) {
        case RecordProblem::Kind::not_an_object:
            return entry + " ist kein JSON-Objekt";
        case RecordProblem::Kind::no_id:
            return entry + " hat keine record_id";
        case RecordProblem::Kind::id_too_large:
            return "die record_id von " + entry + " ist zu groß";
        case RecordProblem::Kind::id_not_whole:
            return "die record_id von " + entry + " ist keine ganze Zahl";
        case RecordProblem::Kind::not_text:
            break;
    }
    return "der Wert von \"" + std::string(problem.key) + "\" in " + entry + " ist kein Text";
}

// A problem of a record the program hands in, as the error names it.
std::string problem_of_address(const RecordProblem& problem) {
    switch (problem.kind) {
        case RecordProblem::Kind::not_an_object:
            return "Die Adresse ist kein JSON-Objekt.";
        case RecordProblem::Kind::no_id:
        case RecordProblem::Kind::id_too_large:
        case RecordProblem::Kind::id_not_whole:
            return "Die Adresse hat keine gültige record_id.";
        case RecordProblem::Kind::not_text:
            break;
    }
    return "Der Wert von \"" + std::string(problem.key) + "\" in der Adresse ist kein Text.";
}

// Whether no id occurs twice: at once when they rise in file order, as the
// store writes them, else by sorting them.
class UniqueIds {
public:
    void add(RecordId id) {
        if (!ids_.empty() && id <= ids_.back()) rising_ = false;
        ids_.push_back(id);
    }
    bool unique() {
        if (rising_) return true;
        std::sort(ids_.begin(), ids_.end());
        return std::adjacent_find(ids_.begin(), ids_.end()) == ids_.end();
    }

private:
    std::vector<RecordId> ids_;
    bool rising_ = true;
};

// The first problem of the list in file order, a record's own problems
// before an id it repeats.
std::optional<std::string> first_problem(const AddressList& records) {
    std::unordered_map<RecordId, std::size_t> seen;
    seen.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const RecordCheck check = check_record(records[i]);
        if (check.problem) return problem_of_entry(*check.problem, i);
        auto [previous, inserted] = seen.emplace(check.id, i);
        if (!inserted)
            return "Eintrag " + std::to_string(i + 1) + " hat dieselbe record_id " + std::to_string(previous->first) +
                   " wie Eintrag " + std::to_string(previous->second + 1);
    }
    return std::nullopt;
}

// Checked, quickly as long as all is well, then the missing text keys filled in.
void check_and_fill(AddressList& records, const std::string& source) {
    UniqueIds ids;
    bool all_good = true;
    for (const AddressRecord& record : records) {
        const RecordCheck check = check_record(record);
        if (check.problem) {
            all_good = false;
            break;
        }
        ids.add(check.id);
    }
    if (!all_good || !ids.unique()) {
        if (auto problem = first_problem(records)) throw AddressFileError(damaged(source, *problem));
    }
    for (AddressRecord& record : records) fill_text_keys(record);
}

// Levels of arrays and objects allowed inside the list of addresses.
constexpr int max_nesting = 256;

// Walks the brackets of a JSON text from `from` on, those inside strings
// left out: `at(offset, depth)` after each one, with the depth it leaves
// (one more after an opening bracket, one less after a closing one), until
// it returns true. The offset it stopped at, or npos.
template <class At>
std::size_t walk_brackets(std::string_view text, std::size_t from, At at) {
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{' || c == ']' || c == '}') {
            depth += c == '[' || c == '{' ? 1 : -1;
            if (at(i, depth)) return i;
        }
    }
    return std::string_view::npos;
}

// Offset of the bracket that opens a level deeper than max_nesting inside the
// list, or npos. Brackets inside strings do not count.
std::size_t too_deep_offset(std::string_view text) {
    return walk_brackets(text, 0, [](std::size_t, int depth) { return depth > max_nesting + 1; });  // + 1: the list
}

}  // namespace

std::optional<std::size_t> count_address_records(std::string_view text) {
    text = without_byte_order_mark(text);
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return 0;  // blanks alone are no records
    if (text[start] != '[') return std::nullopt;
    std::size_t records = 0;
    // Each bracket that opens a level below the list's opens an element.
    const std::size_t end = walk_brackets(text, start, [&](std::size_t at, int depth) {
        if (depth == 2 && (text[at] == '[' || text[at] == '{')) ++records;
        return depth == 0;
    });
    if (end == std::string_view::npos) return std::nullopt;
    const bool blank_after = text.find_first_not_of(" \t\r\n", end + 1) == std::string_view::npos;
    return blank_after ? std::optional(records) : std::nullopt;
}

namespace {

// The full reader, for every text the quick one gives up on: it accepts the
// same texts and names each problem.
AddressList parse_with_library(const std::string& text, const std::string& source) {
    const std::string_view body = without_byte_order_mark(text);
    const std::size_t skipped = text.size() - body.size();
    if (body.find_first_not_of(" \t\r\n") == std::string_view::npos) return {};

    if (auto bad = find_invalid_utf8(body); bad != std::string_view::npos)
        throw AddressFileError(damaged(
            source, "sie ist kein gültiger UTF-8-Text (ungültiges Byte in " + position_of(text, skipped + bad) + ")"));

    // The JSON reader takes a NUL byte for the end of the text and would
    // silently drop whatever follows; in JSON text it is never valid.
    if (auto nul = body.find('\0'); nul != std::string_view::npos)
        throw AddressFileError(
            damaged(source, "sie enthält kein gültiges JSON (Fehler in " + position_of(text, skipped + nul) + ")"));

    // Values nested this deep are copied and written recursively, and would
    // overflow the stack.
    if (auto deep = too_deep_offset(body); deep != std::string_view::npos)
        throw AddressFileError(damaged(source, "sie ist zu tief verschachtelt (mehr als " +
                                                   std::to_string(max_nesting) + " Ebenen, in " +
                                                   position_of(text, skipped + deep) + ")"));

    // Numbers that would be written back with another value than they have.
    const auto refuse_unkept_number = [&] {
        const std::optional<UnkeptNumber> number = first_unkept_number(body);
        if (!number) return;
        const std::string where = std::string(number->text) + " in " + position_of(text, skipped + number->offset);
        throw AddressFileError(
            damaged(source, number->kind == UnkeptNumber::Kind::too_large
                                ? "sie enthält eine zu große Zahl (" + where + ")"
                                : "sie enthält eine Zahl, die sich nicht genau speichern lässt (" + where + ")"));
    };

    AddressRecord document;
    try {
        document = AddressRecord::parse(body);
    } catch (const AddressRecord::parse_error& e) {
        std::size_t offset = e.byte > 0 ? e.byte - 1 : 0;
        throw AddressFileError(
            damaged(source, "sie enthält kein gültiges JSON (Fehler in " + position_of(text, skipped + offset) + ")"));
    } catch (const AddressRecord::out_of_range&) {
        // A number beyond a double, "number overflow parsing '1e400'": the
        // scan finds it, or an earlier number that cannot be kept either.
        refuse_unkept_number();
        throw AddressFileError(damaged(source, "sie enthält eine zu große Zahl"));
    }
    if (!document.is_array()) throw AddressFileError(damaged(source, "sie enthält keine Liste von Adressen"));

    AddressList records;
    records.reserve(document.size());
    for (auto& element : document) records.push_back(std::move(element));
    // The records' own problems first, so that an id beyond 64 bits is
    // named as the id it is.
    check_and_fill(records, source);
    refuse_unkept_number();
    return records;
}

}  // namespace

bool fill_text_keys(AddressRecord& record) {
    auto& members = record.get_ref<AddressRecord::object_t&>();
    unsigned present = 0;
    for (const auto& member : members) {
        const int index = text_key_index(member.first);
        if (index >= 0) present |= 1u << index;
    }
    bool added = false;
    for (std::size_t i = 0; i < text_keys.size(); ++i) {
        if (!(present & (1u << i))) {
            static_cast<AddressRecord::object_t::Container&>(members).emplace_back(std::string(text_keys[i]), "");
            added = true;
        }
    }
    return added;
}

RecordCheck check_record(const AddressRecord& record, IdCheck id_check) {
    using Kind = RecordProblem::Kind;
    if (!record.is_object()) return {RecordProblem{Kind::not_an_object, {}}};
    // One look at each member: this runs for every record read.
    const AddressRecord* id = nullptr;
    int not_text = -1;  // the first text key without text, in the order of text_keys
    for (const auto& [key, value] : record.get_ref<const AddressRecord::object_t&>()) {
        if (key == record_key::record_id) {
            id = &value;
        } else if (!value.is_string()) {
            const int index = text_key_index(key);
            if (index >= 0 && (not_text < 0 || index < not_text)) not_text = index;
        }
    }
    RecordCheck check;
    if (id_check == IdCheck::required) {
        if (!id) return {RecordProblem{Kind::no_id, {}}};
        if (id->is_number_unsigned()) {
            if (id->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<RecordId>::max()))
                return {RecordProblem{Kind::id_too_large, {}}};
        } else if (!id->is_number_integer()) {
            return {RecordProblem{Kind::id_not_whole, {}}};
        }
        check.id = id->get<RecordId>();
    }
    if (not_text >= 0) return {RecordProblem{Kind::not_text, text_keys[static_cast<std::size_t>(not_text)]}};
    return check;
}

AddressList parse_address_file(const std::string& text, const std::string& source) {
    {
        // What the quick reader has read when it gives up is dropped before
        // the full reader starts.
        AddressList records;
        if (FastJsonReader(without_byte_order_mark(text)).read_list(records)) {
            check_and_fill(records, source);
            return records;
        }
    }
    return parse_with_library(text, source);
}

std::string format_address_file(const AddressList& records) {
    ListWriter out(records.size() * 320);
    for (const AddressRecord& record : records) {
        if (!out.add(record)) {
            AddressRecord array = AddressRecord::array();
            array.get_ref<AddressRecord::array_t&>().assign(records.begin(), records.end());
            return array.dump(4);
        }
    }
    return out.finish();
}

AddressFileEdit::~AddressFileEdit() {
    for (auto& [id, change] : changes_) {
        if (change) free_record(*change);
    }
    free_records(appended_);
    for (auto& [place, record] : inserted_) free_record(record);
    for (auto& [id, record] : expected_) {
        if (record) free_record(*record);
    }
}

void AddressFileEdit::insert(std::size_t place, AddressRecord record) {
    const RecordCheck check = check_record(record);
    if (check.problem) throw std::invalid_argument(problem_of_address(*check.problem));
    // Unless the edit drops the record with that id, or expects it already.
    expected_.try_emplace(check.id, std::nullopt);
    const auto after = std::upper_bound(inserted_.begin(), inserted_.end(), place,
                                        [](std::size_t at, const auto& inserted) { return at < inserted.first; });
    inserted_.emplace(after, place, std::move(record));
}

void AddressFileEdit::expect(RecordId id, std::optional<AddressRecord> record) {
    expected_.insert_or_assign(id, std::move(record));
}

void AddressFileEdit::drop(RecordId id) { changes_.insert_or_assign(id, std::nullopt); }

void AddressFileEdit::replace(AddressRecord record) {
    const RecordCheck check = check_record(record);
    if (check.problem) throw std::invalid_argument(problem_of_address(*check.problem));
    auto [change, first] = changes_.try_emplace(check.id, std::move(record));
    if (!first && change->second) change->second = std::move(record);  // a dropped record stays dropped
}

void AddressFileEdit::append(AddressRecord record) {
    const RecordCheck check = check_record(record, IdCheck::ignored);
    if (check.problem) throw std::invalid_argument(problem_of_address(*check.problem));
    appended_.push_back(std::move(record));
}

AddressList apply_edit(AddressList& records, const AddressFileEdit& edit, const std::string& source) {
    EditPass pass(edit, source);
    pass.check_expected(records);
    AddressList changed;
    AddressList added;
    // What failed for want of memory is freed without allocating.
    struct FreeOnFailure {
        AddressList& changed;
        AddressList& added;
        bool done = false;
        ~FreeOnFailure() {
            if (done) return;
            free_records(changed);
            free_records(added);
        }
    } free_on_failure{changed, added};
    changed.reserve(records.size() + pass.appended_count());
    const auto& inserted = pass.inserted();
    std::size_t next_inserted = 0;
    const auto insert_due = [&](std::size_t up_to) {
        for (; next_inserted < inserted.size() && inserted[next_inserted].first <= up_to; ++next_inserted)
            changed.push_back(inserted[next_inserted].second);
    };
    for (AddressRecord& record : records) {
        const AddressRecord* kept = pass.take(record, id_of(record));
        if (!kept) continue;
        insert_due(changed.size());
        if (kept == &record) {
            changed.push_back(std::move(record));
        } else {
            changed.push_back(*kept);
        }
    }
    insert_due(static_cast<std::size_t>(-1));
    added = pass.appended();
    for (const AddressRecord& record : added) changed.push_back(record);
    free_records(records);
    records = std::move(changed);
    free_on_failure.done = true;
    return added;
}

/*
 * Turns the bytes of a CSV file into a table with a suggested mapping, and in a second step turns
 * table and mapping into addresses. read_csv decodes the text, settles the separator and parses
 * the rows; the headings then yield the address groups, and headings and groups together the
 * mapping. addresses_from_csv works from the CsvImport alone, so has_header and the mapping may be
 * changed between the two steps. Groups and mapping hold column indexes, not texts, and so fit
 * just the table they were made for. For automatic fields the group is looked up row by row,
 * unless a column chosen by hand fixes it.
 */
#include "import/csv_import.h"

#include <algorithm>

#include "import/address_parts.h"
#include "import/field_text.h"
#include "import/import_error.h"
#include "import/import_file.h"
#include "import/text_decoding.h"
#include "system/ascii.h"

namespace {

// "sep=;" on the first line, as spreadsheets write it to name the separator.
std::optional<char> separator_line(std::string_view text) {
    // The shortest match has five characters, "sep=" and the separator itself, which is why
    // text[4] can be read below.
    if (text.size() < 5 || !starts_with_ascii_nocase(text, "sep=")) return std::nullopt;
    const char separator = text[4];
    // The parser gives line breaks and quotation marks a meaning of their own, so a line naming
    // one of them is read as data.
    if (separator == '\r' || separator == '\n' || separator == '"') return std::nullopt;
    // After the separator the line must end: "sep=;" is a hint, while "sep=;Ort" stays in the text
    // as an ordinary first row.
    const std::string_view rest = text.substr(5);
    if (!rest.empty() && rest.front() != '\r' && rest.front() != '\n') return std::nullopt;
    return separator;
}

std::string_view without_first_line(std::string_view text) {
    const std::size_t end = text.find_first_of("\r\n");
    if (end == std::string_view::npos) return {};
    // CR LF is one line end: in "sep=;\r\nName" the CR is at 5 and the rest starts at 7. Stopping
    // at 6 would leave an empty line in front.
    const std::size_t next = (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? end + 2 : end + 1;
    return text.substr(next);
}

// What the header says of each column, and which columns hold any text
// below it: one pass over the table.
class HeaderColumns {
public:
    // Needs a table with at least one row, as cells_in_row(0) checks nothing. column_count() is
    // the width of the widest row kept, so every column index met here fits filled_.
    explicit HeaderColumns(const CsvTable& table) : filled_(table.column_count(), false) {
        for (std::size_t column = 0; column < table.cells_in_row(0); ++column) {
            if (const auto meaning = heading_meaning(table.cell(0, column))) columns_.push_back({*meaning, column});
        }
        for (std::size_t row = 1; row < table.row_count(); ++row) {
            for (std::size_t column = 0; column < table.cells_in_row(row); ++column) {
                if (!filled_[column] && !is_blank_text(table.cell(row, column))) filled_[column] = true;
            }
        }
    }

    // The first column with this heading that holds text; else the first one.
    std::optional<std::size_t> pick(HeaderRole role) const {
        return pick_where([&](const HeadingMeaning& m) { return m.role == role; });
    }

    // columns_ runs from left to right. With matching columns 2 and 5 the result is 5 if just that
    // one holds text, and 2 if both or neither do.
    template <class Wanted>
    std::optional<std::size_t> pick_where(const Wanted& wanted) const {
        std::optional<std::size_t> first;
        for (const auto& c : columns_) {
            if (!wanted(c.meaning)) continue;
            if (filled_[c.index]) return c.index;
            if (!first) first = c.index;
        }
        return first;
    }

    bool filled(std::optional<std::size_t> column) const { return column && filled_[*column]; }

    struct Column {
        HeadingMeaning meaning;
        std::size_t index;
    };
    const std::vector<Column>& columns() const { return columns_; }

private:
    std::vector<Column> columns_;
    std::vector<bool> filled_;
};

// Two optional columns as a field's columns, the present ones first.
FieldColumns either_or_both(std::optional<std::size_t> first, std::optional<std::size_t> second) {
    // A lone second column moves into first, because field_text reads a single column from there.
    if (!first) return {second, std::nullopt};
    return {first, second};
}

FieldColumns name_columns(const HeaderColumns& header) {
    const auto plain = header.pick(HeaderRole::name);
    const auto first = header.pick(HeaderRole::first_name);
    const auto last = header.pick(HeaderRole::last_name);
    // "Vorname;Name": this "Name" is the family name.
    if (plain && first && !last) return {first, plain};
    const auto whole = plain ? plain : header.pick(HeaderRole::full_name);
    // A whole-name column without text gives way to first and last name, but is still taken when
    // the header has neither of those.
    if (whole && (header.filled(whole) || (!first && !last))) return {whole, std::nullopt};
    if (first || last) return either_or_both(first, last);
    return {};
}

bool same_group(const HeadingMeaning& meaning, const AddressGroup& group) {
    return meaning.kind == group.kind && meaning.number == group.number;
}

// The kind decides and the number breaks ties, so numbered address 1 is tried before 2 whatever
// order their columns stand in.
bool comes_before(const AddressGroup& a, const AddressGroup& b) {
    if (a.kind != b.kind) return a.kind < b.kind;
    return a.number < b.number;
}

std::string_view cell(const CsvTable& table, std::size_t row, std::optional<std::size_t> column) {
    if (!column) return {};
    return table.cell(row, *column);
}

bool row_fills(const CsvTable& table, std::size_t row, const AddressGroup& group) {
    // House number, country and extras do not count: a row with nothing but "Deutschland" in this
    // group has no address there, and the search goes on to the next group.
    for (const auto& column : {group.street, group.po_box, group.postcode, group.town, group.postcode_town}) {
        if (!is_blank_text(cell(table, row, column))) return true;
    }
    return false;
}

AddressParts parts_of(const CsvTable& table, std::size_t row, const AddressGroup& group) {
    AddressParts parts;
    parts.street = cell(table, row, group.street);
    parts.house_number = cell(table, row, group.house_number);
    parts.po_box = cell(table, row, group.po_box);
    // Cells the row lacks are pushed as empty texts, so extras gets one entry per extra column of
    // the group.
    for (const std::size_t extra : group.extras) parts.extras.push_back(table.cell(row, extra));
    parts.postcode = cell(table, row, group.postcode);
    parts.town = cell(table, row, group.town);
    parts.postcode_town = cell(table, row, group.postcode_town);
    parts.country = cell(table, row, group.country);
    return parts;
}

std::string field_text(const CsvTable& table, std::size_t row, const FieldColumns& columns) {
    if (columns.second) return join_field_texts(cell(table, row, columns.first), cell(table, row, columns.second));
    return std::string(cell(table, row, columns.first));
}

// The group a column chosen by hand for Strasse or Plz/Ort belongs to.
const AddressGroup* group_chosen_by_hand(const CsvImport& csv) {
    // Strasse is looked at before Plz/Ort, so its group wins if the two point to different ones.
    // The pointer returned leads into csv.address_groups and holds as long as that vector is
    // unchanged.
    for (const ImportField field : {ImportField::strasse, ImportField::plzort}) {
        const FieldColumns& columns = csv.mapping[field];
        if (columns.automatic || !columns.first) continue;
        for (const AddressGroup& group : csv.address_groups) {
            if (group.has_column(*columns.first)) return &group;
        }
    }
    return nullptr;
}

}  // namespace

std::string AddressGroup::label() const {
    switch (kind) {
        case AddressKind::plain:
            return "";
        case AddressKind::business:
            return "geschäftlich";
        case AddressKind::home:
            return "privat";
        case AddressKind::other:
            return "weitere";
        case AddressKind::numbered:
            break;
    }
    return "Adresse " + std::to_string(number);
}

bool AddressGroup::has_column(std::size_t column) const {
    for (const auto& c : {street, house_number, po_box, postcode, town, postcode_town, country}) {
        // An empty optional is unequal to every index, so parts the group lacks cannot match.
        if (c == column) return true;
    }
    return std::find(extras.begin(), extras.end(), column) != extras.end();
}

bool is_header_row(const CsvTable& table) {
    if (table.row_count() == 0) return false;
    for (std::size_t column = 0; column < table.cells_in_row(0); ++column) {
        if (header_role(table.cell(0, column))) return true;
    }
    return false;
}

std::vector<AddressGroup> find_address_groups(const CsvTable& table) {
    if (table.row_count() == 0) return {};
    const HeaderColumns header(table);
    std::vector<AddressGroup> groups;
    for (const auto& column : header.columns()) {
        if (!is_address_role(column.meaning.role)) continue;
        // A group is filled completely when its first column turns up, so later columns of the
        // same kind and number have nothing to add.
        const auto known = std::find_if(groups.begin(), groups.end(),
                                        [&](const AddressGroup& g) { return same_group(column.meaning, g); });
        if (known != groups.end()) continue;
        AddressGroup group;
        group.kind = column.meaning.kind;
        group.number = column.meaning.number;
        // Reads group.kind and group.number by reference, so both must be set before the first
        // pick.
        const auto pick = [&](HeaderRole role) {
            return header.pick_where([&](const HeadingMeaning& m) { return m.role == role && same_group(m, group); });
        };
        group.street = pick(HeaderRole::street);
        group.house_number = pick(HeaderRole::house_number);
        group.po_box = pick(HeaderRole::po_box);
        group.postcode = pick(HeaderRole::postcode);
        group.town = pick(HeaderRole::town);
        group.postcode_town = pick(HeaderRole::postcode_town);
        group.country = pick(HeaderRole::country);
        // Unlike the parts above, where one column wins, all extra columns are kept, even those
        // without text.
        for (const auto& c : header.columns()) {
            if (c.meaning.role == HeaderRole::address_extra && same_group(c.meaning, group)) {
                group.extras.push_back(c.index);
            }
        }
        groups.push_back(std::move(group));
    }
    // addresses_from_csv takes the first group a row fills, so this order is the order of
    // preference.
    std::stable_sort(groups.begin(), groups.end(), comes_before);
    return groups;
}

ColumnMapping suggest_mapping(const CsvTable& table, bool has_header, const std::vector<AddressGroup>& address_groups) {
    ColumnMapping mapping;
    // The row count is tested too because HeaderColumns below reads row 0. By position, a table of
    // three columns serves the first three entries of import_fields and leaves the others without
    // a column.
    if (!has_header || table.row_count() == 0) {
        for (std::size_t i = 0; i < import_field_count && i < table.column_count(); ++i) {
            mapping[import_fields[i]].first = i;
        }
        return mapping;
    }
    const HeaderColumns header(table);
    mapping[ImportField::firma].first = header.pick(HeaderRole::firma);
    mapping[ImportField::name] = name_columns(header);
    mapping[ImportField::email].first = header.pick(HeaderRole::email);
    mapping[ImportField::anzahl].first = header.pick(HeaderRole::count);
    // Without a group both fields stay without columns and read as empty.
    if (!address_groups.empty()) {
        mapping[ImportField::strasse].automatic = true;
        mapping[ImportField::plzort].automatic = true;
    }
    return mapping;
}

CsvImport read_csv(std::string_view bytes) {
    const std::string text = decode_text_file(bytes);
    require_text(text);
    // body is a view into text, so text must live until parse_csv has copied the cells into the
    // table.
    std::string_view body = text;
    CsvImport csv;
    if (const auto named = separator_line(body)) {
        // The separator named may be one that detect_separator does not try, such as "|". The line
        // itself is cut off, as it would otherwise become row 0 and hide the header behind it.
        csv.separator = *named;
        body = without_first_line(body);
    } else {
        csv.separator = detect_separator(body);
    }
    csv.table = parse_csv(body, csv.separator);
    // Blank rows are dropped while parsing, so a file of empty lines or bare separators arrives
    // here with no rows.
    if (csv.table.row_count() == 0) throw ImportError("Die Datei enthält keine Adressen, nur leere Zeilen.");
    csv.has_header = is_header_row(csv.table);
    if (csv.has_header && csv.table.row_count() == 1) {
        throw ImportError("Die Datei enthält nur eine Kopfzeile und keine Adressen.");
    }
    // The groups come first because suggest_mapping makes Strasse and Plz/Ort automatic only if
    // there are some.
    if (csv.has_header) csv.address_groups = find_address_groups(csv.table);
    csv.mapping = suggest_mapping(csv.table, csv.has_header, csv.address_groups);
    return csv;
}

// NOLINTNEXTLINE(readability-function-cognitive-complexity): each field's columns looked at in turn
std::vector<ImportedAddress> addresses_from_csv(const CsvImport& csv) {
    const CsvTable& table = csv.table;
    std::vector<ImportedAddress> addresses;
    const std::size_t first_data_row = csv.has_header ? 1 : 0;
    // Guards the unsigned subtraction: with has_header set and no rows, 0 - 1 would wrap round to
    // a huge number.
    if (table.row_count() > first_data_row) addresses.reserve(table.row_count() - first_data_row);
    const AddressGroup* by_hand = group_chosen_by_hand(csv);
    const bool name_groups = csv.address_groups.size() > 1;
    const FieldColumns& street = csv.mapping[ImportField::strasse];
    const FieldColumns& place = csv.mapping[ImportField::plzort];

    for (std::size_t row = first_data_row; row < table.row_count(); ++row) {
        ImportedAddress& address = addresses.emplace_back();
        for (ImportField field : {ImportField::firma, ImportField::name, ImportField::email, ImportField::anzahl}) {
            address[field] = field_text(table, row, csv.mapping[field]);
        }
        // A group fixed by hand holds for every row, even one that leaves its cells blank.
        // Otherwise the first group filled is taken; if there is none, group stays null and the
        // automatic fields are composed from empty parts.
        const AddressGroup* group = by_hand;
        if (!group) {
            for (const AddressGroup& g : csv.address_groups) {
                if (row_fills(table, row, g)) {
                    group = &g;
                    break;
                }
            }
        }
        AddressParts parts = group ? parts_of(table, row, *group) : AddressParts{};
        ComposedAddress automatic;
        if (street.automatic || place.automatic) automatic = compose_address(parts);
        if (street.automatic) {
            address.strasse = std::move(automatic.strasse);
        } else {
            address.strasse = field_text(table, row, street);
        }
        if (place.automatic) {
            address.plzort = std::move(automatic.plzort);
            address.postcode_mended = automatic.postcode_mended;
        } else {
            // The columns chosen, with the country of their group.
            AddressParts chosen;
            chosen.country = parts.country;
            // Two columns give postcode and town apart; a single one holds both in one text.
            if (place.second) {
                chosen.postcode = cell(table, row, place.first);
                chosen.town = cell(table, row, place.second);
            } else {
                chosen.postcode_town = cell(table, row, place.first);
            }
            // Columns chosen by hand go through compose_address as well, so that a German "1067"
            // gets its zero back here too.
            ComposedAddress composed = compose_address(chosen);
            address.plzort = std::move(composed.plzort);
            address.postcode_mended = composed.postcode_mended;
        }
        // The label matters only where several groups compete. With both fields set by hand and no
        // column from a group, the group merely lent its country, so no origin is given.
        if (group && name_groups && (street.automatic || place.automatic || by_hand)) {
            address.address_from = group->label();
        }
    }
    return addresses;
}

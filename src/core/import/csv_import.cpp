#include "import/csv_import.h"

#include <algorithm>
#include <array>
#include <map>

#include "import/csv_header_names.h"
#include "import/field_text.h"
#include "import/import_error.h"
#include "import/import_file.h"
#include "import/text_decoding.h"

namespace {

constexpr std::array<char, 3> separator_candidates = {';', ',', '\t'};

// Enough rows to see how a file is built; the whole file may be large.
constexpr std::size_t separator_sample_rows = 200;

struct ParseOutcome {
    CsvRows rows;
    bool unclosed_quote = false;
    std::size_t unclosed_quote_line = 0;
};

// Reads rows until the text or `max_rows` ends. A quotation mark opens a
// quoted field only at the start of a field; after the closing mark, any
// further characters up to the separator still belong to the field.
ParseOutcome parse_rows(std::string_view text, char separator, std::size_t max_rows) {
    ParseOutcome outcome;
    CsvRow row;
    std::string field;
    std::size_t pos = 0;
    std::size_t line = 1;
    bool field_started = false;  // something (if only a separator) stands on this row

    const auto end_row = [&] {
        row.push_back(std::move(field));
        field.clear();
        outcome.rows.push_back(std::move(row));
        row.clear();
        field_started = false;
    };
    const auto skip_line_end = [&] {
        if (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ++pos;
        ++pos;
        ++line;
    };

    while (pos < text.size() && outcome.rows.size() < max_rows) {
        field_started = true;
        if (text[pos] == '"') {
            const std::size_t opened_at = line;
            ++pos;
            for (;;) {
                const std::size_t stop = text.find_first_of("\"\r\n", pos);
                if (stop == std::string_view::npos) {
                    outcome.unclosed_quote = true;
                    outcome.unclosed_quote_line = opened_at;
                    field.append(text.substr(pos));
                    pos = text.size();
                    break;
                }
                field.append(text.substr(pos, stop - pos));
                pos = stop;
                if (text[pos] == '"') {
                    if (pos + 1 < text.size() && text[pos + 1] == '"') {
                        field += '"';
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                field += '\n';  // a line break inside the field, in any convention
                skip_line_end();
            }
            if (outcome.unclosed_quote) break;
        }
        const char stops[] = {separator, '\r', '\n', '\0'};
        std::size_t stop = text.find_first_of(stops, pos);
        if (stop == std::string_view::npos) stop = text.size();
        field.append(text.substr(pos, stop - pos));
        pos = stop;
        if (pos == text.size()) break;
        if (text[pos] == separator) {
            row.push_back(std::move(field));
            field.clear();
            ++pos;
            if (pos == text.size()) break;  // the last field is empty
        } else {
            skip_line_end();
            end_row();
        }
    }
    if (field_started && outcome.rows.size() < max_rows) end_row();
    return outcome;
}

bool is_blank_row(const CsvRow& row) {
    return std::all_of(row.begin(), row.end(), [](const std::string& field) { return is_blank_text(field); });
}

std::size_t count_known_headings(const CsvRow& row) {
    return static_cast<std::size_t>(
        std::count_if(row.begin(), row.end(), [](const std::string& cell) { return header_role(cell).has_value(); }));
}

// How evenly one separator splits the sample; larger is better.
struct SeparatorScore {
    bool splits = false;       // the rows have more than one field
    bool closed = false;       // no quotation mark left open
    std::size_t agreeing = 0;  // rows with the most common number of fields ...
    std::size_t rows = 1;      // ... out of these
    std::size_t headings = 0;  // known headings in the first row
    std::size_t fields = 0;    // the most common number of fields

    bool better_than(const SeparatorScore& other) const {
        if (splits != other.splits) return splits;
        if (closed != other.closed) return closed;
        // agreeing / rows against other.agreeing / other.rows, without rounding
        const std::size_t mine = agreeing * other.rows;
        const std::size_t theirs = other.agreeing * rows;
        if (mine != theirs) return mine > theirs;
        if (headings != other.headings) return headings > other.headings;
        return fields > other.fields;
    }
};

bool is_empty_line(const CsvRow& row) { return row.size() == 1 && is_blank_row(row); }

SeparatorScore score_separator(std::string_view text, char separator) {
    ParseOutcome sample = parse_rows(text, separator, separator_sample_rows);
    // Empty lines say nothing about the separator; rows of empty fields do.
    std::erase_if(sample.rows, is_empty_line);
    SeparatorScore score;
    // An open quotation mark counts only when the sample reaches the text's end.
    score.closed = !sample.unclosed_quote;
    if (sample.rows.empty()) return score;
    std::map<std::size_t, std::size_t> rows_by_width;
    for (const auto& row : sample.rows) ++rows_by_width[row.size()];
    for (const auto& [width, count] : rows_by_width) {
        if (count >= score.agreeing) {  // a tie goes to the wider
            score.agreeing = count;
            score.fields = width;
        }
    }
    score.rows = sample.rows.size();
    score.splits = score.fields > 1;
    score.headings = count_known_headings(sample.rows.front());
    return score;
}

// "sep=;" on the first line, as spreadsheets write it to name the separator.
std::optional<char> separator_line(std::string_view text) {
    if (text.size() < 5) return std::nullopt;
    std::string start(text.substr(0, 4));
    for (char& c : start) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (start != "sep=") return std::nullopt;
    const char separator = text[4];
    if (separator == '\r' || separator == '\n' || separator == '"') return std::nullopt;
    const std::string_view rest = text.substr(5);
    if (!rest.empty() && rest.front() != '\r' && rest.front() != '\n') return std::nullopt;
    return separator;
}

std::string_view without_first_line(std::string_view text) {
    const std::size_t end = text.find_first_of("\r\n");
    if (end == std::string_view::npos) return {};
    const std::size_t next = (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? end + 2 : end + 1;
    return text.substr(next);
}

// Which columns bear which heading, and which of them hold any text.
class HeaderColumns {
public:
    explicit HeaderColumns(const CsvRows& rows) {
        const CsvRow& header = rows.front();
        for (std::size_t column = 0; column < header.size(); ++column) {
            if (const auto role = header_role(header[column])) {
                bool filled = false;
                for (std::size_t r = 1; r < rows.size() && !filled; ++r) {
                    filled = column < rows[r].size() && !is_blank_text(rows[r][column]);
                }
                columns_.push_back({*role, column, filled});
            }
        }
    }

    // The first column with this heading that holds text; else the first one.
    std::optional<std::size_t> pick(HeaderRole role) const {
        std::optional<std::size_t> first;
        for (const auto& c : columns_) {
            if (c.role != role) continue;
            if (c.filled) return c.index;
            if (!first) first = c.index;
        }
        return first;
    }

    bool filled(std::optional<std::size_t> column) const {
        return column && std::any_of(columns_.begin(), columns_.end(),
                                     [&](const Column& c) { return c.index == *column && c.filled; });
    }

private:
    struct Column {
        HeaderRole role;
        std::size_t index;
        bool filled;
    };
    std::vector<Column> columns_;
};

// Two optional columns as a field's columns, the present ones first.
FieldColumns either_or_both(std::optional<std::size_t> first, std::optional<std::size_t> second) {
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
    if (whole && (header.filled(whole) || (!first && !last))) return {whole, std::nullopt};
    if (first || last) return either_or_both(first, last);
    return {};
}

FieldColumns plzort_columns(const HeaderColumns& header) {
    const auto combined = header.pick(HeaderRole::postcode_town);
    const auto postcode = header.pick(HeaderRole::postcode);
    const auto town = header.pick(HeaderRole::town);
    if (combined && (header.filled(combined) || (!postcode && !town))) return {combined, std::nullopt};
    return either_or_both(postcode, town);
}

std::string_view cell(const CsvRow& row, std::optional<std::size_t> column) {
    if (!column || *column >= row.size()) return {};
    return row[*column];
}

}  // namespace

std::size_t CsvImport::column_count() const {
    std::size_t count = 0;
    for (const auto& row : rows) count = std::max(count, row.size());
    return count;
}

CsvRows parse_csv(std::string_view text, char separator) {
    ParseOutcome outcome = parse_rows(text, separator, static_cast<std::size_t>(-1));
    if (outcome.unclosed_quote) {
        throw ImportError("In Zeile " + std::to_string(outcome.unclosed_quote_line) +
                          " beginnt ein Feld mit einem Anführungszeichen, das bis zum Ende der Datei nicht "
                          "geschlossen wird.");
    }
    return std::move(outcome.rows);
}

char detect_separator(std::string_view text) {
    char best = separator_candidates.front();
    SeparatorScore best_score = score_separator(text, best);
    for (std::size_t i = 1; i < separator_candidates.size(); ++i) {
        const SeparatorScore score = score_separator(text, separator_candidates[i]);
        if (score.better_than(best_score)) {
            best = separator_candidates[i];
            best_score = score;
        }
    }
    return best;
}

bool is_header_row(const CsvRow& row) { return count_known_headings(row) > 0; }

ColumnMapping suggest_mapping(const CsvRows& rows, bool has_header) {
    ColumnMapping mapping;
    if (!has_header || rows.empty()) {
        std::size_t columns = 0;
        for (const auto& row : rows) columns = std::max(columns, row.size());
        for (std::size_t i = 0; i < import_field_count && i < columns; ++i) mapping[import_fields[i]].first = i;
        return mapping;
    }
    const HeaderColumns header(rows);
    mapping[ImportField::firma].first = header.pick(HeaderRole::firma);
    mapping[ImportField::name] = name_columns(header);
    mapping[ImportField::strasse] =
        either_or_both(header.pick(HeaderRole::street), header.pick(HeaderRole::house_number));
    mapping[ImportField::plzort] = plzort_columns(header);
    mapping[ImportField::email].first = header.pick(HeaderRole::email);
    mapping[ImportField::anzahl].first = header.pick(HeaderRole::count);
    return mapping;
}

CsvImport read_csv(std::string_view bytes) {
    const std::string text = decode_text_file(bytes);
    require_text(text);
    std::string_view body = text;
    CsvImport table;
    if (const auto named = separator_line(body)) {
        table.separator = *named;
        body = without_first_line(body);
    } else {
        table.separator = detect_separator(body);
    }
    table.rows = parse_csv(body, table.separator);
    std::erase_if(table.rows, is_blank_row);
    if (table.rows.empty()) throw ImportError("Die Datei enthält keine Adressen, nur leere Zeilen.");
    table.has_header = is_header_row(table.rows.front());
    if (table.has_header && table.rows.size() == 1) {
        throw ImportError("Die Datei enthält nur eine Kopfzeile und keine Adressen.");
    }
    table.mapping = suggest_mapping(table.rows, table.has_header);
    return table;
}

std::vector<ImportedAddress> addresses_from_csv(const CsvImport& table) {
    std::vector<ImportedAddress> addresses;
    const std::size_t first_data_row = table.has_header ? 1 : 0;
    if (table.rows.size() > first_data_row) addresses.reserve(table.rows.size() - first_data_row);
    for (std::size_t r = first_data_row; r < table.rows.size(); ++r) {
        const CsvRow& row = table.rows[r];
        ImportedAddress& address = addresses.emplace_back();
        for (ImportField field : import_fields) {
            const FieldColumns& columns = table.mapping[field];
            if (columns.second) {
                address[field] = join_field_texts(cell(row, columns.first), cell(row, columns.second));
            } else {
                address[field] = std::string(cell(row, columns.first));
            }
        }
    }
    return addresses;
}

#include "import/csv_parser.h"

#include <array>
#include <map>
#include <string>
#include <vector>

#include "import/csv_header_names.h"
#include "import/field_text.h"
#include "import/import_error.h"

namespace {

constexpr std::array<char, 3> separator_candidates = {';', ',', '\t'};

// Enough rows to see how a file is built; the whole file may be large.
constexpr std::size_t separator_sample_rows = 200;

struct ParseEnd {
    bool unclosed_quote = false;
    std::size_t unclosed_quote_line = 0;
};

// Reads fields until the text or `max_rows` rows end, handing each field to
// sink.field(text) and each row's end to sink.row_end(). A quotation mark
// opens a quoted field only at the start of a field; after the closing mark,
// any further characters up to the separator still belong to the field.
template <class Sink>
// NOLINTNEXTLINE(readability-function-cognitive-complexity): the reader's states, in one pass
ParseEnd parse_fields(std::string_view text, char separator, Sink& sink, std::size_t max_rows) {
    ParseEnd end;
    std::string quoted;  // the field being read, when it is quoted
    std::size_t pos = 0;
    std::size_t line = 1;
    std::size_t rows = 0;
    bool row_open = false;  // something (if only a separator) stands on this row

    const auto skip_line_end = [&] {
        if (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ++pos;
        ++pos;
        ++line;
    };
    const char stops[] = {separator, '\r', '\n', '\0'};

    while (pos < text.size() && rows < max_rows) {
        row_open = true;
        bool is_quoted = false;
        if (text[pos] == '"') {
            is_quoted = true;
            quoted.clear();
            const std::size_t opened_at = line;
            ++pos;
            for (;;) {
                const std::size_t stop = text.find_first_of("\"\r\n", pos);
                if (stop == std::string_view::npos) {
                    end.unclosed_quote = true;
                    end.unclosed_quote_line = opened_at;
                    return end;
                }
                quoted.append(text.substr(pos, stop - pos));
                pos = stop;
                if (text[pos] == '"') {
                    if (pos + 1 < text.size() && text[pos + 1] == '"') {
                        quoted += '"';
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                quoted += '\n';  // a line break inside the field, in any convention
                skip_line_end();
            }
        }
        std::size_t stop = text.find_first_of(stops, pos);
        if (stop == std::string_view::npos) stop = text.size();
        if (is_quoted) {
            quoted.append(text.substr(pos, stop - pos));
            sink.field(quoted);
        } else {
            sink.field(text.substr(pos, stop - pos));
        }
        pos = stop;
        if (pos == text.size()) break;
        if (text[pos] == separator) {
            ++pos;
            if (pos == text.size()) sink.field({});  // the last field is empty
        } else {
            skip_line_end();
            sink.row_end();
            ++rows;
            row_open = false;
        }
    }
    if (row_open && rows < max_rows) sink.row_end();
    return end;
}

struct TableSink {
    CsvTable& table;
    void field(std::string_view text) { table.add_cell(text); }
    void row_end() { table.end_row(); }
};

// How the rows of a sample are built: the number of fields of each row,
// and the first row's first cells.
struct SampleSink {
    std::map<std::size_t, std::size_t> rows_by_width;
    std::size_t rows = 0;
    std::vector<std::string> first_row;
    std::size_t fields = 0;
    bool blank = true;

    void field(std::string_view text) {
        if (rows == 0 && first_row.size() < max_import_columns) first_row.emplace_back(text);
        ++fields;
        blank = blank && is_blank_text(text);
    }
    void row_end() {
        // Empty lines say nothing about the separator; rows of empty fields do.
        if (!(fields == 1 && blank)) {
            ++rows_by_width[fields];
            ++rows;
        } else if (rows == 0) {
            first_row.clear();
        }
        fields = 0;
        blank = true;
    }
};

std::size_t count_known_headings(const std::vector<std::string>& row) {
    std::size_t count = 0;
    for (const std::string& cell : row) count += header_role(cell) ? 1 : 0;
    return count;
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

SeparatorScore score_separator(std::string_view text, char separator) {
    SampleSink sample;
    const ParseEnd end = parse_fields(text, separator, sample, separator_sample_rows);
    SeparatorScore score;
    // An open quotation mark counts only when the sample reaches the text's end.
    score.closed = !end.unclosed_quote;
    if (sample.rows == 0) return score;
    for (const auto& [width, count] : sample.rows_by_width) {
        if (count >= score.agreeing) {  // a tie goes to the wider
            score.agreeing = count;
            score.fields = width;
        }
    }
    score.rows = sample.rows;
    score.splits = score.fields > 1;
    score.headings = count_known_headings(sample.first_row);
    return score;
}

}  // namespace

CsvTable parse_csv(std::string_view text, char separator) {
    CsvTable table;
    TableSink sink{table};
    const ParseEnd end = parse_fields(text, separator, sink, static_cast<std::size_t>(-1));
    if (end.unclosed_quote) {
        throw ImportError("In Zeile " + std::to_string(end.unclosed_quote_line) +
                          " beginnt ein Feld mit einem Anführungszeichen, das bis zum Ende der Datei nicht "
                          "geschlossen wird.");
    }
    return table;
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

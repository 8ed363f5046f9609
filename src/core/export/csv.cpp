#include "export/csv.h"

namespace {

// One look at each byte: find_first_of would search the four characters
// for every byte of the field.
bool needs_quotes(std::string_view field) {
    for (const char c : field) {
        if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
    }
    return false;
}

}  // namespace

void CsvWriter::write_row(std::initializer_list<std::string_view> fields) {
    bool first = true;
    for (std::string_view field : fields) {
        if (!first) out_ += ',';
        first = false;
        write_field(field);
    }
    out_ += "\r\n";
}

void CsvWriter::write_field(std::string_view field) {
    if (!needs_quotes(field)) {
        out_ += field;
        return;
    }
    out_ += '"';
    for (char c : field) {
        if (c == '"') out_ += '"';
        out_ += c;
    }
    out_ += '"';
}

/*
 * Appends CSV rows to out_, quoting only the fields that hold a separator, quotation mark or line
 * break.
 */
#include "csv.h"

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
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out_ += field;
        return;
    }
    out_ += '"';
    for (char c : field) {
        // Doubles an inner mark: a"b becomes "a""b".
        if (c == '"') out_ += '"';
        out_ += c;
    }
    out_ += '"';
}

#pragma once
// The label file's CSV dialect: "," between fields; a field holding ",", '"',
// CR or LF is quoted with inner quotation marks doubled; every other field,
// empty ones too, stands bare; every row ends with CR LF.

#include <initializer_list>
#include <string>
#include <string_view>

class CsvWriter {
public:
    explicit CsvWriter(std::string& out) : out_(out) {}
    void write_row(std::initializer_list<std::string_view> fields);

private:
    void write_field(std::string_view field);
    std::string& out_;
};

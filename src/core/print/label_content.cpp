#include "print/label_content.h"

namespace {

std::string one_line(const std::string& text) {
    std::string line;
    line.reserve(text.size());
    for (char c : text) line += (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string sender_line(const SenderLines& sender) {
    std::string line;
    for (const std::string& part : sender.lines) {
        const std::string text = one_line(part);
        if (text.empty()) continue;
        if (!line.empty()) line += ", ";
        line += text;
    }
    return line;
}

std::vector<std::string> recipient_lines(const AddressRecord& record) {
    std::vector<std::string> lines;
    for (std::string_view key : {record_key::firma, record_key::name, record_key::strasse, record_key::plzort}) {
        std::string line = one_line(text_of(record, key));
        if (!line.empty()) lines.push_back(std::move(line));
    }
    return lines;
}

PageCount count_pages(CountSum labels, std::size_t cells_per_page, int start_position) {
    if (labels <= 0 || cells_per_page == 0) return {0, 0};
    const auto cells = static_cast<CountSum>(cells_per_page);
    const CountSum skipped = start_position - 1;
    return {labels, (skipped + labels + cells - 1) / cells};
}

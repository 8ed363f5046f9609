#include "print/label_content.h"

#include <optional>

#include "record/count.h"
#include "record/record_order.h"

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

LabelList collect_labels(const AddressList& addresses) { return collect_labels(list_order(addresses)); }

LabelList collect_labels(std::span<const AddressRecord* const> addresses) {
    // The export's check, made as the labels are collected: the first active
    // address whose count is no whole number ends it, and nothing is kept.
    LabelList list;
    for (const AddressRecord* const place : addresses) {
        const AddressRecord& record = *place;
        if (!is_active(record)) continue;
        const std::optional<std::int64_t> count = labels_of_count(text_of(record, record_key::anzahl));
        if (!count) throw InvalidCountError(record);
        if (*count <= 0) continue;
        list.runs.push_back({record, *count});
        list.total += *count;
    }
    return list;
}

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

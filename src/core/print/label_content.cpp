/*
 * Turns an address record and a sender into the lines printed on a label, and a number of labels
 * into a number of sheets. Each sender or recipient line first passes through one_line, and what
 * comes out empty is dropped.
 */
#include "print/label_content.h"

#include <algorithm>

namespace {

std::string one_line(const std::string& text) {
    std::string line;
    line.reserve(text.size());
    // Line breaks, tabs and other control characters would be drawn as
    // boxes or break the line: each is a space.
    for (char c : text) line += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? ' ' : c;
    const std::size_t first = line.find_first_not_of(' ');
    // A text of nothing but blanks comes out empty, which the callers take as a line to leave out.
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

PageCount count_pages(CountSum labels, std::size_t cells_per_page, std::size_t free_on_first_page) {
    if (labels <= 0 || cells_per_page == 0) return {0, 0};
    const auto cells = static_cast<CountSum>(cells_per_page);
    const auto first = static_cast<CountSum>(std::min(free_on_first_page, cells_per_page));
    if (first == 0) return {labels, (labels + cells - 1) / cells};
    if (labels <= first) return {labels, 1};
    // Adding cells - 1 rounds the division up: with 24 cells, 5 of them free on the first sheet,
    // 30 labels give 1 + (25 + 23) / 24 = 3 pages.
    return {labels, 1 + (labels - first + cells - 1) / cells};
}

std::string labels_text(CountSum labels) { return decimal_text(labels) + (labels == 1 ? " Etikett" : " Etiketten"); }

std::string pages_text(CountSum pages) { return decimal_text(pages) + (pages == 1 ? " Seite" : " Seiten"); }

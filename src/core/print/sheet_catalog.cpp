#include "print/sheet_catalog.h"

#include <algorithm>
#include <unordered_set>

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string lowered(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), lower);
    return result;
}

}  // namespace

bool natural_less(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (is_digit(a[i]) && is_digit(b[j])) {
            std::size_t end_a = i;
            std::size_t end_b = j;
            while (end_a < a.size() && is_digit(a[end_a])) ++end_a;
            while (end_b < b.size() && is_digit(b[end_b])) ++end_b;
            // Without leading zeros, a longer run is a larger number.
            std::string_view digits_a = a.substr(i, end_a - i);
            std::string_view digits_b = b.substr(j, end_b - j);
            while (digits_a.size() > 1 && digits_a.front() == '0') digits_a.remove_prefix(1);
            while (digits_b.size() > 1 && digits_b.front() == '0') digits_b.remove_prefix(1);
            if (digits_a.size() != digits_b.size()) return digits_a.size() < digits_b.size();
            if (digits_a != digits_b) return digits_a < digits_b;
            i = end_a;
            j = end_b;
            continue;
        }
        const char ca = lower(a[i]);
        const char cb = lower(b[j]);
        if (ca != cb) return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb);
        ++i;
        ++j;
    }
    if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
    return a < b;  // the same but for case or leading zeros: any fixed order
}

SheetCatalog::SheetCatalog(const std::string& template_directory) : sheets_(built_in_sheets()) {
    std::vector<LabelSheet> templates = load_glabels_templates(template_directory);
    std::stable_sort(templates.begin(), templates.end(),
                     [](const LabelSheet& a, const LabelSheet& b) { return natural_less(a.name, b.name); });
    std::unordered_set<std::string> names;
    for (const LabelSheet& sheet : sheets_) names.insert(sheet.name);
    sheets_.reserve(sheets_.size() + templates.size());
    for (LabelSheet& sheet : templates) {
        if (names.insert(sheet.name).second) sheets_.push_back(std::move(sheet));
    }
}

const LabelSheet* SheetCatalog::find(std::string_view name) const {
    for (const LabelSheet& sheet : sheets_) {
        if (sheet.name == name) return &sheet;
    }
    return nullptr;
}

std::vector<const LabelSheet*> SheetCatalog::search(std::string_view text) const {
    const std::string wanted = lowered(text);
    std::vector<const LabelSheet*> found;
    for (const LabelSheet& sheet : sheets_) {
        if (lowered(sheet.name).find(wanted) != std::string::npos) found.push_back(&sheet);
    }
    return found;
}

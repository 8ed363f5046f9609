#include "model/address_search.h"

#include <algorithm>

#include "settings/ini.h"

namespace {

bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string fold_for_search(std::string_view text) {
    if (!is_ascii(text)) return lower_key(text);
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string folded_search_text(const AddressRecord& record) {
    std::string out;
    for (std::string_view key : text_keys) {
        out += fold_for_search(text_of(record, key));
        out += '\0';
    }
    return out;
}

AddressSearch::AddressSearch(std::string_view typed) : needle_(fold_for_search(typed)) { std::erase(needle_, '\0'); }

bool AddressSearch::matches(const AddressRecord& record) const {
    if (needle_.empty()) return true;
    return std::any_of(text_keys.begin(), text_keys.end(), [&](std::string_view key) {
        return fold_for_search(text_of(record, key)).find(needle_) != std::string::npos;
    });
}

bool AddressSearch::matches_folded(std::string_view folded_text) const {
    return folded_text.find(needle_) != std::string_view::npos;
}

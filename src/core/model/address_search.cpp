/*
 * Folds record texts and typed text into comparable bytes, then looks for one inside the other.
 * Record texts get a single form, the typed text up to two, and a hit on either is a match. A
 * record can be folded on the spot or beforehand; both ways end in the same comparison.
 */
#include "model/address_search.h"

#include <algorithm>

#include "settings/ini.h"
#include "system/ascii.h"

namespace {

bool is_ascii(std::string_view text) {
    // Without the cast, a signed char from 0x80 up would be negative and pass as ASCII.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The lower-case letters that German spells two ways, in UTF-8, and the
// plain vowel of each umlaut.
constexpr std::string_view sharp_s = "\xC3\x9F";
struct Umlaut {
    std::string_view letter;
    char vowel;
};
constexpr Umlaut umlauts[] = {{"\xC3\xA4", 'a'}, {"\xC3\xB6", 'o'}, {"\xC3\xBC", 'u'}};

// "ß" as "ss", and each umlaut as its vowel, followed by `after_vowel`
// ("" or "e").
std::string spell_out(std::string_view lower, std::string_view after_vowel) {
    std::string out;
    // The result never outgrows the input: "ß" and "ss" are both two bytes, and an umlaut's two
    // become one or two.
    out.reserve(lower.size() + 8);
    std::size_t pos = 0;
    while (pos < lower.size()) {
        const std::string_view rest = lower.substr(pos);
        if (static_cast<unsigned char>(rest.front()) == 0xC3 && rest.size() >= 2) {
            if (rest.starts_with(sharp_s)) {
                out += "ss";
                pos += 2;
                continue;
            }
            const auto umlaut = std::find_if(std::begin(umlauts), std::end(umlauts),
                                             [&](const Umlaut& u) { return rest.starts_with(u.letter); });
            if (umlaut != std::end(umlauts)) {
                out += umlaut->vowel;
                out += after_vowel;
                pos += 2;
                continue;
            }
        }
        // Other letters pass through byte by byte, so "é" keeps both its bytes.
        out += rest.front();
        ++pos;
    }
    return out;
}

// "ae", "oe", "ue" as the umlaut's vowel alone.
std::string umlauts_from_pairs(std::string_view folded) {
    std::string out;
    out.reserve(folded.size());
    for (std::size_t i = 0; i < folded.size(); ++i) {
        out += folded[i];
        const char c = folded[i];
        // Skips the "e" after the copied vowel: "mueller" gives "muller", but "michael" gives
        // "michal", which is why the written-out form is searched too.
        if ((c == 'a' || c == 'o' || c == 'u') && i + 1 < folded.size() && folded[i + 1] == 'e') ++i;
    }
    return out;
}

}  // namespace

std::string fold_for_search(std::string_view text) {
    if (is_ascii(text)) return ascii_lower(text);
    // Pairs stay as they are here: "Mueller" becomes "mueller", while "Müller" becomes "muller".
    return spell_out(lower_key(text), "");
}

std::string folded_search_text(const AddressRecord& record) {
    std::string out;
    for (std::string_view key : text_keys) {
        out += fold_for_search(text_of(record, key));
        out += '\0';
    }
    return out;
}

AddressSearch::AddressSearch(std::string_view typed) {
    std::string lower = is_ascii(typed) ? ascii_lower(typed) : lower_key(typed);
    std::erase(lower, '\0');
    // "Müller" gives "muller" here and "mueller" below; "strasse" gives the same text twice, so
    // the second is cleared to save a search.
    needle_ = umlauts_from_pairs(spell_out(lower, ""));
    written_out_ = spell_out(lower, "e");
    if (written_out_ == needle_) written_out_.clear();
}

bool AddressSearch::matches(const AddressRecord& record) const {
    if (needle_.empty()) return true;
    return std::any_of(text_keys.begin(), text_keys.end(),
                       [&](std::string_view key) { return matches_folded(fold_for_search(text_of(record, key))); });
}

bool AddressSearch::matches_folded(std::string_view folded_text) const {
    if (folded_text.find(needle_) != std::string_view::npos) return true;
    // The empty form must be skipped, since an empty string is found in every text.
    return !written_out_.empty() && folded_text.find(written_out_) != std::string_view::npos;
}

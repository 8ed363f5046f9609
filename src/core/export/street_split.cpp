/*
 * Splits the text of a street by trying one rule after another and returning at the first that
 * fits. The text is trimmed, tested for a post office box, then cut at commas into parts on which
 * the three house number rules run in turn. The parts are views into the caller's text, copied
 * into strings only when the result is filled, so they must not outlive that text. Each rule
 * relies on is_house_number, which accepts a text only when it can read it to its end.
 */
#include "export/street_split.h"

#include <optional>
#include <vector>

#include "system/ascii.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Commas go as well as blanks, so a stray ", " at either end never becomes part of a street or
// number. Nothing is copied.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == ',')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == ',')) text.remove_suffix(1);
    return text;
}

// Digits, perhaps a blank and one or two letters: "12", "12a", "7 b".
std::size_t number_unit(std::string_view text, std::size_t pos) {
    // The result is the length read from `pos`, not a position; 0 means that no digit stands
    // there.
    const std::size_t start = pos;
    while (pos < text.size() && is_digit(text[pos])) ++pos;
    if (pos == start) return 0;
    std::size_t letters = pos;
    if (letters < text.size() && text[letters] == ' ') ++letters;
    // Up to three letters are read so that a longer word shows itself: in "12 Rue" the third
    // letter rules the word out and the unit stays "12", length 2, while "7 b" gives 3.
    std::size_t end = letters;
    while (end < text.size() && end - letters < 3 && is_ascii_letter(text[end])) ++end;
    if (end > letters && end - letters <= 2 && (end == text.size() || !is_ascii_letter(text[end]))) pos = end;
    return pos - start;
}

// Whether the whole text is one house number ("3-5", "12 a", "12/14").
bool is_house_number(std::string_view text) {
    text = trim(text);
    std::size_t pos = number_unit(text, 0);
    if (pos == 0) return false;
    while (pos < text.size()) {
        // After a unit only a joiner may follow, with blanks around it allowed. "12/14" reads 2
        // characters, the slash, then 2 more and is accepted; "12 Rue" fails here because "R" is
        // no joiner.
        std::size_t at = pos;
        while (at < text.size() && text[at] == ' ') ++at;
        if (at == text.size() || (text[at] != '-' && text[at] != '/' && text[at] != '+')) return false;
        ++at;
        while (at < text.size() && text[at] == ' ') ++at;
        const std::size_t unit = number_unit(text, at);
        if (unit == 0) {
            // "12 a-c": a range of letters after the number
            std::size_t end = at;
            while (end < text.size() && is_ascii_letter(text[end])) ++end;
            // A joiner with nothing usable after it, as in "3-", makes the whole text no house
            // number.
            if (end == at || end - at > 2) return false;
            pos = end;
        } else {
            pos = at + unit;
        }
    }
    return true;
}

bool has_letter(std::string_view text) {
    for (char c : text) {
        // Bytes from 0x80 on belong to UTF-8 characters outside ASCII, so a name written only with
        // such letters counts too.
        if (is_ascii_letter(c) || static_cast<unsigned char>(c) >= 0x80) return true;
    }
    return false;
}

std::vector<std::string_view> parts_of(std::string_view text) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t comma = text.find(',');
        const std::string_view part = trim(text.substr(0, comma));
        // Empty parts are dropped, so "a,, b" gives two parts and the indexes used by split_street
        // count only parts with text.
        if (!part.empty()) parts.push_back(part);
        if (comma == std::string_view::npos) return parts;
        text.remove_prefix(comma + 1);
    }
}

// Joins the parts from `from` up to but not including `to`; an empty range gives "".
std::string joined(const std::vector<std::string_view>& parts, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) {
        if (!out.empty()) out += ", ";
        out += parts[i];
    }
    return out;
}

// "Postfach 10 02 33": the box's digits; none when the text is no box.
std::optional<std::string> po_box_number(std::string_view text) {
    constexpr std::string_view word = "postfach";
    if (!starts_with_ascii_nocase(text, word)) return std::nullopt;
    std::string digits;
    for (char c : text.substr(word.size())) {
        if (is_digit(c)) {
            digits += c;
        } else if (c != ' ' && c != ':' && c != '.') {
            // Any other character ends the attempt, which keeps a street such as "Postfachweg 3"
            // from being taken for a box.
            return std::nullopt;
        }
    }
    // The word alone, without digits, is no box; split_street then keeps it as an unsplit street.
    if (digits.empty()) return std::nullopt;
    return digits;
}

}  // namespace

StreetParts split_street(std::string_view strasse) {
    StreetParts out;
    const std::string_view text = trim(strasse);
    // Set before any rule runs, so a text that fits none comes back whole with `split` false.
    out.street = std::string(text);
    if (const auto box = po_box_number(text)) {
        out.split = true;
        out.po_box = true;
        out.street = "Postfach";
        out.number = *box;
        return out;
    }
    const std::vector<std::string_view> parts = parts_of(text);
    if (parts.empty()) return out;
    // "Am Markt 3-5": the number at the end of the first part that has one,
    // after a street name of more than a letter ("Q 7" is a block of
    // Mannheim's, which has its number after a comma).
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string_view part = parts[i];
        // Blanks are tried from the left, so the longest number wins: "Weg 3 - 5" splits into
        // "Weg" and "3 - 5", not at the last blank. In "Am Markt 7 b" the first blank leaves
        // "Markt 7 b", which is no number; the second leaves "7 b".
        for (std::size_t blank = part.find(' '); blank != std::string_view::npos; blank = part.find(' ', blank + 1)) {
            const std::string_view street = trim(part.substr(0, blank));
            const std::string_view number = trim(part.substr(blank + 1));
            if (street.size() < 2 || !has_letter(street) || !is_house_number(number)) continue;
            out.split = true;
            // Parts before the matching one stay in the street: "Hinterhaus, Am Markt 3" gives
            // "Hinterhaus, Am Markt" and "3".
            out.street = joined(parts, 0, i);
            if (!out.street.empty()) out.street += ", ";
            out.street += street;
            out.number = std::string(number);
            out.extra = joined(parts, i + 1, parts.size());
            return out;
        }
    }
    // "Q 7, 12": the number stands alone after the street.
    for (std::size_t i = 1; i < parts.size(); ++i) {
        // The letter test keeps "5, 12" unsplit, since two numbers name no street.
        if (is_house_number(parts[i]) && has_letter(joined(parts, 0, i))) {
            out.split = true;
            out.street = joined(parts, 0, i);
            out.number = std::string(parts[i]);
            out.extra = joined(parts, i + 1, parts.size());
            return out;
        }
    }
    // "12 Rue de Rivoli": the number first, as in France or Britain.
    const std::string_view first = parts.front();
    if (const std::size_t blank = first.find(' '); blank != std::string_view::npos) {
        // Only the text up to the first blank is tested as the number; the remainder of this part
        // is the street and the later parts become the extra.
        const std::string_view number = first.substr(0, blank);
        const std::string_view street = trim(first.substr(blank + 1));
        if (is_house_number(number) && has_letter(street)) {
            out.split = true;
            out.street = std::string(street);
            out.number = std::string(number);
            out.extra = joined(parts, 1, parts.size());
        }
    }
    return out;
}

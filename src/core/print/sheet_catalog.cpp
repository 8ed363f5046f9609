/*
 * Keeps the label sheets in one list and finds them by exact name, by search words or by what a
 * user typed. The constructor fills the list with the built-in sheets, then the user's templates,
 * then the collection's; the first sheet with a name wins, so names stay unique. look_up() tries
 * find(), then a comparison without case, then search(), and otherwise builds a message with the
 * nearest names. The pointers handed out lead into the catalog's own list, so they depend on the
 * catalog and on no add() coming in between.
 */
#include "print/sheet_catalog.h"

#include <algorithm>
#include <sstream>
#include <unordered_set>

#include "system/utf8.h"

namespace {

// Changes ASCII letters only. Bytes of UTF-8 letters pass unchanged, so "Ä" and "ä" remain
// different.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_space(char c) { return c == ' ' || c == '\t'; }

std::string lowered(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), lower);
    return result;
}

// The form in which the search compares texts: lower case, "," in numbers as
// ".", and a size written "70 x 36", "70X36" or "70×36" as "70x36".
std::string search_form(std::string_view text) {
    std::string in = lowered(text);
    // "×" takes two bytes in UTF-8, hence the 2. The next search starts at the "x" just put in.
    for (std::size_t at = in.find("×"); at != std::string::npos; at = in.find("×", at)) in.replace(at, 2, "x");
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        // Only a comma directly between digits is a decimal sign: "70,5" becomes "70.5", while
        // "70, 36" keeps its comma.
        if (c == ',' && !out.empty() && is_digit(out.back()) && i + 1 < in.size() && is_digit(in[i + 1])) {
            out += '.';
            continue;
        }
        if (is_space(c) || c == 'x') {
            // Between a number and a number, "x" with blanks around it joins them.
            std::size_t j = i;
            while (j < in.size() && is_space(in[j])) ++j;
            if (j < in.size() && in[j] == 'x' && !out.empty() && is_digit(out.back())) {
                std::size_t k = j + 1;
                while (k < in.size() && is_space(in[k])) ++k;
                // For "70 x 36" the scan starts at the first blank, `j` finds the "x" and `k` the
                // "3". One "x" is written, and `i` is set just before the "3" because the loop
                // steps on. If any condition fails, the character is copied as it is, so the "x"
                // in "max 70" stays an ordinary letter.
                if (k < in.size() && is_digit(in[k])) {
                    out += 'x';
                    i = k - 1;
                    continue;
                }
            }
        }
        out += c;
    }
    return out;
}

// Text of nothing but blanks gives no words at all, a case look_up() has to handle.
std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_space(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !is_space(text[i])) ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

std::string haystack_of(const LabelSheet& sheet) {
    // The blank keeps the end of the name and the start of the description apart; search words
    // contain no blanks, so none can match across the two.
    return search_form(sheet.name) + " " + search_form(sheet.description);
}

// Edits (insert, delete, replace a byte) between two names, case aside.
std::size_t distance(std::string_view a, std::string_view b) {
    const std::string x = lowered(a);
    const std::string y = lowered(b);
    // One row of the edit table is enough: row[j] is the distance between the part of `x` handled
    // so far and the first j bytes of `y`. It starts with an empty `x`, where j bytes have to be
    // inserted.
    std::vector<std::size_t> row(y.size() + 1);
    for (std::size_t j = 0; j <= y.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= x.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= y.size(); ++j) {
            // The old value is saved before it is overwritten, since it is the diagonal neighbour
            // of the next column. "3422" and "3424" end at 1.
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[y.size()];
}

std::string quoted_names(const std::vector<const LabelSheet*>& sheets, std::size_t most) {
    std::string text;
    for (std::size_t i = 0; i < sheets.size() && i < most; ++i) {
        if (i > 0) text += ", ";
        text += "\"" + sheets[i]->name + "\"";
    }
    // With seven sheets and `most` at 5, the five names are followed by " und 2 weitere".
    if (sheets.size() > most) text += " und " + std::to_string(sheets.size() - most) + " weitere";
    return text;
}

}  // namespace

// Orders names as people count: "L2" comes before "L10". Runs of digits are compared as text by
// length and then digit by digit, without conversion, so a run of any length cannot overflow.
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
            // The numbers are equal, but their runs may differ in length, as "007" and "7" do, so
            // each side moves past its own.
            i = end_a;
            j = end_b;
            continue;
        }
        const char ca = lower(a[i]);
        const char cb = lower(b[j]);
        // Compared as unsigned, so UTF-8 letters come after ASCII whether or not char is signed.
        if (ca != cb) return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb);
        ++i;
        ++j;
    }
    // One name ran out first, and the one with less left goes ahead: "L7" before "L7 A".
    if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
    return a < b;  // the same but for case or leading zeros: any fixed order
}

SheetCatalog::SheetCatalog(const std::string& template_directory, const std::vector<std::string>& user_directories,
                           std::ostream* notes) {
    const auto& built_in = built_in_sheets();
    sheets_.assign(built_in.begin(), built_in.end());
    std::unordered_set<std::string> names;
    for (const LabelSheet& sheet : sheets_) names.insert(sheet.name);
    const auto add_sorted = [&](std::vector<LabelSheet> templates) {
        // Templates of the same name keep the order in which they were loaded, so the first loaded
        // is the one that stays.
        std::stable_sort(templates.begin(), templates.end(),
                         [](const LabelSheet& a, const LabelSheet& b) { return natural_less(a.name, b.name); });
        for (LabelSheet& sheet : templates) {
            // insert() reports whether the name was new; a sheet whose name is taken is dropped.
            // The user's templates are added before the collection's and so take precedence over
            // them.
            if (names.insert(sheet.name).second) sheets_.push_back(std::move(sheet));
        }
    };
    if (!user_directories.empty()) {
        // The loader needs a stream to write to, so without `notes` its messages go into one that
        // is thrown away.
        std::ostringstream unheard;
        add_sorted(load_user_templates(user_directories, notes ? *notes : unheard, template_directory));
    }
    add_sorted(load_glabels_templates(template_directory));
}

const LabelSheet* SheetCatalog::find(std::string_view name) const {
    for (const LabelSheet& sheet : sheets_) {
        if (sheet.name == name) return &sheet;
    }
    return nullptr;
}

std::vector<const LabelSheet*> SheetCatalog::search(std::string_view text) const {
    const std::vector<std::string> words = words_of(search_form(text));
    std::vector<const LabelSheet*> found;
    for (const LabelSheet& sheet : sheets_) {
        const std::string haystack = haystack_of(sheet);
        // Each word must occur somewhere in the name or description, in any order and also inside
        // a longer word. Without words the condition holds for each sheet, so blank text finds the
        // whole catalog.
        if (std::all_of(words.begin(), words.end(),
                        [&](const std::string& word) { return haystack.find(word) != std::string::npos; })) {
            found.push_back(&sheet);
        }
    }
    return found;
}

SheetCatalog::Lookup SheetCatalog::look_up(std::string_view text) const {
    // The full name comes first, so a sheet whose name also occurs within other names can still be
    // chosen.
    if (const LabelSheet* exact = find(text)) return {exact, ""};
    const std::string wanted = lowered(text);
    for (const LabelSheet& sheet : sheets_) {
        if (lowered(sheet.name) == wanted) return {&sheet, ""};
    }
    const std::string given = "\"" + shortened_utf8(text, 200) + "\"";
    const std::vector<const LabelSheet*> found =
        words_of(search_form(text)).empty() ? std::vector<const LabelSheet*>{} : search(text);
    if (found.size() == 1) return {found.front(), ""};
    if (found.size() > 1) {
        return {nullptr, "Zu " + given + " passen " + std::to_string(found.size()) +
                             " Etikettenbögen: " + quoted_names(found, 5) + ". Bitte genauer angeben."};
    }
    // Ties go in catalog order.
    std::vector<std::pair<std::size_t, const LabelSheet*>> by_distance;
    // Names are short; a longer text is no name anyone meant.
    const std::string_view compared = text.substr(0, 100);
    for (const LabelSheet& sheet : sheets_) by_distance.emplace_back(distance(compared, sheet.name), &sheet);
    // Keeps the loop below within the list when the catalog has fewer than three sheets.
    const std::size_t closest = std::min<std::size_t>(3, by_distance.size());
    std::stable_sort(by_distance.begin(), by_distance.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const LabelSheet*> nearest;
    for (std::size_t i = 0; i < closest; ++i) nearest.push_back(by_distance[i].second);
    return {nullptr,
            "Den Etikettenbogen " + given + " gibt es nicht. Am ähnlichsten: " + quoted_names(nearest, 3) + "."};
}

// A sheet with a known name is replaced where it stands and keeps its place in the list. A new one
// goes in right after the leading built-in sheets, ahead of the templates loaded earlier.
const LabelSheet& SheetCatalog::add(LabelSheet sheet) {
    for (LabelSheet& known : sheets_) {
        if (known.name == sheet.name) {
            known = std::move(sheet);
            return known;
        }
    }
    auto after_built_in = std::find_if(sheets_.begin(), sheets_.end(), [](const LabelSheet& s) { return !s.built_in; });
    return *sheets_.insert(after_built_in, std::move(sheet));
}

std::string sheet_list_line(const LabelSheet& sheet) { return sheet.name + " – " + sheet.description; }

/*
 * Translates between the print dialog's values and the texts in the settings file. Reading is
 * lenient: missing or malformed text gives a default or nullopt instead of an exception. Names of
 * sheets and printers pass through settings_key_of() on reading and on writing, so both sides meet
 * at the same key. Position lists and numbers have a pair of functions each, one for either
 * direction, and the two must be changed together.
 */
#include "print/print_settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <locale>
#include <sstream>

#include "settings/config.h"

namespace {
constexpr const char* section = "etiketten";
constexpr const char* sheet_key = "bogen";
constexpr const char* sender_key = "absender";
constexpr const char* choice_key = "auswahl";
constexpr const char* free_section = "etiketten-frei";
constexpr const char* calibration_section = "drucker-einrichtung";

struct ChoiceWord {
    AddressChoice choice;
    const char* word;
};
// Serves both reading and writing. A choice without a row here would not be written, and the word
// saved before would stay.
constexpr ChoiceWord choice_words[] = {
    {AddressChoice::all_active, "alle"}, {AddressChoice::shown, "angezeigt"}, {AddressChoice::selected, "ausgewählt"}};

// Gives one part more than there are separators, empty ones included: "1,,3" gives "1", "" and
// "3", and "" gives one empty part, so the result has at least one element. The parts are views
// into `text` and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

std::optional<int> position_of(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be the number: for "12a" the parser stops before the end, which is
    // refused. Accepted are 1 to 100000.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 1 || value > 100000) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<double> stored_number(std::string_view text) {
    double value = 0;
    // std::from_chars ignores the locale and expects a decimal point. It also reads "inf" and
    // "nan", hence the test for a finite value.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::string stored_number_text(double value) {
    std::ostringstream out;
    // The classic locale keeps the decimal point and leaves out digit grouping, so stored_number()
    // can read the text back.
    out.imbue(std::locale::classic());
    // Ten significant digits hide binary rounding: 0.1 + 0.2 is written as "0.3".
    out.precision(10);
    out << value;
    return out.str();
}

PrintSettings read_print_settings(Config& config) {
    PrintSettings settings;
    settings.sheet_name = config.get(section, sheet_key);
    settings.print_sender = config.get(section, sender_key) != "0";
    const std::string choice = config.get(section, choice_key);
    for (const ChoiceWord& word : choice_words) {
        // An unknown word matches no row and leaves the default of PrintSettings in place.
        if (choice == word.word) settings.choice = word.choice;
    }
    return settings;
}

void write_print_settings(Config& config, const PrintSettings& settings) {
    config.set(section, sheet_key, settings.sheet_name);
    config.set(section, sender_key, settings.print_sender ? "1" : "0");
    for (const ChoiceWord& word : choice_words) {
        if (settings.choice == word.choice) config.set(section, choice_key, word.word);
    }
}

// Only the exact saved name counts, without the looser matching of look_up(). The pointer leads
// into the catalog, which must outlive the result.
SheetChoice choose_sheet(const SheetCatalog& catalog, const std::string& saved_name) {
    if (const LabelSheet* sheet = catalog.find(saved_name)) return {sheet, false};
    return {&catalog.default_sheet(), !saved_name.empty()};
}

// "Zweckform 3422" becomes "zweckform_203422". An underscore is itself written as "_5f", so it
// cannot be mistaken for the start of a code. Names that differ only in the case of A to Z share
// one key.
std::string settings_key_of(const std::string& name) {
    static const char hex[] = "0123456789abcdef";
    std::string key;
    for (const char c : name) {
        // Bytes of UTF-8 letters can be negative as char; unsigned, they give valid indexes into
        // `hex`: "ä" becomes "_c3_a4".
        const auto byte = static_cast<unsigned char>(c);
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.') {
            key += c;
        } else if (c >= 'A' && c <= 'Z') {
            key += static_cast<char>(c - 'A' + 'a');
        } else {
            key += '_';
            key += hex[byte >> 4];
            key += hex[byte & 15];
        }
    }
    return key;
}

std::string positions_text(const std::vector<int>& positions) {
    std::vector<int> sorted = positions;
    std::sort(sorted.begin(), sorted.end());
    // Sorted and without duplicates, each next number of a run is exactly one larger, which the
    // loop below relies on.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::string text;
    // `i` is the start of a run and `j` its end: 1, 2, 3, 4, 7 gives "1-4, 7".
    for (std::size_t i = 0; i < sorted.size();) {
        std::size_t j = i;
        while (j + 1 < sorted.size() && sorted[j + 1] == sorted[j] + 1) ++j;
        if (!text.empty()) text += ", ";
        text += std::to_string(sorted[i]);
        if (j > i) text += "-" + std::to_string(sorted[j]);
        i = j + 1;
    }
    return text;
}

std::optional<std::vector<int>> parse_positions(const std::string& text) {
    std::vector<int> positions;
    // Blank text is a valid, empty list, not nullopt.
    if (trimmed(text).empty()) return positions;
    for (const std::string_view part : split(text, ',')) {
        const std::vector<std::string_view> ends = split(trimmed(part), '-');
        if (ends.size() > 2) return std::nullopt;
        const std::optional<int> first = position_of(trimmed(ends.front()));
        const std::optional<int> last = ends.size() == 2 ? position_of(trimmed(ends.back())) : first;
        // Refuses a reversed range such as "4-1" and limits how many numbers one entry can add:
        // "1-10001" still passes, "1-10002" does not.
        if (!first || !last || *last < *first || *last - *first > 10000) return std::nullopt;
        for (int p = *first; p <= *last; ++p) positions.push_back(p);
    }
    // Entries may overlap or come in any order: "3-6, 1-4" gives 1 to 6, each once.
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
}

std::optional<std::vector<int>> read_free_positions(Config& config, const std::string& sheet_name) {
    const std::string text = config.get(free_section, settings_key_of(sheet_name));
    // Tested here because parse_positions() would turn blank text into an empty list, while
    // callers expect nullopt when nothing is remembered.
    if (trimmed(text).empty()) return std::nullopt;
    return parse_positions(text);
}

void write_free_positions(Config& config, const std::string& sheet_name, const std::vector<int>& positions) {
    const std::string key = settings_key_of(sheet_name);
    // Nothing to forget where nothing was remembered: the file stays as it is.
    if (positions.empty() && config.get(free_section, key).empty()) return;
    // An empty list is stored as empty text, which read_free_positions() takes as nothing
    // remembered.
    config.set(free_section, key, positions_text(positions));
}

PrinterCalibration read_calibration(Config& config, const std::string& printer) {
    const std::string text = config.get(calibration_section, settings_key_of(printer));
    std::vector<std::string_view> words;
    for (const std::string_view word : split(text, ' ')) {
        if (!word.empty()) words.push_back(word);
    }
    // Needs exactly three words: right, down, scale. If one is missing, is no number, or the scale
    // is not above 0, the whole calibration falls back to the default rather than being used in
    // part.
    if (words.size() != 3) return {};
    const auto right = stored_number(words[0]);
    const auto down = stored_number(words[1]);
    const auto scale = stored_number(words[2]);
    if (!right || !down || !scale || *scale <= 0) return {};
    return {*right, *down, *scale};
}

void write_calibration(Config& config, const std::string& printer, const PrinterCalibration& calibration) {
    config.set(calibration_section, settings_key_of(printer),
               stored_number_text(calibration.right_mm) + " " + stored_number_text(calibration.down_mm) + " " +
                   stored_number_text(calibration.scale_percent));
}

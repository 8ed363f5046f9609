/*
 * Reads gLabels template files into LabelSheet values, with lengths in points. A loader gathers
 * the file names and paper sizes; a first pass then indexes the templates by name, and a second
 * works out each one's geometry, following a reference to an equivalent article where there is
 * one. Two passes are needed because the article referred to may stand later or in another file.
 * Templates that give no usable rectangular sheet are left out rather than ending the load, and
 * user files that yield nothing are reported to a stream.
 */
#include "print/glabels_templates.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <pugixml.hpp>
#include <set>
#include <string_view>
#include <utility>

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The result is a view into the caller's text and must not outlive it.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

// The element name without a namespace prefix ("gl:Template" is "Template").
std::string_view local_name(const pugi::xml_node& node) {
    std::string_view name = node.name();
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// A missing attribute reads as length 0, not as nullopt, because parse_template_length takes empty
// text for zero. Callers that need a positive size have to test for it themselves.
std::optional<double> length_of(const pugi::xml_node& node, const char* attribute) {
    double points = 0;
    if (!parse_template_length(node.attribute(attribute).value(), points)) return std::nullopt;
    return points;
}

// Unlike a length, a missing count is refused, since from_chars finds no number in empty text. The
// whole text must be the number, so "3x" fails, and the range of 1 to 1000 keeps a broken file
// from asking for a huge grid.
std::optional<int> count_of(const pugi::xml_node& node, const char* attribute) {
    const std::string_view text = trimmed(node.attribute(attribute).value());
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > 1000) {
        return std::nullopt;
    }
    return value;
}

using PaperSizes = std::map<std::string, std::pair<double, double>, std::less<>>;

// Sizes from the file are added to the built-in ones and replace them where the id is the same.
// US-Letter, for example, starts as 612 by 792 points.
PaperSizes read_paper_sizes(const std::string& directory) {
    // The two that nearly every template uses, should the file be missing.
    PaperSizes sizes = {{"A4", {mm(210), mm(297)}}, {"US-Letter", {8.5 * 72, 11 * 72}}};
    pugi::xml_document document;
    if (!document.load_file((directory + "/paper-sizes.xml").c_str())) return sizes;
    for (pugi::xml_node paper : document.document_element().children()) {
        if (local_name(paper) != "Paper-size") continue;
        const auto width = length_of(paper, "width");
        const auto height = length_of(paper, "height");
        // Needed besides the parse check: a missing width or height arrives here as 0.
        if (width && height && *width > 0 && *height > 0) {
            sizes[paper.attribute("id").value()] = {*width, *height};
        }
    }
    return sizes;
}

// The first label element of a template; only "Label-rectangle" is used.
pugi::xml_node label_element(const pugi::xml_node& template_node) {
    for (pugi::xml_node child : template_node.children()) {
        if (local_name(child).starts_with("Label-")) return child;
    }
    return {};
}

// The sheet of one template that describes its own geometry, or nothing when
// it is not rectangular or its numbers make no sheet.
// NOLINTNEXTLINE(readability-function-cognitive-complexity): each check of the template's numbers is one line
std::optional<LabelSheet> sheet_of(const pugi::xml_node& template_node, const PaperSizes& papers) {
    // The first label element decides. If it has another shape, a rectangle further down is not
    // looked for.
    const pugi::xml_node label = label_element(template_node);
    if (!label || local_name(label) != "Label-rectangle") return std::nullopt;

    LabelSheet sheet;
    const std::string_view size = template_node.attribute("size").value();
    // "Other" or no size at all means that the template gives its page's measures itself. Any
    // other value must be a known paper id; an unknown one drops the template, as no page size
    // could be worked out.
    if (size == "Other" || size.empty()) {
        const auto width = length_of(template_node, "width");
        const auto height = length_of(template_node, "height");
        if (!width || !height) return std::nullopt;
        sheet.page_width = *width;
        sheet.page_height = *height;
    } else {
        const auto paper = papers.find(size);
        if (paper == papers.end()) return std::nullopt;
        std::tie(sheet.page_width, sheet.page_height) = paper->second;
    }

    const auto label_width = length_of(label, "width");
    const auto label_height = length_of(label, "height");
    if (!label_width || !label_height) return std::nullopt;
    sheet.label_width = *label_width;
    sheet.label_height = *label_height;
    // An absent, unreadable or zero rounding leaves the sheet's default radius; it is no reason to
    // refuse the sheet.
    if (const auto round = length_of(label, "round"); round && *round > 0) sheet.corner_radius = *round;

    for (pugi::xml_node child : label.children()) {
        const std::string_view kind = local_name(child);
        if (kind == "Markup-margin") {
            // Where several margins are given, the last positive one counts.
            if (const auto margin = length_of(child, "size"); margin && *margin > 0) {
                sheet.margin = *margin;
            }
        } else if (kind == "Layout") {
            // One unreadable value here refuses the whole sheet, not just this layout, so that no
            // sheet appears with part of its labels. A missing offset or step still counts as 0,
            // while a missing nx or ny is refused.
            const auto nx = count_of(child, "nx");
            const auto ny = count_of(child, "ny");
            const auto x0 = length_of(child, "x0");
            const auto y0 = length_of(child, "y0");
            const auto dx = length_of(child, "dx");
            const auto dy = length_of(child, "dy");
            if (!nx || !ny || !x0 || !y0 || !dx || !dy) return std::nullopt;
            const auto cells = grid_cells(*nx, *ny, *x0, *y0, *dx, *dy);
            // Cells are appended because a sheet may have several Layout elements, for instance
            // two grids shifted against each other.
            sheet.cells.insert(sheet.cells.end(), cells.begin(), cells.end());
        }
    }

    // Allows for rounded measures in the templates. On a page 210 mm wide, a label ending at 210.4
    // mm passes and one ending at 210.6 mm refuses the sheet.
    const double tolerance = mm(0.5);
    // Catches what the parsing lets through: sizes that are missing and so 0, negative sizes, and
    // a label without any layout.
    const bool sizes_make_sense = sheet.page_width > 0 && sheet.page_height > 0 && sheet.label_width > 0 &&
                                  sheet.label_height > 0 && !sheet.cells.empty();
    if (!sizes_make_sense) return std::nullopt;
    for (const LabelCell& cell : sheet.cells) {
        // A label off the page could not be printed where the sheet has it.
        if (cell.x < -tolerance || cell.y < -tolerance || cell.x + sheet.label_width > sheet.page_width + tolerance ||
            cell.y + sheet.label_height > sheet.page_height + tolerance) {
            return std::nullopt;
        }
    }
    // Sorted only once all layouts are gathered, since a later layout may hold cells that belong
    // between those of an earlier one.
    sort_cells_for_filling(sheet.cells);

    // One label that fills its page within the tolerance is treated as a piece from a roll.
    const bool single_label_page = sheet.cells.size() == 1 &&
                                   std::abs(sheet.label_width - sheet.page_width) < tolerance &&
                                   std::abs(sheet.label_height - sheet.page_height) < tolerance;
    if (single_label_page) {
        sheet.roll = true;
        // The page takes the label's exact size and the cell moves to the corner, so that no
        // remainder of the tolerance is left as an offset.
        sheet.cells = {{0, 0}};
        sheet.page_width = sheet.label_width;
        sheet.page_height = sheet.label_height;
        // Roll labels are kept in landscape: 62 by 100 mm becomes 100 by 62. Page and label are
        // swapped together and so stay equal.
        if (sheet.page_height > sheet.page_width) {
            std::swap(sheet.page_width, sheet.page_height);
            std::swap(sheet.label_width, sheet.label_height);
        }
    }
    return sheet;
}

// This name is also the key by which templates are found, so the lookup of an equivalent article
// has to build it the same way. It is empty only when both parts are blank.
std::string name_of(std::string_view brand, std::string_view part) {
    const std::string_view b = trimmed(brand);
    const std::string_view p = trimmed(part);
    if (p.empty()) return std::string(b);
    if (b.empty()) return std::string(p);
    return std::string(b) + " " + std::string(p);
}

// The German word for what the labels are for, from the template's
// categories: the most particular one the data names.
std::string category_of(const pugi::xml_node& template_node) {
    // The order is the ranking, with the most particular words first; a new entry's position
    // decides which others it beats.
    static const std::pair<std::string_view, const char*> words[] = {
        {"mail", "Adress-Etiketten"},     {"business-card", "Visitenkarten"},
        {"name-badge", "Namensschilder"}, {"filing", "Ordner-Etiketten"},
        {"photo", "Foto-Etiketten"},      {"foldable", "Faltkarten"},
        {"media", "CD-Etiketten"},        {"card", "Karten"},
    };
    std::size_t best = std::size(words);
    for (pugi::xml_node child : template_node.children()) {
        if (local_name(child) != "Meta") continue;
        const std::string_view category = child.attribute("category").value();
        // Only entries ahead of the best so far are tried, so the order of the Meta elements does
        // not matter: "card" (7) and "business-card" (1) give "Visitenkarten" either way round.
        for (std::size_t i = 0; i < best; ++i) {
            if (words[i].first == category) best = i;
        }
    }
    return best < std::size(words) ? words[best].second : "Etiketten";
}

// The templates of a set of files, in file order; `notes` hears of every
// file that gives none.
// NOLINTNEXTLINE(readability-function-cognitive-complexity): each file's templates read, the broken ones noted
std::vector<LabelSheet> read_template_files(const std::vector<std::filesystem::path>& files, const PaperSizes& papers,
                                            std::ostream* notes) {
    // Documents stay loaded until every equivalent article is resolved.
    std::vector<pugi::xml_document> documents(files.size());
    // The nodes are only handles into the documents above and own nothing.
    std::map<std::string, pugi::xml_node, std::less<>> by_name;
    struct Named {
        std::string name;
        pugi::xml_node node;
        std::size_t file;
    };
    std::vector<Named> in_order;
    std::vector<bool> gave_one(files.size(), false);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const pugi::xml_parse_result parsed = documents[i].load_file(files[i].c_str());
        if (!parsed) {
            if (notes) *notes << "Vorlage " << files[i].string() << " übersprungen: " << parsed.description() << "\n";
            gave_one[i] = true;  // said already
            continue;
        }
        const pugi::xml_node root = documents[i].document_element();
        // A file of one template may hold it without the collection around it.
        const auto take = [&](pugi::xml_node node) {
            if (local_name(node) != "Template") return;
            std::string name = name_of(node.attribute("brand").value(), node.attribute("part").value());
            if (name.empty()) return;
            // The first template with a name wins, and later ones are ignored, so the order of the
            // files decides between duplicates. The map copies the name, which is why it can be
            // moved into in_order afterwards.
            if (by_name.emplace(name, node).second) in_order.push_back({std::move(name), node, i});
        };
        // Both calls are harmless together: a root that is itself a template is taken here, and
        // its children have other element names.
        take(root);
        for (pugi::xml_node node : root.children()) take(node);
    }

    std::vector<LabelSheet> sheets;
    sheets.reserve(in_order.size());
    for (const Named& named : in_order) {
        pugi::xml_node geometry = named.node;
        // An equivalent article names another of the same maker, which
        // itself describes the geometry.
        if (const char* equiv = named.node.attribute("equiv").value(); *equiv != '\0') {
            // The reference gives only the part, so the brand is put before it: brand "X" with
            // equiv "50" looks up "X 50".
            const auto found = by_name.find(name_of(named.node.attribute("brand").value(), equiv));
            // Just one step is followed. An article that itself refers to another is not accepted
            // as geometry, which also rules out running in circles.
            if (found == by_name.end() || *found->second.attribute("equiv").value() != '\0') continue;
            geometry = found->second;
        }
        std::optional<LabelSheet> sheet = sheet_of(geometry, papers);
        if (!sheet) continue;
        // Name and file stay those of the article asked for, even if the geometry came from
        // another one.
        sheet->name = named.name;
        // The article's own categories count if it has a Meta element; otherwise those of the
        // equivalent article are used.
        sheet->category = category_of(named.node.child("Meta") ? named.node : geometry);
        sheet->description = sheet_description(*sheet);
        gave_one[named.file] = true;
        sheets.push_back(std::move(*sheet));
    }
    // Checked last, because only the second pass shows whether a file's templates make a sheet.
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (notes && !gave_one[i]) {
            *notes << "Vorlage " << files[i].string() << " übersprungen: kein rechteckiger Etikettenbogen darin\n";
        }
    }
    return sheets;
}

// With the error_code overloads, a directory that is missing or cannot be read gives an empty list
// instead of an exception. Hidden files are passed over.
std::vector<std::filesystem::path> files_ending_in(const std::string& directory, std::string_view ending) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
        const std::string file_name = it->path().filename().string();
        if (file_name.ends_with(ending) && !file_name.starts_with(".")) files.push_back(it->path());
    }
    // Directory iteration has no fixed order. Sorting makes the result repeatable, and with it the
    // choice between templates of the same name.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

// Gives the length in points: "25.4mm", "1 in" and "72" are all 72. On failure `points` keeps its
// old value.
bool parse_template_length(const char* text, double& points) {
    std::string_view rest = trimmed(text ? text : "");
    if (rest.empty()) {
        points = 0;
        return true;
    }
    // from_chars does not accept a leading plus sign.
    if (rest.front() == '+') rest.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    // from_chars also reads "inf" and "nan", which would spoil the arithmetic on the sheet.
    if (error != std::errc() || !std::isfinite(value)) return false;
    // Whatever follows the number must be a unit from the table, with blanks allowed around it.
    // Nothing at all means points; an unknown unit makes the length unreadable.
    const std::string_view unit = trimmed(rest.substr(static_cast<std::size_t>(end - rest.data())));
    static const std::pair<std::string_view, double> units[] = {{"", 1.0},           {"pt", 1.0},         {"in", 72.0},
                                                                {"mm", 72.0 / 25.4}, {"cm", 72.0 / 2.54}, {"pc", 12.0}};
    for (const auto& [name, factor] : units) {
        if (unit == name) {
            points = value * factor;
            return true;
        }
    }
    return false;
}

// The null stream keeps skipped files silent, unlike for the user's own templates.
std::vector<LabelSheet> load_glabels_templates(const std::string& directory) {
    return read_template_files(files_ending_in(directory, "-templates.xml"), read_paper_sizes(directory), nullptr);
}

// Files are sorted within each directory, but the directories keep the order given, so a template
// in an earlier one hides a template of the same name in a later one. Paper sizes come from
// `paper_directory`, not from these directories.
std::vector<LabelSheet> load_user_templates(const std::vector<std::string>& directories, std::ostream& notes,
                                            const std::string& paper_directory) {
    std::vector<std::filesystem::path> files;
    for (const std::string& directory : directories) {
        const auto found = files_ending_in(directory, ".template");
        files.insert(files.end(), found.begin(), found.end());
    }
    return read_template_files(files, read_paper_sizes(paper_directory), &notes);
}

std::vector<std::string> user_template_directories() {
    const char* home = std::getenv("HOME");
    const char* config_home = std::getenv("XDG_CONFIG_HOME");
    // Without HOME the list is empty, even if XDG_CONFIG_HOME is set.
    if (!home || !*home) return {};
    // An empty XDG_CONFIG_HOME counts as unset.
    const std::string config = config_home && *config_home ? config_home : std::string(home) + "/.config";
    // The program's own directory comes first, so its templates win when this order is passed on
    // to load_user_templates.
    return {own_template_directory(), config + "/libglabels-3.0/templates"};
}

std::string own_template_directory() {
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.glabels";
}

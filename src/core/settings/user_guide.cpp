/*
 * Splits the guide's plain text into headings, paragraphs and list items. guide_blocks() reads it
 * line by line and joins plain lines to the block that is still open; with_paths() puts in the
 * user's paths only once all blocks are complete. A path that contains "# " or "- " therefore
 * cannot change how the text is divided.
 */
#include "settings/user_guide.h"

#include <algorithm>
#include <array>
#include <utility>

#include "system/text.h"

namespace {

// In one pass: a path is never read again for names.
std::string with_paths(std::string_view text, const GuidePaths& paths) {
    const std::array<std::pair<std::string_view, const std::string*>, 3> names = {{
        {"{settings_file}", &paths.settings_file},
        {"{address_file}", &paths.address_file},
        {"{label_file}", &paths.label_file},
    }};
    std::string filled;
    while (!text.empty()) {
        const std::size_t brace = text.find('{');
        filled.append(text.substr(0, brace));
        if (brace == std::string_view::npos) break;
        text.remove_prefix(brace);
        const auto name =
            std::find_if(names.begin(), names.end(), [&](const auto& n) { return text.starts_with(n.first); });
        if (name == names.end()) {
            // Passes on only the brace, so a name right behind it, as in "{{label_file}", is still
            // found.
            filled.push_back('{');
            text.remove_prefix(1);
        } else {
            filled.append(*name->second);
            text.remove_prefix(name->first.size());
        }
    }
    return filled;
}

// Dropping "\r" makes a text with "\r\n" line ends give the same blocks.
std::string_view trimmed(std::string_view line) { return trim(line, " \t\r"); }

}  // namespace

std::vector<GuideBlock> guide_blocks(std::string_view text, const GuidePaths& paths) {
    std::vector<GuideBlock> blocks;
    bool open = false;  // whether a paragraph or an item takes the next line
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty()) {
            open = false;
        } else if (line.starts_with("# ")) {
            blocks.push_back({GuideBlock::Kind::heading, std::string(trimmed(line.substr(2)))});
            // A heading is a single line; a plain line after it begins a paragraph.
            open = false;
        } else if (line.starts_with("- ")) {
            blocks.push_back({GuideBlock::Kind::item, std::string(trimmed(line.substr(2)))});
            open = true;
        } else if (open) {
            // `open` is set only after a block was added, so back() exists.
            blocks.back().text += ' ';
            blocks.back().text += line;
        } else {
            blocks.push_back({GuideBlock::Kind::paragraph, std::string(line)});
            open = true;
        }
    }
    for (GuideBlock& block : blocks) block.text = with_paths(block.text, paths);
    return blocks;
}

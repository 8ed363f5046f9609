#pragma once
// The guide that "Hilfe" -> "Erste Schritte" shows. Its text is a file of its
// own (data/erste-schritte.txt), kept in a plain form that is easy to keep
// true: a line "# Title" is a heading; a line "- text" begins an item of a
// list; other lines go on the paragraph or item above them, and an empty line
// ends it. A name in braces, such as {address_file}, stands for a path of
// this user (GuidePaths).

#include <string>
#include <string_view>
#include <vector>

struct GuidePaths {
    std::string settings_file;
    std::string address_file;
    std::string label_file;
};

struct GuideBlock {
    enum class Kind { heading, paragraph, item };
    Kind kind;
    std::string text;  // its lines joined by blanks, the paths filled in
    bool operator==(const GuideBlock&) const = default;
};

// The blocks of the guide `text`, in order. A name in braces that is none of
// the paths stays as it is.
std::vector<GuideBlock> guide_blocks(std::string_view text, const GuidePaths& paths);

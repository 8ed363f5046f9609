/*
 * Turns raw imported text into the single-line form that fields store and duplicate checks
 * compare. A quick scan returns harmless text as a plain copy; anything else is rebuilt line by
 * line, each line trimmed before it is joined to the result. The blank test walks the text without
 * allocating, and joining two texts cleans each one first, so no separator is left dangling when
 * either is empty.
 */
#include "import/field_text.h"

namespace {

constexpr std::string_view no_break_space = "\xC2\xA0";

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Trims blanks and no-break spaces at both ends.
std::string_view trim(std::string_view text) {
    for (;;) {
        if (text.starts_with(' ')) {
            text.remove_prefix(1);
        } else if (text.starts_with(no_break_space)) {
            text.remove_prefix(no_break_space.size());
        } else {
            break;
        }
    }
    for (;;) {
        if (text.ends_with(' ')) {
            text.remove_suffix(1);
        } else if (text.ends_with(no_break_space)) {
            text.remove_suffix(no_break_space.size());
        } else {
            break;
        }
    }
    return text;
}

}  // namespace

std::string clean_field_text(std::string_view text) {
    // Most texts are one line of printable characters with nothing to trim.
    bool plain = !text.empty() && text.front() != ' ' && text.back() != ' ';
    for (std::size_t i = 0; plain && i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // 0xC2 starts the no-break space but also characters such as "§" (C2 A7); those merely
        // take the slower path, which keeps them.
        plain = !is_control(c) && c != 0xC2;
    }
    if (plain) return std::string(text);

    std::string out;
    std::string line;
    const auto finish_line = [&] {
        // The view points into `line`, so it must be appended before `line` is cleared.
        const std::string_view trimmed = trim(line);
        if (!trimmed.empty()) {
            if (!out.empty()) out += ", ";
            out += trimmed;
        }
        line.clear();
    };
    for (char c : text) {
        if (c == '\n' || c == '\r') {
            // "\r\n" finishes a line twice; the second is empty and adds nothing, so "A\r\nB"
            // gives "A, B".
            finish_line();
        } else if (c == '\t') {
            line += ' ';
        } else if (!is_control(static_cast<unsigned char>(c))) {
            line += c;
        }
    }
    // The last line usually has no line break after it and would otherwise be lost.
    finish_line();
    return out;
}

bool is_blank_text(std::string_view text) {
    while (!text.empty()) {
        if (text.starts_with(no_break_space)) {
            text.remove_prefix(no_break_space.size());
        } else if (text.front() == ' ' || is_control(static_cast<unsigned char>(text.front()))) {
            text.remove_prefix(1);
        } else {
            return false;
        }
    }
    return true;
}

std::string join_field_texts(std::string_view first, std::string_view second) {
    std::string out = clean_field_text(first);
    const std::string rest = clean_field_text(second);
    if (!out.empty() && !rest.empty()) out += ' ';
    out += rest;
    return out;
}

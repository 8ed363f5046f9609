#pragma once
// The program's arguments. Without any it opens its window; with --pdf it
// writes the labels as a PDF and ends, without a window; --bogen-liste lists
// the label sheets.

#include <optional>
#include <string>
#include <vector>

// What --pdf asks for.
struct PdfRequest {
    std::string pdf_file;
    std::optional<std::string> sheet_name;  // --bogen (a name or what the search finds); else the saved sheet
    int start_position = 1;                 // --start
    bool print_sender = true;               // false with --ohne-absender
};

struct CommandLine {
    enum class Action { open_window, help, version, pdf, sheet_list, usage_error };
    Action action = Action::open_window;
    PdfRequest pdf;
    std::string error;  // for usage_error: what was wrong
};

// Parses the arguments after the program's name.
CommandLine parse_command_line(const std::vector<std::string>& arguments);

// The usage text, for --help and after a wrong argument.
std::string usage_text(const std::string& program_name);

/*
 * Turns the command line into one action and an exit status. The window, PDF and sheet list calls
 * supply their own status; help and version print to standard output and return 0, while a usage
 * error prints its reason and the usage text to standard error.
 */
#include <iostream>
#include <string>
#include <vector>

#include "application.h"
#include "print/pdf_command.h"
#include "settings/command_line.h"

int main(int argc, char** argv) {
    const CommandLine command_line = parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    switch (command_line.action) {
        case CommandLine::Action::open_window:
            return run_application();
        case CommandLine::Action::pdf:
            // No window and no interpreter: this runs without a display.
            return write_pdf_command(command_line.pdf, std::cerr, program_name);
        case CommandLine::Action::sheet_list:
            return list_sheets_command(std::cout, std::cerr, program_name);
        case CommandLine::Action::help:
            std::cout << usage_text(program_name);
            return 0;
        case CommandLine::Action::version:
            std::cout << program_name << " " << product_version << "\n";
            return 0;
        case CommandLine::Action::usage_error:
            std::cerr << program_name << ": " << command_line.error << "\n\n" << usage_text(program_name);
            return 2;
    }
    // Reached only when `action` matches no case above; ends with the usage error's status.
    return 2;
}

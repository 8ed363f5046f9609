/*
 * Feeds argument lists, without the program name, to parse_command_line and checks the CommandLine
 * it returns. A refused list is reported in that result, as the action usage_error with a German
 * message, and not as an exception. One table holds the accepted lists and one the refused ones; a
 * last test looks for the options in the usage text.
 */
#include "settings/command_line.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using Action = CommandLine::Action;

// The defaults are what the parser must give for options left out: no sheet, start position 1,
// sender printed. A case names only what differs.
struct Case {
    std::vector<std::string> arguments;
    Action action;
    std::string pdf_file = "";
    std::optional<std::string> sheet = std::nullopt;
    int start = 1;
    bool sender = true;
};

// SCOPED_TRACE prints a failing case through this. The brackets show where an argument ends:
// [--pdf=a b.pdf] is one, not two.
std::ostream& operator<<(std::ostream& out, const Case& c) {
    for (const std::string& argument : c.arguments) out << '[' << argument << "] ";
    return out;
}

TEST(CommandLine, ReadsWhatIsAskedFor) {
    const std::vector<Case> cases = {
        {{}, Action::open_window},
        {{"--help"}, Action::help},
        {{"-h"}, Action::help},
        {{"--version"}, Action::version},
        // --help wins over whatever else is there, even a wrong argument after it.
        {{"--pdf", "a.pdf", "--help", "--falsch"}, Action::help},
        {{"--pdf", "a.pdf"}, Action::pdf, "a.pdf"},
        {{"--pdf=a b.pdf"}, Action::pdf, "a b.pdf"},
        {{"--pdf", "out.pdf", "--bogen", "Zweckform 3475", "--start", "5", "--ohne-absender"},
         Action::pdf,
         "out.pdf",
         "Zweckform 3475",
         5,
         false},
        {{"--ohne-absender", "--start=24", "--bogen=Avery 5160", "--pdf", "x.pdf"},
         Action::pdf,
         "x.pdf",
         "Avery 5160",
         24,
         false},
        // A file name that looks like an option is still the value.
        {{"--pdf", "--start"}, Action::pdf, "--start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c);
        const CommandLine parsed = parse_command_line(c.arguments);
        EXPECT_EQ(parsed.action, c.action) << parsed.error;
        // The pdf fields are compared only where a PDF is asked for; the other cases leave them
        // open.
        if (c.action != Action::pdf) continue;
        EXPECT_EQ(parsed.pdf.pdf_file, c.pdf_file);
        EXPECT_EQ(parsed.pdf.sheet_name, c.sheet);
        EXPECT_EQ(parsed.pdf.start_position, c.start);
        EXPECT_EQ(parsed.pdf.print_sender, c.sender);
    }
}

TEST(CommandLine, RefusesWhatItDoesNotKnow) {
    // "--pdf" at the end and "--pdf=" get the same message, so an empty value counts as none. "2x"
    // shows that digits at the front are not enough, and 99999999999 is beyond a 32-bit int, whose
    // limit is 2147483647. Options that belong to --pdf are refused without it, even when they are
    // well formed.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--drucken"}, "unbekanntes Argument \"--drucken\""},
        {{"datei.pdf"}, "unbekanntes Argument \"datei.pdf\""},
        {{"--pdf"}, "--pdf braucht einen Wert"},
        {{"--pdf="}, "--pdf braucht einen Wert"},
        {{"--pdf", "a.pdf", "--bogen"}, "--bogen braucht einen Wert"},
        {{"--pdf", "a.pdf", "--pdf", "b.pdf"}, "--pdf ist doppelt angegeben"},
        {{"--pdf", "a.pdf", "--ohne-absender", "--ohne-absender"}, "--ohne-absender ist doppelt angegeben"},
        {{"--pdf", "a.pdf", "--start", "0"}, "--start braucht eine ganze Zahl ab 1, nicht \"0\""},
        {{"--pdf", "a.pdf", "--start", "-3"}, "--start braucht eine ganze Zahl ab 1, nicht \"-3\""},
        {{"--pdf", "a.pdf", "--start", "2x"}, "--start braucht eine ganze Zahl ab 1, nicht \"2x\""},
        {{"--pdf", "a.pdf", "--start", "99999999999"}, "--start braucht eine ganze Zahl ab 1, nicht \"99999999999\""},
        {{"--bogen", "Zweckform 3475"}, "--bogen, --start und --ohne-absender nur mit --pdf"},
        {{"--ohne-absender"}, "--bogen, --start und --ohne-absender nur mit --pdf"},
        {{"--version=2"}, "--version nimmt keinen Wert"},
        {{"--pdf", "a.pdf", "--ohne-absender=1"}, "--ohne-absender nimmt keinen Wert"},
    };
    for (const auto& [arguments, error] : cases) {
        SCOPED_TRACE(error);
        const CommandLine parsed = parse_command_line(arguments);
        EXPECT_EQ(parsed.action, Action::usage_error);
        // Compares the whole message, including the argument quoted in it.
        EXPECT_EQ(parsed.error, error);
    }
}

TEST(CommandLine, UsageNamesEveryOption) {
    // The name passed in must appear in the usage line, as in "prog --pdf DATEI".
    const std::string usage = usage_text("prog");
    for (const char* part :
         {"prog --pdf DATEI [--bogen \"Marke Artikel\"] [--start N] [--ohne-absender]", "--help", "--version", "3x8"}) {
        EXPECT_NE(usage.find(part), std::string::npos) << part;
    }
}

}  // namespace

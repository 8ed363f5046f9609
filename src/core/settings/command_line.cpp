/*
 * Turns the program's arguments into a CommandLine and supplies the help text. One pass from left
 * to right stores the values and notes which options were seen; rules that concern several options
 * are checked after it, so their order is free. Help, version and the sheet list return from
 * within the pass, as does the first error. Errors are returned as a result with an action of
 * their own, and nothing is printed here.
 */
#include "settings/command_line.h"

#include <charconv>

namespace {

CommandLine usage_error(std::string error) {
    // Starts from a fresh CommandLine, so values gathered before the error are dropped.
    CommandLine result;
    result.action = CommandLine::Action::usage_error;
    result.error = std::move(error);
    return result;
}

std::optional<int> positive_number(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character that does not fit, so "12a" is caught by `stop !=
    // end`. It takes no leading blank or "+", and a number too large for int sets `error`. "-3"
    // parses and fails on the range.
    if (text.empty() || error != std::errc() || stop != end || value < 1) return std::nullopt;
    return value;
}

}  // namespace

// NOLINTNEXTLINE(readability-function-cognitive-complexity): one case per option
CommandLine parse_command_line(const std::vector<std::string>& arguments) {
    CommandLine result;
    // Kept apart from the result, whose fields do not tell whether an option was given.
    bool pdf = false, sheet = false, start = false, no_sender = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string option = arguments[i];
        std::optional<std::string> value;
        // Only the first "=" divides: "--pdf=a=b.pdf" gives the value "a=b.pdf". Without a leading
        // "--" an argument stays whole.
        if (const std::size_t equals = option.find('='); option.starts_with("--") && equals != std::string::npos) {
            value = option.substr(equals + 1);
            option.erase(equals);
        }
        const auto take_value = [&]() -> std::optional<std::string> {
            if (value) return value;
            // Moves the loop's index on, so that the value is not read as an option next. Call it
            // once per option at most, as a second call would take a further argument. The next
            // argument counts as the value even when it begins with "--".
            if (i + 1 < arguments.size()) return arguments[++i];
            return std::nullopt;
        };
        const auto once = [&](bool& seen) {
            const bool first = !seen;
            seen = true;
            return first;
        };
        if (option == "--help" || option == "-h") {
            if (value) return usage_error("--help nimmt keinen Wert");
            result.action = CommandLine::Action::help;
            // Arguments after this one are not looked at, while an error before it has already
            // been returned.
            return result;
        }
        if (option == "--version") {
            if (value) return usage_error("--version nimmt keinen Wert");
            result.action = CommandLine::Action::version;
            return result;
        }
        if (option == "--pdf" || option == "--bogen" || option == "--start") {
            // A reference, so that once() marks the flag of the option at hand.
            bool& seen = option == "--pdf" ? pdf : option == "--bogen" ? sheet : start;
            if (!once(seen)) return usage_error(option + " ist doppelt angegeben");
            const std::optional<std::string> given = take_value();
            // Refuses both an option that stands last without a value and an empty one, as in
            // "--pdf=".
            if (!given || given->empty()) return usage_error(option + " braucht einen Wert");
            if (option == "--pdf") {
                result.pdf.pdf_file = *given;
            } else if (option == "--bogen") {
                result.pdf.sheet_name = *given;
            } else if (const std::optional<int> number = positive_number(*given)) {
                result.pdf.start_position = *number;
            } else {
                return usage_error("--start braucht eine ganze Zahl ab 1, nicht \"" + *given + "\"");
            }
            continue;
        }
        if (option == "--bogen-liste") {
            if (value) return usage_error("--bogen-liste nimmt keinen Wert");
            // Counts all arguments, so the option is refused with others before or after it.
            if (arguments.size() != 1) return usage_error("--bogen-liste steht allein");
            result.action = CommandLine::Action::sheet_list;
            return result;
        }
        if (option == "--ohne-absender") {
            if (value) return usage_error("--ohne-absender nimmt keinen Wert");
            if (!once(no_sender)) return usage_error(option + " ist doppelt angegeben");
            result.pdf.print_sender = false;
            continue;
        }
        // Quotes the argument as it was typed, since `option` may have lost its "=" and value.
        return usage_error("unbekanntes Argument \"" + arguments[i] + "\"");
    }
    // Has to wait for the end of the loop: in "--start 3 --pdf a.pdf" the option that permits
    // --start comes second.
    if ((sheet || start || no_sender) && !pdf) return usage_error("--bogen, --start und --ohne-absender nur mit --pdf");
    // Without --pdf the action keeps the default that CommandLine gives it.
    if (pdf) result.action = CommandLine::Action::pdf;
    return result;
}

std::string usage_text(const std::string& program_name) {
    // The options and their rules are written out by hand, so a change in parse_command_line needs
    // one here too.
    return "Aufruf: " + program_name + "\n" +  //
           "       " + program_name + " --pdf DATEI [--bogen \"Marke Artikel\"] [--start N] [--ohne-absender]\n" +
           "       " + program_name + " --bogen-liste\n" +  //
           "       " + program_name + " --help | --version\n\n" +
           "Ohne Argumente öffnet sich das Fenster. Mit --pdf schreibt das Programm die Etiketten aller\n"
           "aktiven Adressen (nach Firma, dann Name) als PDF in DATEI, ohne Fenster:\n"
           "  --bogen NAME      der Etikettenbogen, wie der Druckdialog ihn nennt oder findet\n"
           "                    (\"3475\", \"zweckform 3475\", \"70x36\": wenn genau einer passt;\n"
           "                    sonst der zuletzt gewählte, sonst der eingebaute 3x8-Bogen)\n"
           "  --start N         das erste Etikett auf Position N des ersten Bogens (ab 1)\n"
           "  --ohne-absender   ohne die Absenderzeile\n"
           "Mit --bogen-liste zeigt es jeden Etikettenbogen in einer Zeile, mit seiner Beschreibung.\n";
}

/*
 * Writes PDFs of address labels from a made-up HOME and reads the words back to see what landed
 * where. The fixture lays down settings and addresses; a test changes these or the request, calls
 * run(), and then looks at the exit code, the messages and the pages. Each run writes to the same
 * PDF unless told otherwise, so pages() shows the latest one that succeeded. The second fixture
 * reuses the same directories but starts the built program through a shell. Failing cases expect
 * an empty output directory, so nothing else may be left there.
 */
#include "print/pdf_command.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "pdf_words.h"
#include "print/label_sheet.h"
#include "system/directory_lock.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

// The count is a string, as in the address file, so a test can pass words or numbers too large for
// an integer. The street is made from the name: "Bert" gives "Weg Bert", which lets a test look
// for an address by a run of words.
std::string address(int id, const std::string& aktiv, const std::string& firma, const std::string& name,
                    const std::string& anzahl = "1") {
    nlohmann::ordered_json record = {{"aktiv", aktiv},           {"firma", firma},       {"name", name},
                                     {"strasse", "Weg " + name}, {"plzort", "1234 Ort"}, {"email", ""},
                                     {"anzahl", anzahl},         {"record_id", id}};
    return record.dump();
}

// A HOME with config.ini, a data directory with an address file and an
// export directory, as the window program leaves them.
class PdfCommand : public testing::Test {
public:
    // The active addresses ask for 2 + 1 + 1 = 4 labels and the inactive one adds none. The page
    // counts in the tests below rest on these 4.
    PdfCommand() : scoped_home(home.path()) {
        write_settings("");
        write_addresses({address(0, "x", "Zeta", "Anna", "2"), address(1, "x", "", "Bert"),
                         address(2, "", "Aaa", "Inaktiv"), address(3, "x", "Alpha", "Zora")});
    }

    std::string settings_file() const { return home.file(".config/quendal-adress-etiketten/config.ini"); }
    // Replaces the whole file. `extra` goes at the end and so has to bring its own section header;
    // without one its lines would belong to the sender.
    void write_settings(const std::string& extra) {
        fs::create_directories(home.file(".config/quendal-adress-etiketten"));
        write_text_file(settings_file(), "[json]\npath = " + data.path() + "\n\n[csv]\npath = " + data.path() +
                                             "\n\n[absender]\n0 = Quendal GmbH\n1 = Postfach 12\n\n" + extra);
    }
    // Two records a and b give "[", a, ",", b and "]" on lines of their own, with no comma after
    // the last, which JSON forbids. The old file is replaced.
    void write_addresses(const std::vector<std::string>& records) {
        std::string text = "[";
        for (std::size_t i = 0; i < records.size(); ++i) text += (i ? ",\n" : "\n") + records[i];
        write_text_file(data.file("quendal-adress-etiketten-verwaltung-v7.json"), text + "\n]");
    }
    std::string pdf_file() const { return out.file("etiketten.pdf"); }

    // Runs the command; its messages land in `errors`.
    int run(PdfRequest request) {
        // A test may run the command several times; clearing first leaves just the messages of the
        // last run.
        errors.str("");
        // The request is a copy, so the path filled in here does not reach the caller's. A test
        // that sets its own path keeps it.
        if (request.pdf_file.empty()) request.pdf_file = pdf_file();
        return write_pdf_command(request, errors, "prog");
    }
    // Reads the default path only. A PDF written elsewhere through the request is not seen here.
    std::vector<PdfPage> pages() const { return read_pdf_words(read_text_file(pdf_file())); }

    // Members are built in this order, and scoped_home needs the path of home, so home must stay
    // above it. They go in reverse order, which ends the use of the directory as HOME before it is
    // removed.
    TempDir home, data, out;
    ScopedHome scoped_home;
    std::ostringstream errors;
};

// A missing part is reported but does not stop the test; the caller then goes on with npos. Adding
// 1 to that wraps to 0, so a later search simply starts at the beginning.
std::size_t position_of(const std::string& text, const std::string& part) {
    const std::size_t at = text.find(part);
    EXPECT_NE(at, std::string::npos) << part << " not in: " << text;
    return at;
}

TEST_F(PdfCommand, WritesTheActiveAddressesByCompanyThenName) {
    ASSERT_EQ(run({}), 0) << errors.str();
    EXPECT_EQ(errors.str(), "");
    const auto written = pages();
    // Four labels on a sheet of 24 fill part of one page.
    ASSERT_EQ(written.size(), 1u);
    const std::string text = page_text(written[0]);
    // No company first, then "Alpha", then "Zeta" twice; the inactive one not at all.
    const std::size_t bert = position_of(text, "Bert Weg Bert");
    const std::size_t alpha = position_of(text, "Alpha Zora");
    const std::size_t zeta = position_of(text, "Zeta Anna");
    EXPECT_LT(bert, alpha);
    EXPECT_LT(alpha, zeta);
    // Starting one character after the first hit finds the second copy, which comes from the count
    // of 2 in the address.
    EXPECT_NE(text.find("Zeta Anna", zeta + 1), std::string::npos);
    EXPECT_EQ(text.find("Inaktiv"), std::string::npos);
    EXPECT_NE(text.find("Quendal GmbH, Postfach 12"), std::string::npos);
    // The built-in 3 x 8 sheet: A4.
    EXPECT_NEAR(written[0].width, mm(210), 0.5);
    EXPECT_NEAR(written[0].height, mm(297), 0.5);
}

TEST_F(PdfCommand, TakesSheetStartAndSenderFromTheArguments) {
    PdfRequest request;
    // Positions count from 1 and cells from 0, so start 3 is cells[2].
    request.start_position = 3;
    request.print_sender = false;
    ASSERT_EQ(run(request), 0) << errors.str();
    const auto written = pages();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(page_text(written[0]).find("Quendal"), std::string::npos);
    // The first word is in the third cell of the first row.
    const LabelSheet& sheet = built_in_sheets().front();
    // front() on an empty page would be undefined, so the test has to stop here first.
    ASSERT_FALSE(written[0].words.empty());
    const PdfWord& first = written[0].words.front();
    // Bert has no company, so the name is the first line of the first label. With the sender
    // printed, its first word would come before it.
    EXPECT_EQ(first.text, "Bert");
    EXPECT_GT(first.x, sheet.cells[2].x);
    EXPECT_LT(first.right(), sheet.cells[2].x + sheet.label_width);
    EXPECT_GT(first.y, sheet.cells[2].y);
    EXPECT_LT(first.bottom(), sheet.cells[2].y + sheet.label_height);

    // Starts from a fresh request: a start of 3 would lie beyond a sheet with a single label.
    request = {};
    request.sheet_name = "Brother DK-11209";  // one label per page
    ASSERT_EQ(run(request), 0) << errors.str();
    EXPECT_EQ(pages().size(), 4u);
}

TEST_F(PdfCommand, UsesTheSavedSheetOrSaysWhyNot) {
    write_settings("[etiketten]\nbogen = Dymo 99012\nabsender = 0\n");
    ASSERT_EQ(run({}), 0) << errors.str();
    // One page per label shows that the saved roll was used; the default sheet would have given
    // one page.
    EXPECT_EQ(pages().size(), 4u);
    // The saved sender choice belongs to the dialog; here the sender is printed unless asked otherwise.
    EXPECT_NE(page_text(pages()[0]).find("Quendal GmbH"), std::string::npos);

    write_settings("[etiketten]\nbogen = Weggeworfen 1\n");
    // A sheet that is gone is reported, but the PDF is still written on the default sheet, so the
    // exit code stays 0.
    ASSERT_EQ(run({}), 0);
    EXPECT_EQ(errors.str(),
              "prog: Den gespeicherten Etikettenbogen \"Weggeworfen 1\" gibt es nicht mehr; es gilt \"Zweckform "
              "3475\".\n");
    EXPECT_EQ(pages().size(), 1u);
}

TEST_F(PdfCommand, FailsWithAMessageAndWritesNothing) {
    struct Case {
        const char* what;
        // Gets both the fixture and the request, since some cases need other files and others just
        // another argument.
        std::function<void(PdfCommand&, PdfRequest&)> prepare;
        std::string message;
    };
    // The sums sit at the limits. 600000 + 400001 is one label more than allowed. Twice
    // 9223372036854775807, the largest signed 64-bit number, is 18446744073709551614: a signed sum
    // would overflow, yet the message has to show the true total. The 200 KB name appears cut to
    // 199 characters and an ellipsis.
    const std::vector<Case> cases = {
        {"unknown sheet", [](PdfCommand&, PdfRequest& r) { r.sheet_name = "Zweckform 9999"; },
         "prog: Den Etikettenbogen \"Zweckform 9999\" gibt es nicht. Am ähnlichsten: \"Zweckform"},
        {"several sheets found", [](PdfCommand&, PdfRequest& r) { r.sheet_name = "igepa"; },
         "prog: Zu \"igepa\" passen "},
        {"a name of 200 KB",
         [](PdfCommand& t, PdfRequest&) {
             t.write_addresses({address(0, "x", "", std::string(std::size_t{200} * 1024, 'N'))});
         },
         "prog: Die Adresse \"" + std::string(199, 'N') +
             "…\" passt nicht auf ein Etikett \"Zweckform 3475\", auch "
             "nicht in 8 pt.\n"},
        {"start beyond the sheet", [](PdfCommand&, PdfRequest& r) { r.start_position = 25; },
         "prog: Die Startposition muss zwischen 1 und 24 liegen.\n"},
        {"invalid count",
         [](PdfCommand& t, PdfRequest&) { t.write_addresses({address(0, "x", "Zeta", "Anna", "zwei")}); },
         "prog: Ungültige Anzahl \"zwei\" bei Adresse \"Zeta, Anna\". Es wurde nichts geschrieben.\n"},
        {"too many labels",
         [](PdfCommand& t, PdfRequest&) {
             t.write_addresses({address(0, "x", "A", "B", "600000"), address(1, "x", "C", "D", "400001")});
         },
         "prog: Es wären 1000001 Etiketten, mehr als 1000000. Es wurde nichts geschrieben.\n"},
        {"more labels than a 64-bit number holds",
         [](PdfCommand& t, PdfRequest&) {
             t.write_addresses(
                 {address(0, "x", "A", "B", "9223372036854775807"), address(1, "x", "C", "D", "9223372036854775807")});
         },
         "prog: Es wären 18446744073709551614 Etiketten, mehr als 1000000. Es wurde nichts geschrieben.\n"},
        {"no labels", [](PdfCommand& t, PdfRequest&) { t.write_addresses({address(0, "", "A", "B")}); },
         "prog: Es gibt keine Etiketten zu drucken.\n"},
        {"settings without paths",
         [](PdfCommand& t, PdfRequest&) { write_text_file(t.settings_file(), "[absender]\n0 = x\n"); },
         "prog: Konnte benötigte Parameter in config.ini nicht finden\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one fixture, and some overwrite the settings or the addresses. Both are
        // put back first so that no case sees the changes of the one before.
        write_settings("");
        write_addresses({address(0, "x", "Zeta", "Anna")});
        PdfRequest request;
        c.prepare(*this, request);
        EXPECT_EQ(run(request), 1);
        // A message about sheets names those of the installed collection too: its start is what counts.
        if (c.message.ends_with("\n")) {
            EXPECT_EQ(errors.str(), c.message);
        } else {
            EXPECT_TRUE(errors.str().starts_with(c.message)) << errors.str();
        }
        // Checked after each case, so neither an empty nor a half-written PDF may remain, and no
        // temporary file either.
        EXPECT_EQ(entries_of(out.path()), std::set<std::string>{});
    }
}

TEST_F(PdfCommand, TakesWhatTheSearchTakesWhenItFindsOneSheet) {
    struct Case {
        std::string typed;
        std::size_t pages;  // of the 4 labels
    };
    // The page count tells which kind of sheet was found: 4 pages for one label per page, 1 page
    // for a sheet with room for all four. Case does not matter, and the article number is enough
    // without the brand.
    const std::vector<Case> cases = {
        {"brother dk-11209", 4}, {"DK-11209", 4}, {"99012", 4}, {"3422", 1}, {"zweckform 3422", 1}, {"EA-700x423", 1},
    };
    for (const Case& c : cases) {
        PdfRequest request;
        request.sheet_name = c.typed;
        ASSERT_EQ(run(request), 0) << c.typed << ": " << errors.str();
        EXPECT_EQ(pages().size(), c.pages) << c.typed;
    }
}

TEST_F(PdfCommand, NeedsTheSettingsAndCreatesNone) {
    // The constructor has already written settings, so they have to be removed to get the state
    // before the first start.
    fs::remove_all(home.file(".config"));
    EXPECT_EQ(run({}), 1);
    EXPECT_EQ(errors.str(), "prog: Die Einstellungen " + settings_file() +
                                " fehlen. Bitte das Programm einmal ohne Argumente starten und die "
                                "Einstellungen speichern.\n");
    // Neither an empty config.ini nor its directory may appear in HOME just because the command
    // looked for them.
    EXPECT_EQ(entries_of(home.path()), std::set<std::string>{});
    EXPECT_EQ(entries_of(out.path()), std::set<std::string>{});
}

TEST_F(PdfCommand, AFileThatCannotBeWrittenIsNamed) {
    PdfRequest request;
    // The directory "fehlt" is not there. The message has to name the path, and the directory must
    // not be created on the way.
    request.pdf_file = out.file("fehlt/etiketten.pdf");
    EXPECT_EQ(run(request), 1);
    EXPECT_NE(errors.str().find(out.file("fehlt")), std::string::npos) << errors.str();
    EXPECT_EQ(entries_of(out.path()), std::set<std::string>{});
}

// The program itself: no display, no lock, nothing written but the PDF.
class PdfProgram : public PdfCommand {
protected:
    // Runs the program with `arguments` (shell words), without a display.
    int program(const std::string& arguments) {
        // The paths stand in single quotes, so they must not contain one themselves. `arguments`
        // is passed on as it is, and the tests quote their own words in it.
        const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY HOME='" + home.path() + "' '" + QUENDAL_PROGRAM +
                                    "' " + arguments + " >'" + out.file("stdout") + "' 2>'" + out.file("stderr") + "'";
        const int status = std::system(command.c_str());
        output = read_text_file(out.file("stdout"));
        error_output = read_text_file(out.file("stderr"));
        // Both files lie in the output directory, so they have to go before a test compares its
        // entries. They are read first.
        fs::remove(out.file("stdout"));
        fs::remove(out.file("stderr"));
        // system() returns a wait status, not the exit code itself. -1 stands for an end by a
        // signal and matches none of the expected codes.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string output, error_output;
};

TEST_F(PdfProgram, WritesThePdfWithoutADisplayWhileTheWindowHoldsTheLock) {
    // As the window program holds it while it runs.
    DirectoryLock lock(data.path());
    // Without the lock really held, the run below would prove nothing about running beside the
    // window.
    ASSERT_EQ(lock.state(), DirectoryLock::State::held);
    const auto settings_before = read_text_file(settings_file());
    // Taken after the lock, so that anything the lock puts into the directory counts as there
    // before.
    const auto data_before = entries_of(data.path());
    EXPECT_EQ(program("--pdf '" + pdf_file() + "' --bogen 'Zweckform 3475' --start 2 --ohne-absender"), 0)
        << error_output;
    EXPECT_EQ(error_output, "");
    // The captured output is already removed, so the PDF must be the only entry.
    EXPECT_EQ(entries_of(out.path()), std::set<std::string>{"etiketten.pdf"});
    EXPECT_EQ(entries_of(data.path()), data_before);
    EXPECT_EQ(read_text_file(settings_file()), settings_before);
    EXPECT_NE(page_text(pages()[0]).find("Bert"), std::string::npos);
}

TEST_F(PdfProgram, AnswersHelpVersionAndWrongArguments) {
    EXPECT_EQ(program("--help"), 0);
    EXPECT_EQ(output, usage_text("quendal-adress-etiketten-verwaltung"));
    EXPECT_EQ(program("--version"), 0);
    EXPECT_EQ(output, "quendal-adress-etiketten-verwaltung 0.3.0b\n");
    // Wrong arguments end with 2, a PDF that could not be made with 1, so a script can tell them
    // apart. The usage text goes to standard error here but to standard output with --help.
    EXPECT_EQ(program("--drucken"), 2);
    EXPECT_EQ(output, "");
    EXPECT_EQ(error_output, "quendal-adress-etiketten-verwaltung: unbekanntes Argument \"--drucken\"\n\n" +
                                usage_text("quendal-adress-etiketten-verwaltung"));
    EXPECT_EQ(program("--pdf '" + pdf_file() + "' --bogen 'Gibt es nicht'"), 1);
    EXPECT_TRUE(error_output.starts_with(
        "quendal-adress-etiketten-verwaltung: Den Etikettenbogen \"Gibt es nicht\" gibt es nicht. Am ähnlichsten: \""))
        << error_output;
    // Each name stands between two quotation marks: 8 marks are the name asked for and three
    // suggestions.
    EXPECT_EQ(std::count(error_output.begin(), error_output.end(), '"'), 8) << "the name and three others";
    EXPECT_EQ(entries_of(out.path()), std::set<std::string>{});
    // Listing sheets and writing a PDF exclude each other; the pair is refused as a wrong argument
    // rather than one being ignored.
    EXPECT_EQ(program("--bogen-liste --pdf x.pdf"), 2);
}

TEST_F(PdfProgram, ListsEverySheetWithItsDescriptionAndTheUsersOwn) {
    fs::create_directories(home.file(".glabels"));
    // The measures fit on A4: 5 + 2 * 65 + 60 = 195 mm of 210 across, 5 + 8 * 31 + 30 = 283 mm of
    // 297 down.
    write_text_file(home.file(".glabels/Eigen 1.template"),
                    R"(<Glabels-templates><Template brand="Eigen" part="1" size="A4">
  <Meta category="mail"/><Label-rectangle width="60mm" height="30mm"><Layout nx="3" ny="9" x0="5mm" y0="5mm" dx="65mm" dy="31mm"/></Label-rectangle>
</Template></Glabels-templates>)");
    // A template that breaks off. It must cost one message and not the list, which still ends with
    // exit code 0.
    write_text_file(home.file(".glabels/kaputt.template"), "<Template");
    ASSERT_EQ(program("--bogen-liste"), 0);
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // There must be at least one line more than built-in sheets, or the index size() below would
    // be past the end.
    ASSERT_GT(lines.size(), built_in_sheets().size());
    EXPECT_EQ(lines[0], "Zweckform 3475 – Adress-Etiketten 70 x 36 mm, 3 x 8 auf A4");
    // The built-in sheets come first, so the user's own one follows at the index equal to their
    // number.
    EXPECT_EQ(lines[built_in_sheets().size()], "Eigen 1 – Adress-Etiketten 60 x 30 mm, 3 x 9 auf A4");
    EXPECT_TRUE(error_output.starts_with("quendal-adress-etiketten-verwaltung: Vorlage " +
                                         home.file(".glabels/kaputt.template") + " übersprungen: "))
        << error_output;
    // One line break means one message: the good template beside the broken one causes none.
    EXPECT_EQ(std::count(error_output.begin(), error_output.end(), '\n'), 1) << error_output;
}

}  // namespace

// The toolkit layer: texts reach Tcl unchanged and never as script, handlers
// run inside the error boundary, variables read back what widgets hold.

#include "toolkit.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "test_files.h"

namespace {

// Each test gets an interpreter of its own, and whatever its error boundary reports is collected
// in `reports` as "what: why". Without DISPLAY the skip in SetUp also keeps the test body from
// running, so no test sees a null `interp`.
class ToolkitTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        interp = std::make_unique<tk::Interp>("toolkit-test", "ToolkitTest", "::quendal");
        interp->set_error_reporter(
            [this](const std::string& what, const std::string& why) { reports.push_back(what + ": " + why); });
    }
    std::unique_ptr<tk::Interp> interp;
    std::vector<std::string> reports;
};

TEST_F(ToolkitTest, TextsRoundTripThroughTclUnchanged) {
    // The explicit length 10 counts 3 letters, the nul and 6 more letters; built from the bare
    // literal, the string would end after "nul".
    const std::string texts[] = {"",
                                 "plain",
                                 "Müller ß",
                                 std::string("nul\0inside", 10),
                                 "😀 beyond the BMP",
                                 "{unbalanced",
                                 "$x [exit] \\ \"q\""};
    for (const std::string& text : texts) {
        EXPECT_EQ(tk::Obj(text).str(), text);
        interp->call("label", ".l", "-text", text);
        EXPECT_EQ(interp->call(".l", "cget", "-text").str(), text);
        // The path .l must be free again before the next text, as Tk refuses to create a widget
        // whose name is taken.
        interp->call("destroy", ".l");
        tk::TextVar variable(*interp, text);
        EXPECT_EQ(variable.get(), text);
    }
}

TEST_F(ToolkitTest, ScriptSyntaxInATextIsNeverRun) {
    // This stays 0 unless one of the texts below is evaluated, since both carry a command that
    // would set it to 1.
    interp->call("set", "::ran", 0);
    interp->call("label", ".l", "-text", "[set ::ran 1]");
    interp->call("entry", ".e");
    interp->call(".e", "insert", "end", "[set ::ran 1] $::ran");
    // Had Tcl substituted the text, the entry would hold "1 1" instead of the brackets and the
    // dollar sign.
    EXPECT_EQ(interp->call(".e", "get").str(), "[set ::ran 1] $::ran");
    EXPECT_EQ(interp->call("set", "::ran").str(), "0");
}

TEST_F(ToolkitTest, AFailingCallThrowsWithTclsMessage) {
    // The message is checked as well as the type, hence the catch block. An exception of another
    // type is not caught here and fails the test.
    try {
        interp->call("winfo", "width", ".nowhere");
        FAIL() << "no exception";
    } catch (const tk::Error& error) {
        EXPECT_NE(std::string(error.what()).find("bad window path name \".nowhere\""), std::string::npos)
            << error.what();
    }
}

TEST_F(ToolkitTest, AHandlersExceptionIsReportedAndTheNextEventIsHandled) {
    int calls = 0;
    interp->command("::quendal::fails", "Knopf", [&](tk::Args) {
        ++calls;
        throw std::runtime_error("kaputt");
    });
    interp->call("button", ".b", "-command", "::quendal::fails");
    // The exception must not come out of this call, or the second click would not be reached. Two
    // calls and two reports show that the command survives its own failure.
    interp->call(".b", "invoke");
    interp->call(".b", "invoke");
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(reports, (std::vector<std::string>{"Knopf: kaputt", "Knopf: kaputt"}));
}

// The program words each error for the user; what() stays for standard error.
TEST_F(ToolkitTest, TheProgramWordsTheErrorsItIsShown) {
    // The explainer gets a null pointer when the thrown value is no std::exception, as with the 42
    // below, so it has to check before it calls what().
    interp->set_error_explainer([](const std::exception* error) {
        return error ? "Erklärt: " + std::string(error->what()) : std::string("Unbekannt");
    });
    interp->command("::quendal::fails", "Knopf", [](tk::Args) { throw std::runtime_error("kaputt"); });
    interp->command("::quendal::odd", "Anders", [](tk::Args) { throw 42; });
    std::string written;
    {
        CapturedStderr stderr_text;
        interp->call("::quendal::fails");
        interp->call("::quendal::odd");
        // The text is copied out while the capture still exists; the checks follow after its scope
        // has ended.
        written = stderr_text.text();
    }
    EXPECT_EQ(reports, (std::vector<std::string>{"Knopf: Erklärt: kaputt", "Anders: Unbekannt"}));
    // Standard error gets the plain what(), and "unknown error" for the int, while the reporter
    // above got the explainer's words for the same two failures.
    EXPECT_EQ(written, "toolkit-test: Knopf: kaputt\ntoolkit-test: Anders: unknown error\n");
}

TEST_F(ToolkitTest, AFailureWhileReportingGoesToStandardErrorAndTheProgramGoesOn) {
    int calls = 0;
    // This replaces the fixture's reporter, so `reports` plays no part here and standard error is
    // the only place left for the message.
    interp->set_error_reporter(
        [](const std::string&, const std::string&) { throw std::runtime_error("Meldung unmöglich"); });
    interp->command("::quendal::fails", "Knopf", [&](tk::Args) {
        ++calls;
        throw std::runtime_error("kaputt");
    });
    interp->call("button", ".b", "-command", "::quendal::fails");
    std::string written;
    {
        CapturedStderr stderr_text;
        interp->call(".b", "invoke");
        interp->call(".b", "invoke");
        written = stderr_text.text();
    }
    EXPECT_EQ(calls, 2);
    // One click writes two lines: first the handler's own error, then the reason why it could not
    // be shown. Two clicks give the pair twice, with nothing between.
    const std::string line_pair =
        "toolkit-test: Knopf: kaputt\n"
        "toolkit-test: the error could not be shown: Meldung unmöglich\n";
    EXPECT_EQ(written, line_pair + line_pair);
}

TEST_F(ToolkitTest, AHandlerGetsItsArgumentsAsSeparateWords) {
    std::vector<std::string> seen;
    interp->command("::quendal::echo", "echo", [&](tk::Args args) {
        // The first word is the command's own name, as in Tcl, so the arguments start at index 1.
        // Read as script, "a b" would fall into two words and "{c" would be an unclosed brace.
        for (Tcl_Obj* arg : args.subspan(1)) seen.push_back(tk::Obj(arg).str());
    });
    interp->call("::quendal::echo", "a b", "{c", "ü");
    EXPECT_EQ(seen, (std::vector<std::string>{"a b", "{c", "ü"}));
}

TEST_F(ToolkitTest, AHandlerMayDeleteItsOwnCommand) {
    std::string captured = "still alive";
    // `captured` is copied into the handler, so it lives exactly as long as the handler object and
    // shows whether that was destroyed too early.
    interp->command("::quendal::self", "self", [&, captured](tk::Args) {
        interp->delete_command("::quendal::self");
        // The handler object must outlive the deletion until it returns.
        EXPECT_EQ(captured, "still alive");
    });
    interp->call("::quendal::self");
    // The deletion has taken effect by now: the name is unknown to Tcl, and that error goes to the
    // caller, not to the reporter.
    EXPECT_THROW(interp->call("::quendal::self"), tk::Error);
    EXPECT_TRUE(reports.empty());
}

TEST_F(ToolkitTest, HoldsTextsComparesAListWithTextsByteForByte) {
    const std::string_view three[] = {"a", "Müller", ""};
    struct Case {
        const char* what;
        tk::Obj list;
        bool expected;
    };
    const Case cases[] = {
        {"the same texts", tk::list({"a", "Müller", ""}), true},
        {"one text differs", tk::list({"a", "Mueller", ""}), false},
        {"one text longer", tk::list({"a", "Müller", " "}), false},
        {"fewer texts", tk::list({"a", "Müller"}), false},
        {"more texts", tk::list({"a", "Müller", "", ""}), false},
        {"no list at all", tk::Obj("{a"), false},
        {"no object", tk::Obj(), false},
    };
    // Expected to be false without throwing are also "{a", which Tcl cannot parse as a list, and
    // an empty Obj.
    for (const Case& c : cases) EXPECT_EQ(tk::holds_texts(c.list, three), c.expected) << c.what;

    // Tcl keeps these in a form of its own: they never match, also when equal.
    const std::string nul("A\0B", 3);
    const std::string_view special[] = {nul, "\xF0\x9F\x98\x80"};
    EXPECT_FALSE(tk::holds_texts(tk::list({tk::Obj(nul), tk::Obj("\xF0\x9F\x98\x80")}), special));
}

TEST_F(ToolkitTest, WhatFailsOnceTheMainWindowIsGoneIsDropped) {
    EXPECT_THROW(interp->unless_main_window_gone([] { throw std::runtime_error("kaputt"); }), std::runtime_error);
    // The function destroys the main window before it throws, so the state that counts is the one
    // after the failure, not the one at the start.
    EXPECT_NO_THROW(interp->unless_main_window_gone([this] {
        interp->call("destroy", ".");
        throw std::runtime_error("kaputt");
    }));
    bool ran = false;
    // The window is still gone from the step before, so the function is not even called. This
    // check therefore has to come last.
    interp->unless_main_window_gone([&] { ran = true; });
    EXPECT_FALSE(ran);
}

TEST_F(ToolkitTest, VariablesFollowTheirWidgets) {
    tk::BoolVar flag(*interp, false);
    // The checkbutton and `flag` share one Tcl variable by its name, so the click that turns false
    // into true is seen by get() without any copying.
    interp->call("checkbutton", ".c", "-variable", flag.name());
    interp->call(".c", "invoke");
    EXPECT_TRUE(flag.get());
    tk::IntVar number(*interp, 41);
    number.set(number.get() + 1);
    EXPECT_EQ(interp->call("set", number.name()).str(), "42");
}

}  // namespace

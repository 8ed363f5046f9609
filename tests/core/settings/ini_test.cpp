/*
 * Tests the INI document on texts in memory, without any file. read parses a text and merges it
 * into the document, get looks a key up in its section and then in DEFAULT and expands references,
 * and write gives the document back as text. Values are kept unexpanded, so a syntax error shows
 * up in read with its line number, while a bad reference shows up only in get. set_raw takes the
 * text as it stands, so a value with "%" has to go through escape_percent first. Most tests are
 * tables of input and expected result.
 */
#include "settings/ini.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reads into a new document, so nothing is merged. The name test.ini only serves as the source in
// messages; no such file is opened.
IniDocument parse(const std::string& text) {
    IniDocument doc;
    doc.read(text, "test.ini");
    return doc;
}

// expected keeps two cases apart: nullopt for a key that cannot be found, and an empty text for
// one that is there without a value.
struct ReadCase {
    const char* name;
    std::string text;
    const char* section;
    const char* key;
    std::optional<std::string> expected;
};

class IniReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(IniReadTest, GivesTheValue) {
    const ReadCase& c = GetParam();
    IniDocument doc = parse(c.text);
    EXPECT_EQ(doc.get(c.section, c.key), c.expected);
}

// A line continues a value only if it is indented deeper than the key: "  n = 1" after "  k = a"
// is a new key, while an indented "[t]" after an unindented key is text. A reference inside a
// DEFAULT value is resolved from the section asked for, so b gives "own". References nest: a is
// "x%", b is "x%-", and k is "x%-x%-". The result is not scanned again: "%%(b)s" becomes "%(b)s"
// and stays so.
INSTANTIATE_TEST_SUITE_P(
    Values, IniReadTest,
    testing::Values(
        ReadCase{"Plain", "[json]\npath = /home/a\n", "json", "path", "/home/a"},
        ReadCase{"Colon", "[json]\npath: /home/a\n", "json", "path", "/home/a"},
        ReadCase{"FirstDelimiterSeparatesEquals", "[s]\nk = a:b=c\n", "s", "k", "a:b=c"},
        ReadCase{"FirstDelimiterSeparatesColon", "[s]\nk: a=b\n", "s", "k", "a=b"},
        ReadCase{"BlanksAroundTrimmed", "[s]\n  k  =   a b  \t\n", "s", "k", "a b"},
        ReadCase{"SemicolonAfterValueKept", "[s]\nk = value ; text\n", "s", "k", "value ; text"},
        ReadCase{"HashAfterValueKept", "[s]\nk = value # text\n", "s", "k", "value # text"},
        ReadCase{"EmptyValue", "[s]\nk =\n", "s", "k", ""},
        ReadCase{"MissingKeyInExistingSection", "[csv]\nother = 1\n", "csv", "path", std::nullopt},
        ReadCase{"MissingSection", "[csv]\npath = 1\n", "json", "path", std::nullopt},
        ReadCase{"CommentLinesSkipped", "# top\n[s]\n; a\n  # indented\nk = v\n", "s", "k", "v"},
        ReadCase{"KeyInCapitalsFoundLowerCase", "[json]\nPATH = /x\n", "json", "path", "/x"},
        ReadCase{"LookupKeyLowerCased", "[json]\npath = /x\n", "json", "PaTh", "/x"},
        ReadCase{"UnicodeKeyLowerCased", "[s]\nÄPFEL = 1\n", "s", "äpfel", "1"},
        ReadCase{"SectionKeepsCase", "[Json]\npath = /x\n", "json", "path", std::nullopt},
        ReadCase{"Crlf", "[s]\r\na = 1\r\nb = 2\r\n", "s", "b", "2"},
        ReadCase{"CrlfNoCarriageReturnInValue", "[s]\r\na = 1\r\n", "s", "a", "1"},
        ReadCase{"LoneCr", "[s]\ra = 1\rb = 2\r", "s", "b", "2"},
        ReadCase{"NoFinalNewline", "[s]\nk = v", "s", "k", "v"},
        ReadCase{"ByteOrderMark", "\xEF\xBB\xBF[s]\nk = v\n", "s", "k", "v"},
        ReadCase{"IndentedKeyLineAfterHeader", "[s]\n  k = v\n", "s", "k", "v"},
        ReadCase{"Continuation", "[s]\nk = a\n  b\n\tc\nn = 1\n", "s", "k", "a\nb\nc"},
        ReadCase{"ContinuationAfterEmptyFirstLine", "[s]\nk =\n  b\n", "s", "k", "\nb"},
        ReadCase{"ContinuationRelativeToKeyIndent", "[s]\n  k = a\n  n = 1\n", "s", "k", "a"},
        ReadCase{"BlankLineInsideValueKept", "[s]\nk = a\n\n  b\n", "s", "k", "a\n\nb"},
        ReadCase{"TrailingBlankLinesDropped", "[s]\nk = a\n  b\n\n   \n\n[t]\n", "s", "k", "a\nb"},
        ReadCase{"CommentBetweenContinuationsSkipped", "[s]\nk = a\n# note\n  b\n", "s", "k", "a\nb"},
        ReadCase{"IndentedHeaderIsContinuation", "[s]\nk = a\n  [t]\n", "s", "k", "a\n[t]"},
        ReadCase{"DefaultFallback", "[DEFAULT]\nk = d\n[s]\n", "s", "k", "d"},
        ReadCase{"SectionBeatsDefault", "[DEFAULT]\nk = d\n[s]\nk = s\n", "s", "k", "s"},
        ReadCase{"DefaultDoesNotMakeSection", "[DEFAULT]\nk = d\n", "s", "k", std::nullopt},
        ReadCase{"DefaultReadDirectly", "[DEFAULT]\nk = d\n", "DEFAULT", "k", "d"},
        ReadCase{"DefaultHeaderRepeatedAllowed", "[DEFAULT]\na = 1\n[s]\n[DEFAULT]\nb = 2\n", "s", "b", "2"},
        ReadCase{"DoublePercent", "[s]\nk = 10%% Rabatt\n", "s", "k", "10% Rabatt"},
        ReadCase{"Reference", "[s]\nbase = /home\nk = %(base)s/daten\n", "s", "k", "/home/daten"},
        ReadCase{"ReferenceLowerCased", "[s]\nbase = /home\nk = %(BASE)s\n", "s", "k", "/home"},
        ReadCase{"ReferenceToDefault", "[DEFAULT]\nbase = /d\n[s]\nk = %(base)s/x\n", "s", "k", "/d/x"},
        ReadCase{"DefaultReferenceUsesSection", "[DEFAULT]\nk = %(b)s\n[s]\nb = own\n", "s", "k", "own"},
        ReadCase{"ReferenceRecursive", "[s]\na = x%%\nb = %(a)s-\nk = %(b)s%(b)s\n", "s", "k", "x%-x%-"},
        ReadCase{"ReferencedValueNotReExpanded", "[s]\na = %%(b)s\nb = no\nk = %(a)s\n", "s", "k", "%(b)s"}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// line counts from 1; problem is a part of the message, not all of it.
struct ErrorCase {
    const char* name;
    std::string text;
    int line;
    const char* problem;
};

class IniReadErrorTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(IniReadErrorTest, NamesSourceLineAndProblem) {
    const ErrorCase& c = GetParam();
    IniDocument doc;
    try {
        doc.read(c.text, "/x/config.ini");
        FAIL() << "no error";
    } catch (const IniError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("/x/config.ini"), std::string::npos) << message;
        // The colon belongs to the search text; without it "Zeile 1" would also be found in "Zeile
        // 12".
        EXPECT_NE(message.find("Zeile " + std::to_string(c.line) + ":"), std::string::npos) << message;
        EXPECT_NE(message.find(c.problem), std::string::npos) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Errors, IniReadErrorTest,
    testing::Values(
        ErrorCase{"LineBeforeFirstSection", "# c\n\nk = v\n[s]\n", 3, "vor der ersten Abschnittsüberschrift"},
        ErrorCase{"IndentedLineBeforeFirstSection", "  k = v\n[s]\n", 1, "vor der ersten Abschnittsüberschrift"},
        ErrorCase{"NoDelimiter", "[s]\nk = v\njunk\n", 3, "weder Abschnittsüberschrift"},
        ErrorCase{"EmptyBrackets", "[s]\n[]\n", 2, "weder Abschnittsüberschrift"},
        ErrorCase{"EmptyKeyName", "[s]\n= x\n", 2, "ein Schlüssel ohne Namen"},
        ErrorCase{"BlankKeyName", "[s]\n   : x\n", 2, "ein Schlüssel ohne Namen"},
        ErrorCase{"SectionRepeated", "[s]\na = 1\n[t]\n[s]\n", 4, "der Abschnitt [s] steht zweimal"},
        ErrorCase{"KeyRepeated", "[s]\na = 1\nb = 2\nA = 3\n", 4, "der Schlüssel \"a\" steht zweimal"},
        ErrorCase{"KeyRepeatedInDefault", "[DEFAULT]\na = 1\n[s]\n[DEFAULT]\na = 2\n", 5, "steht zweimal"},
        ErrorCase{"CrlfLineNumbers", "[s]\r\na = 1\r\n\r\njunk\r\n", 4, "weder Abschnittsüberschrift"},
        ErrorCase{"LoneCrLineNumbers", "[s]\ra = 1\rjunk\r", 3, "weder Abschnittsüberschrift"},
        ErrorCase{"InvalidUtf8Byte", "[s]\na = \xFF\n", 2, "kein gültiger UTF-8-Text"},
        ErrorCase{"Utf8Truncated", "[s]\na = \xC3", 2, "kein gültiger UTF-8-Text"},
        ErrorCase{"Utf8Overlong", "[s]\n\na = \xC0\xAF\n", 3, "kein gültiger UTF-8-Text"},
        ErrorCase{"Utf8Surrogate", "[s]\na = \xED\xA0\x80\n", 2, "kein gültiger UTF-8-Text"},
        ErrorCase{"Utf8BeyondUnicode", "[s]\na = \xF4\x90\x80\x80\n", 2, "kein gültiger UTF-8-Text"},
        ErrorCase{"Latin1", "[s]\nname = M\xFCller\n", 2, "kein gültiger UTF-8-Text"}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// Repeated sections and keys are errors only within one text. Across two reads the later value
// wins, and what the second text leaves out, such as x, stays.
TEST(IniRead, MergesIntoWhatIsInMemory) {
    IniDocument doc = parse("[a]\nx = 1\ny = 2\n[b]\nz = 3\n");
    // [a] is in memory already, so it is no repeated section.
    doc.read("[c]\nw = 4\n[a]\ny = changed\nnew = 5\n", "second.ini");

    EXPECT_EQ(doc.get("a", "x"), "1");
    EXPECT_EQ(doc.get("a", "y"), "changed");
    EXPECT_EQ(doc.get("b", "z"), "3");
    // What is known keeps its place: y is changed where it stood, new goes to the end of [a], and
    // [c] comes last although the second text begins with it.
    EXPECT_EQ(doc.write(),
              "[a]\nx = 1\ny = changed\nnew = 5\n\n"
              "[b]\nz = 3\n\n"
              "[c]\nw = 4\n\n");
}

TEST(IniRead, FailedReadLeavesDocumentUnchanged) {
    IniDocument doc = parse("[DEFAULT]\nd = 0\n[a]\nx = 1\n");
    // The written text holds sections, keys, values and their order, so one comparison finds any
    // change.
    const std::string before = doc.write();
    // The error comes after lines that would change, add and extend.
    EXPECT_THROW(doc.read("[DEFAULT]\nd = 9\n[a]\nx = 2\n[new]\ny = 3\n[a]\n", "bad.ini"), IniError);
    EXPECT_EQ(doc.write(), before);
    EXPECT_FALSE(doc.has_section("new"));
    // Fails for another reason, an invalid byte, and must leave just as little behind.
    EXPECT_THROW(doc.read("[a]\nx = \xFF\n", "bad.ini"), IniError);
    EXPECT_EQ(doc.write(), before);
}

struct InterpolationErrorCase {
    const char* name;
    std::string value;
    const char* problem;
};

class IniInterpolationErrorTest : public testing::TestWithParam<InterpolationErrorCase> {};

TEST_P(IniInterpolationErrorTest, ReadingTheKeyFails) {
    const InterpolationErrorCase& c = GetParam();
    // Reading the document works with each of these values; the error belongs to get. The key
    // other exists, so "%(other)x" and "%(other" fail because of their form and not because the
    // name is unknown.
    IniDocument doc = parse("[s]\nother = fine\nk = " + c.value + "\n");
    try {
        doc.get("s", "k");
        FAIL() << "no error for " << c.value;
    } catch (const IniError& e) {
        const std::string message = e.what();
        // No line number is expected here, but the message has to lead to the value by section and
        // key.
        EXPECT_NE(message.find("[s]"), std::string::npos) << message;
        EXPECT_NE(message.find("\"k\""), std::string::npos) << message;
        EXPECT_NE(message.find(c.problem), std::string::npos) << message;
    }
    // Only that key is affected.
    EXPECT_EQ(doc.get("s", "other"), "fine");
}

// A "%" must be followed by another one or by a complete reference, so both "10% Rabatt" and "10%"
// are refused. A key that refers to itself is reported as nested too deeply, so get comes to an
// end there as well.
INSTANTIATE_TEST_SUITE_P(
    Errors, IniInterpolationErrorTest,
    testing::Values(InterpolationErrorCase{"SinglePercent", "10% Rabatt", "\"%\" muss als \"%%\""},
                    InterpolationErrorCase{"PercentAtEnd", "10%", "\"%\" muss als \"%%\""},
                    InterpolationErrorCase{"MissingKey", "%(nothing)s", "fehlenden Schlüssel \"nothing\""},
                    InterpolationErrorCase{"NoS", "%(other)x", "fehlerhafter Verweis"},
                    InterpolationErrorCase{"Unclosed", "%(other", "fehlerhafter Verweis"},
                    InterpolationErrorCase{"EmptyName", "%()s", "fehlerhafter Verweis"},
                    InterpolationErrorCase{"SelfReference", "%(k)s", "tiefer als 10 Ebenen"}),
    [](const testing::TestParamInfo<InterpolationErrorCase>& info) { return std::string(info.param.name); });

// k0 refers to k1, which refers to k2 ... up to the plain value in k<n>.
std::string chain(int n) {
    std::string text = "[s]\n";
    // Each level adds a dot after its reference, so the number of dots shows how many levels were
    // expanded. For n = 2 the lines are "k0 = %(k1)s.", "k1 = %(k2)s." and "k2 = end", and k0
    // reads "end..".
    for (int i = 0; i < n; ++i) text += "k" + std::to_string(i) + " = %(k" + std::to_string(i + 1) + ")s.\n";
    return text + "k" + std::to_string(n) + " = end\n";
}

TEST(IniInterpolation, TenLevelsDeepAreExpandedElevenFail) {
    EXPECT_EQ(parse(chain(10)).get("s", "k0"), "end..........");
    EXPECT_THROW(parse(chain(11)).get("s", "k0"), IniError);
    // The same chain read from further down is short enough again.
    EXPECT_EQ(parse(chain(11)).get("s", "k1"), "end..........");
}

TEST(IniWrite, Layout) {
    IniDocument doc;
    EXPECT_EQ(doc.write(), "");
    ASSERT_TRUE(doc.add_section("json"));
    // A section that exists already is reported with false, not with an exception, and is not
    // added again.
    EXPECT_FALSE(doc.add_section("json"));
    // Stored as path, so that setting "path" further down replaces this value and makes no second
    // key.
    doc.set_raw("json", "Path", "/home/a");
    doc.add_section("empty");
    doc.add_section("absender");
    doc.set_raw("absender", "0", "");
    doc.set_raw("absender", "1", "Zeile\nzwei");
    // A value set again keeps its place.
    doc.set_raw("json", "path", "/home/b");
    EXPECT_EQ(doc.write(),
              "[json]\npath = /home/b\n\n"
              "[empty]\n\n"
              "[absender]\n0 = \n1 = Zeile\n\tzwei\n\n");

    // DEFAULT comes first, and only once it holds keys.
    EXPECT_FALSE(doc.add_section("DEFAULT"));
    EXPECT_FALSE(doc.has_section("DEFAULT"));
    // rfind with position 0 looks only at the start of the text, so it gives either 0 or npos.
    EXPECT_EQ(doc.write().rfind("[DEFAULT]", 0), std::string::npos);
    doc.set_raw("DEFAULT", "d", "1");
    EXPECT_EQ(doc.write().rfind("[DEFAULT]\nd = 1\n\n[json]\n", 0), 0u) << doc.write();
}

// Each refused text would change its meaning or break the next read: "a=b" would come back as key
// a, a line break would cut a section header in two, and a lone \xFC would make the text invalid
// UTF-8. set_raw does not create a missing section either.
TEST(IniWrite, RefusesWhatCouldNotBeReadBack) {
    IniDocument doc;
    doc.add_section("s");
    EXPECT_THROW(doc.set_raw("missing", "k", "v"), std::invalid_argument);
    EXPECT_THROW(doc.set_raw("s", "a=b", "v"), std::invalid_argument);
    EXPECT_THROW(doc.set_raw("s", "", "v"), std::invalid_argument);
    EXPECT_THROW(doc.set_raw("s", "k", "M\xFCller"), std::invalid_argument);
    EXPECT_THROW(doc.add_section(""), std::invalid_argument);
    EXPECT_THROW(doc.add_section("a\nb"), std::invalid_argument);
    EXPECT_THROW(doc.add_section("M\xFCller"), std::invalid_argument);
    // The refused calls have left no trace, not even an empty key.
    EXPECT_EQ(doc.write(), "[s]\n\n");
}

class IniRoundTripTest : public testing::TestWithParam<std::string> {};

// What is stored escaped, written and read into a fresh document comes back
// as it was set.
TEST_P(IniRoundTripTest, ValueComesBack) {
    IniDocument doc;
    doc.add_section("s");
    // The escaping is needed because set_raw stores the text as given; "10% Rabatt" would be
    // written but could not be read with get.
    doc.set_raw("s", "k", escape_percent(GetParam()));
    // A key behind the value shows whether the value ends where it should, above all when it has
    // several lines.
    doc.set_raw("s", "after", "x");
    IniDocument reread = parse(doc.write());
    EXPECT_EQ(reread.get("s", "k"), GetParam()) << doc.write();
    EXPECT_EQ(reread.get("s", "after"), "x");
    // Writing what was read gives the same text, so repeated saving does not change a file.
    EXPECT_EQ(reread.write(), doc.write());
}

// The texts look like syntax in places: a comment, a header, delimiters, a reference. They survive
// because only the first delimiter of a line separates, and because they stand behind the key and
// not at the start of a line.
INSTANTIATE_TEST_SUITE_P(Values, IniRoundTripTest,
                         testing::Values("", "/home/anna/Adressen", "10% Rabatt", "%%", "%(path)s", "100%",
                                         "value ; text", "# not a comment", "a = b: c", "Müller & Söhne",
                                         "Zeile eins\nZeile zwei", "oben\n\nunten", "[kein Abschnitt]"));

TEST(IniWrite, CarriageReturnsInValueBecomeLineBreaks) {
    IniDocument doc;
    doc.add_section("s");
    // Both "\r\n" and the lone "\r" become one line break. A carriage return left in the written
    // text would end the line when read, and c would then stand unindented as a line without a
    // delimiter, which is an error.
    doc.set_raw("s", "k", "a\r\nb\rc");
    doc.set_raw("s", "n", "1");
    EXPECT_EQ(doc.write(), "[s]\nk = a\n\tb\n\tc\nn = 1\n\n");
    EXPECT_EQ(parse(doc.write()).get("s", "k"), "a\nb\nc");
}

// in is the key as written, out what lower_key must make of it.
struct LowerCase {
    std::string in;
    std::string out;
};

class LowerKeyTest : public testing::TestWithParam<LowerCase> {};

TEST_P(LowerKeyTest, LowerCases) { EXPECT_EQ(lower_key(GetParam().in), GetParam().out); }

// Lower case is not limited to ASCII: Latin, Cyrillic and Greek capitals are covered, as are the
// title-case ǅ and the capital ẞ, which becomes ß and not "ss". The byte \xFF is not valid UTF-8;
// it passes through unchanged while the letters around it are lowered. That literal is split
// because the B would otherwise be read as a further hex digit.
INSTANTIATE_TEST_SUITE_P(Keys, LowerKeyTest,
                         testing::Values(LowerCase{"PATH", "path"}, LowerCase{"Path0", "path0"},
                                         LowerCase{"ÄÖÜ", "äöü"}, LowerCase{"ÉCOLE", "école"}, LowerCase{"ДОМ", "дом"},
                                         LowerCase{"ΑΒΓ", "αβγ"}, LowerCase{"ǅ", "ǆ"}, LowerCase{"ẞ", "ß"},
                                         LowerCase{"already lower ß", "already lower ß"},
                                         LowerCase{"A\xFF"
                                                   "B",
                                                   "a\xFF"
                                                   "b"}));

}  // namespace

/*
 * Checks that a typed text is found in an address's shown texts whatever its case and however
 * umlauts and ß are written. A table of typed texts runs against one shared record, and the later
 * tests build records of their own for stored spellings and letters the table lacks. Most searches
 * are asked twice, on the record and on its folded text, since both ways must agree. The folding
 * itself and the empty search are tested apart.
 */
#include "model/address_search.h"

#include <gtest/gtest.h>

#include <string>

#include "settings/ini.h"

namespace {

// Fills the seven shown texts from the arguments and adds two members that a search must not find,
// so every record built here carries them.
AddressRecord record(const std::string& aktiv, const std::string& firma, const std::string& name,
                     const std::string& strasse, const std::string& plzort, const std::string& email,
                     const std::string& anzahl) {
    AddressRecord r = AddressRecord::object();
    r["aktiv"] = aktiv;
    r["firma"] = firma;
    r["name"] = name;
    r["strasse"] = strasse;
    r["plzort"] = plzort;
    r["email"] = email;
    r["anzahl"] = anzahl;
    r["record_id"] = 12345;
    r["notiz"] = "versteckt";
    return r;
}

// The table's cases lean on details of these texts: "x" and "3" each occur in just one shown text,
// the street ends in "12", and "GmbH" ends one text right before "Jürgen" begins the next.
const AddressRecord bakery =
    record("x", "Bäckerei MÜLLER GmbH", "Jürgen Öztürk", "Hauptstraße 12", "01067 Dresden", "JM@Beispiel.de", "3");

struct SearchCase {
    const char* what;
    // A std::string, not a char pointer, so that a case can hold a NUL: "gmbh" is 4 bytes, the NUL
    // 1 and "jürgen" 7 in UTF-8, hence the length 12 given below.
    std::string typed;
    bool matches;
};

// GoogleTest finds this by the argument's namespace and names a failing case by its description
// instead of dumping the struct's bytes.
void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.what; }

class AddressSearchTest : public testing::TestWithParam<SearchCase> {};

TEST_P(AddressSearchTest, MatchesAnyShownTextCaseIgnored) {
    const AddressSearch search(GetParam().typed);
    EXPECT_EQ(search.matches(bakery), GetParam().matches);
    // The cached form answers the same.
    EXPECT_EQ(search.matches_folded(folded_search_text(bakery)), GetParam().matches);
}

// ß counts as two s, so "strasse" is found but "strase" is not. The blank in "12 " is not trimmed:
// the street ends right after "12", so nothing matches.
INSTANTIATE_TEST_SUITE_P(
    Table, AddressSearchTest,
    testing::Values(SearchCase{"nothing typed", "", true}, SearchCase{"company, other case", "müller", true},
                    SearchCase{"umlaut typed in capitals", "ÖZTÜRK", true}, SearchCase{"part of a word", "uptst", true},
                    SearchCase{"the postcode's zero", "0106", true},
                    SearchCase{"e-mail, other case", "jm@beispiel", true}, SearchCase{"the active mark", "X", true},
                    SearchCase{"the count", "3", true}, SearchCase{"ß typed as ss", "strasse", true},
                    SearchCase{"ß typed as ss in capitals", "Strasse", true},
                    SearchCase{"ß typed as ß", "straße 12", true}, SearchCase{"ü typed as ue", "mueller", true},
                    SearchCase{"ü typed as u", "muller", true}, SearchCase{"ü typed as UE", "MUELLER GMBH", true},
                    SearchCase{"ä typed as ae", "baeckerei", true}, SearchCase{"ä typed as a", "backerei", true},
                    SearchCase{"two umlauts written out", "oeztuerk", true},
                    SearchCase{"two umlauts as plain vowels", "ozturk", true},
                    SearchCase{"one umlaut written out, one as a plain vowel", "oeztu", true},
                    SearchCase{"half of a written out umlaut", "jue", true},
                    SearchCase{"one s for ß does not match", "strase", false},
                    SearchCase{"one l too few does not match", "muler", false},
                    SearchCase{"another vowel does not match", "mialler", false},
                    SearchCase{"across two texts does not match", "gmbhjürgen", false},
                    SearchCase{"across two texts with a NUL does not match", std::string("gmbh\0jürgen", 12), false},
                    SearchCase{"the record id is not shown", "12345", false},
                    SearchCase{"other keys are not shown", "versteckt", false},
                    SearchCase{"a blank typed counts", "12 ", false}));

// Texts stored with the umlauts written out, or with letters that are not
// folded.
TEST(AddressSearchTest, TextsStoredWithoutUmlautsAndOtherLettersAreAsTyped) {
    // The reverse of the table: "Mueller" is stored and "Müller" typed. In "Michael" and "Hue" the
    // ae and ue are no umlauts, yet must be found as typed.
    const AddressRecord written_out = record("x", "", "Hans Mueller", "Bahnhofstrasse 1", "", "", "1");
    const AddressRecord cafe = record("x", "Café Größenwahn", "Michael Hue", "", "", "", "1");
    const struct {
        const AddressRecord& record;
        std::string typed;
        bool matches;
    } cases[] = {
        {written_out, "Müller", true},
        {written_out, "mueller", true},
        {written_out, "Bahnhofstraße", true},
        {written_out, "müll", true},
        {cafe, "michael", true},
        {cafe, "hue", true},
        {cafe, "e", true},
        {cafe, "café", true},
        {cafe, "grossenwahn", true},
        {cafe, "groessenwahn", true},
        {cafe, "cafe", false},
        {cafe, "CAFÈ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const AddressSearch search(c.typed);
        EXPECT_EQ(search.matches(c.record), c.matches);
        EXPECT_EQ(search.matches_folded(folded_search_text(c.record)), c.matches);
    }
}

TEST(FoldForSearchTest, LowerCasesAsTheSettingsKeysAreAndFoldsTheGermanLetters) {
    std::string ascii;
    // Starts at 1 to leave out NUL. In ascending order no "ae", "oe", "ue" or "ss" arises, so only
    // the lower-casing is compared here.
    for (int c = 1; c < 128; ++c) ascii += static_cast<char>(c);
    EXPECT_EQ(fold_for_search(ascii), lower_key(ascii));
    // An umlaut folds to its plain vowel, not to two letters, while ß and its capital become "ss".
    EXPECT_EQ(fold_for_search("ÄRGER über STRAẞE, Öl"), "arger uber strasse, ol");
    // Other accented letters are lower-cased but keep their accents, which is why "cafe" does not
    // find "Café" above.
    EXPECT_EQ(fold_for_search("Éclair Ørsted"), "éclair ørsted");
}

TEST(AddressSearchTest, LengthChangingLowerCaseStillMatches) {
    // Ⱥ (two bytes) lower-cases to ⱥ (three bytes).
    const AddressRecord r = record("", "Ⱥ", "", "", "", "", "");
    // The stored letter grows by a byte when folded, so a fold that kept the byte count would lose
    // the match.
    EXPECT_TRUE(AddressSearch("ⱥ").matches(r));
    EXPECT_TRUE(AddressSearch("Ⱥ").matches_folded(folded_search_text(r)));
}

TEST(AddressSearchTest, EmptySearchMatchesEverything) {
    EXPECT_TRUE(AddressSearch("").matches_everything());
    // Built by count, because a "\0" literal would arrive as an empty string and only repeat the
    // line above.
    EXPECT_TRUE(AddressSearch(std::string(1, '\0')).matches_everything());
    EXPECT_FALSE(AddressSearch("a").matches_everything());
    // Even a record with no text at all is shown while nothing is typed.
    EXPECT_TRUE(AddressSearch("").matches(record("", "", "", "", "", "", "")));
}

}  // namespace

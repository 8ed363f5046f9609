/*
 * Checks the recognition of countries in address lines. find_country() turns a name or code into
 * an entry of the country table or null, country_line_suffix() writes such an entry as the end of
 * a place line, and split_country() takes that end off again. Two tables drive the parameterised
 * cases, and Germany has a special part as the country assumed when a line names none.
 */
#include "record/country.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct CountryCase {
    std::string text;
    const char* alpha3;  // nullptr: no country
};

// Quotes around the text keep the empty one and those with blanks readable in test output.
void PrintTo(const CountryCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class FindCountryTest : public testing::TestWithParam<CountryCase> {};

TEST_P(FindCountryTest, RecognisesNamesInThreeLanguagesAndCodes) {
    const CountryNames* country = find_country(GetParam().text);
    if (!GetParam().alpha3) {
        // The message is evaluated only when the check fails, and then country is not null; on
        // success nothing is dereferenced.
        EXPECT_EQ(country, nullptr) << country->alpha3;
    } else {
        // Fatal, because the next line reads through the pointer.
        ASSERT_NE(country, nullptr);
        EXPECT_EQ(country->alpha3, GetParam().alpha3);
    }
}

// Case, outer blanks, dots and accents do not matter: "Österreich" is also found as "Oesterreich"
// and "Osterreich", and "U.S.A." as the USA. Parts of a state may stand for it, as England does
// for GBR, but Bayern does not stand for Germany. "Frankreic" must find nothing, since the
// beginning of a name is not enough.
INSTANTIATE_TEST_SUITE_P(
    Table, FindCountryTest,
    testing::Values(
        // German, English, the country's own language.
        CountryCase{"Frankreich", "FRA"}, CountryCase{"France", "FRA"}, CountryCase{"FRANCE", "FRA"},
        CountryCase{"Österreich", "AUT"}, CountryCase{"Oesterreich", "AUT"}, CountryCase{"Osterreich", "AUT"},
        CountryCase{"Austria", "AUT"}, CountryCase{"Polska", "POL"}, CountryCase{"Polen", "POL"},
        CountryCase{"Suisse", "CHE"}, CountryCase{"Svizzera", "CHE"}, CountryCase{"Schweiz", "CHE"},
        CountryCase{"España", "ESP"}, CountryCase{"espana", "ESP"}, CountryCase{"Nederland", "NLD"},
        CountryCase{"Holland", "NLD"}, CountryCase{"Danmark", "DNK"}, CountryCase{"Česko", "CZE"},
        CountryCase{"Tschechische Republik", "CZE"}, CountryCase{"Magyarország", "HUN"},
        CountryCase{"Vereinigtes Königreich", "GBR"}, CountryCase{"UK", "GBR"}, CountryCase{"England", "GBR"},
        CountryCase{"U.S.A.", "USA"}, CountryCase{"United States of America", "USA"}, CountryCase{"Türkiye", "TUR"},
        CountryCase{"Turkey", "TUR"},
        // Germany in its usual spellings and codes.
        CountryCase{"Deutschland", "DEU"}, CountryCase{"deutschland ", "DEU"}, CountryCase{"Germany", "DEU"},
        CountryCase{"BRD", "DEU"}, CountryCase{"Bundesrepublik Deutschland", "DEU"}, CountryCase{"D", "DEU"},
        CountryCase{"DE", "DEU"}, CountryCase{"DEU", "DEU"}, CountryCase{"de", "DEU"}, CountryCase{"GER", "DEU"},
        // ISO codes of two and three letters.
        CountryCase{"FR", "FRA"}, CountryCase{"fra", "FRA"}, CountryCase{"AT", "AUT"}, CountryCase{"CH", "CHE"},
        CountryCase{"GB", "GBR"}, CountryCase{"NLD", "NLD"},
        // Nothing that names a country.
        CountryCase{"", nullptr}, CountryCase{"  ", nullptr}, CountryCase{"Elbonien", nullptr},
        CountryCase{"Bayern", nullptr}, CountryCase{"XX", nullptr}, CountryCase{"Frankreic", nullptr}));

TEST(CountryTest, GermanyAndTheLineOfACountryAbroad) {
    EXPECT_TRUE(is_germany(*find_country("Germany")));
    EXPECT_FALSE(is_germany(*find_country("Austria")));
    EXPECT_EQ(germany().alpha2, "DE");
    // The suffix brings its own comma and blank and gives the German name in capitals, whatever
    // language or code the country was found by: "Russian Federation" becomes ", RUSSLAND". The
    // results of find_country() are dereferenced directly here, so only names it knows can be
    // used.
    EXPECT_EQ(country_line_suffix(*find_country("France")), ", FRANKREICH");
    EXPECT_EQ(country_line_suffix(*find_country("AT")), ", ÖSTERREICH");
    EXPECT_EQ(country_line_suffix(*find_country("Russian Federation")), ", RUSSLAND");
}

struct SplitCase {
    std::string plzort;
    std::string place;
    // Unlike in CountryCase this is never null, since a line without a country counts as German.
    const char* alpha3;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << '"' << c.plzort << '"'; }

class SplitCountryTest : public testing::TestWithParam<SplitCase> {};

// The country is read without a check for null: split_country() has to supply one for any text,
// even the empty one.
TEST_P(SplitCountryTest, TakesTheCountryOffTheEnd) {
    const PlaceAndCountry split = split_country(GetParam().plzort);
    EXPECT_EQ(split.postcode_town, GetParam().place);
    EXPECT_EQ(split.country->alpha3, GetParam().alpha3);
}

// The first row undoes what country_line_suffix() appends. A part after the comma is cut off only
// if it names a country, so "10115 Berlin, Mitte" stays whole and is German by default.
// "Deutschland" is cut off like a foreign country, which gives the same result as the line without
// it.
INSTANTIATE_TEST_SUITE_P(Table, SplitCountryTest,
                         testing::Values(SplitCase{"75008 Paris, FRANKREICH", "75008 Paris", "FRA"},
                                         SplitCase{"1010 Wien, Austria", "1010 Wien", "AUT"},
                                         SplitCase{"01067 Dresden", "01067 Dresden", "DEU"},
                                         SplitCase{"01067 Dresden, Deutschland", "01067 Dresden", "DEU"},
                                         SplitCase{"10115 Berlin, Mitte", "10115 Berlin, Mitte", "DEU"},
                                         SplitCase{"", "", "DEU"}));

}  // namespace

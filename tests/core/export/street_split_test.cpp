/*
 * Checks, row by row from a table, how split_street divides a street line into street, house
 * number and extra text, and whether it recognises a post office box. Each row carries the input
 * and all the expected parts, and one parameterised test compares them.
 */
#include "export/street_split.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct SplitCase {
    std::string strasse;
    bool split;
    std::string street, number, extra;
    // Stands last with a default, so only the post office box rows have to give it.
    bool po_box = false;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SplitCase. Failures then show the street text instead of raw bytes.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << '"' << c.strasse << '"'; }

class SplitStreetTest : public testing::TestWithParam<SplitCase> {};

// Without a split, street holds the whole input, and number and extra are empty.
TEST_P(SplitStreetTest, TakesTheHouseNumberOff) {
    const StreetParts parts = split_street(GetParam().strasse);
    EXPECT_EQ(parts.split, GetParam().split);
    EXPECT_EQ(parts.street, GetParam().street);
    EXPECT_EQ(parts.number, GetParam().number);
    EXPECT_EQ(parts.extra, GetParam().extra);
    EXPECT_EQ(parts.po_box, GetParam().po_box);
}

// In "Q 7, 12" the number after the comma is the house number and 7 stays with the street, yet
// "Hauptstraße 12, 3" gives 12 with 3 as extra. The 17 in "17. Juni" is not taken. A box number
// loses its blanks, 10 02 33 becoming 100233, and "postfach:" becomes "Postfach", while
// "Postfachstraße" is an ordinary street. "12 a-c" counts as a number, "12abc" does not, and a
// lone "12" stays unsplit.
INSTANTIATE_TEST_SUITE_P(Table, SplitStreetTest,
                         testing::Values(SplitCase{"Hauptstraße 12a", true, "Hauptstraße", "12a", ""},
                                         SplitCase{"Am Markt 3-5", true, "Am Markt", "3-5", ""},
                                         SplitCase{"Am Markt 3 - 5", true, "Am Markt", "3 - 5", ""},
                                         SplitCase{"Straße des 17. Juni 114", true, "Straße des 17. Juni", "114", ""},
                                         SplitCase{"Q 7, 12", true, "Q 7", "12", ""},
                                         SplitCase{"B 2, 14a, Laden", true, "B 2", "14a", "Laden"},
                                         SplitCase{"Postfach 10 02 33", true, "Postfach", "100233", "", true},
                                         SplitCase{"postfach: 4711", true, "Postfach", "4711", "", true},
                                         SplitCase{"Postfachstraße 3", true, "Postfachstraße", "3", ""},
                                         SplitCase{"Hauptstr. 5 b", true, "Hauptstr.", "5 b", ""},
                                         SplitCase{"Gartenweg 12/14", true, "Gartenweg", "12/14", ""},
                                         SplitCase{"Lindenallee 12 a-c", true, "Lindenallee", "12 a-c", ""},
                                         SplitCase{"Friedrich-Ebert-Anlage 36, Hinterhaus, 3. OG", true,
                                                   "Friedrich-Ebert-Anlage", "36", "Hinterhaus, 3. OG"},
                                         SplitCase{"Hauptstraße 12, 3", true, "Hauptstraße", "12", "3"},
                                         SplitCase{"  Ringweg 5  ", true, "Ringweg", "5", ""},
                                         SplitCase{"12 Rue de Rivoli", true, "Rue de Rivoli", "12", ""},
                                         SplitCase{"Am Markt", false, "Am Markt", "", ""},
                                         SplitCase{"Straße des 17. Juni", false, "Straße des 17. Juni", "", ""},
                                         SplitCase{"Hauptstraße 12abc", false, "Hauptstraße 12abc", "", ""},
                                         SplitCase{"12", false, "12", "", ""}, SplitCase{"", false, "", "", ""}));

}  // namespace

#pragma once
// A street as address lists hold it ("Hauptstraße 12a, Hinterhaus") split
// into what the postal portals ask for apart: street, house number, and the
// address extra after them.

#include <string>
#include <string_view>

struct StreetParts {
    bool split = false;   // false: no house number found; `street` then holds the whole text
    bool po_box = false;  // "Postfach 10 02 33": `street` "Postfach", `number` the box's digits
    std::string street;
    std::string number;
    std::string extra;  // what followed after ", " ("Hinterhaus, 3. OG")
};

// By rule, in this order:
// - "Postfach 10 02 33" (also "Postfach: 100233", "Postfach 12"): a post office box;
// - the text in parts at ", ": the first part that ends in a house number
//   after a street name of more than one letter ("Am Markt 3-5, Hinterhaus",
//   "Straße des 17. Juni 114"), the rest the extra;
// - else the first part after the first that is a house number alone, the
//   parts before it the street ("Q 7, 12" of Mannheim's blocks);
// - else a first part that starts with one ("12 Rue de Rivoli").
// A house number is digits, then perhaps one or two letters, and perhaps a
// range or a second number after "-", "/" or "+" ("12a", "3-5", "7 b", "12/14").
StreetParts split_street(std::string_view strasse);

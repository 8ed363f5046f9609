#pragma once
// Addresses from vCard files (versions 2.1, 3.0 and 4.0), one or many cards
// per file, as address books and phones export them.

#include <string>
#include <string_view>
#include <vector>

#include "import/imported_address.h"

// One address per card, in file order:
// - name: given and family name from N ("Vorname Nachname"); FN when N gives none;
// - firma: the first part of ORG;
// - strasse, plzort: from the ADR marked preferred (TYPE=PREF, PREF=n, or a bare
//   PREF parameter as 2.1 writes it; the smallest PREF number wins), else the
//   first ADR: the street (else the extended address, else the post office
//   box), and "postcode locality";
// - email: the first EMAIL;
// - anzahl: "" (the builder makes it "1").
// Folded lines, quoted-printable values with soft line breaks, CHARSET
// parameters (UTF-8, ISO-8859-1, ISO-8859-15, Windows-1252) and the escapes
// "\\", "\;", "\,", "\n" are understood. Property groups ("item1.ADR") are
// ignored; cards nested in a card (2.1's AGENT) are skipped; a card that the
// file does not end is taken as far as it goes. A value without CHARSET is
// UTF-8 when it is well-formed UTF-8, else Windows-1252.
// Throws ImportError when the file is binary or holds no card.
std::vector<ImportedAddress> read_vcards(std::string_view bytes);

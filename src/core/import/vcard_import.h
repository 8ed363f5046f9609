#pragma once
// Addresses from vCard files (versions 2.1, 3.0 and 4.0), one or many cards
// per file, as address books and phones export them, and as they come out
// of other programs: cards without their END, quoted-printable values,
// character sets of every kind.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "import/imported_address.h"

struct VcardFile {
    std::vector<ImportedAddress> addresses;     // one per card read, in file order
    std::size_t without_end = 0;                // of them, cards the file did not end with END:VCARD
    std::size_t nested = 0;                     // skipped: cards inside a card (2.1's AGENT)
    std::size_t unknown_charset = 0;            // skipped: cards with a text in an unknown character set
    std::vector<std::string> unknown_charsets;  // their names, each once

    // "4 Karten gelesen, davon 1 ohne END:VCARD; übersprungen: ..."
    std::string summary() const;
};

// One address per card, in file order:
// - name: given and family name from N ("Vorname Nachname"); FN when N gives none;
// - firma: the first part of ORG;
// - strasse, plzort: from the ADR marked preferred (TYPE=PREF, PREF=n, or a bare
//   PREF parameter as 2.1 writes it; the smallest PREF number wins) among those
//   that hold a street, a post office box, a postcode or a town, else the
//   first of those, else the first ADR: as compose_address makes them of its
//   parts, the extended address as the address extra, with the country;
// - email: the first EMAIL;
// - anzahl: "" (the builder makes it "1").
// Lines may end in LF, CR LF, CR CR LF or CR. Folded lines, quoted-printable
// values with soft line breaks (which never join a line that starts a
// property or ends the card), CHARSET parameters (any that iconv knows:
// CharsetDecoder) and the escapes "\\", "\;", "\,", "\n" are understood; a
// backslash at a value's end is dropped. Property groups ("item1.ADR") are
// ignored. A "BEGIN:VCARD" starts a new card, also when the card before has
// no END:VCARD (that one is read as far as it goes), except right after an
// empty AGENT property, where it starts a card inside the card, which is
// skipped. A card with a name, organisation, address or e-mail in a character
// set that has no decoder is skipped and counted. A value without CHARSET is
// UTF-8 when it is well-formed UTF-8, else Windows-1252.
// Throws ImportError when the file is binary or holds no card, or when every
// card was skipped (saying why).
VcardFile read_vcards(std::string_view bytes);

#pragma once
// Which address field a CSV column heading names, and of which of several
// addresses it is. A heading is read as words of letters, lower-cased (as
// lower_key does it), numbers apart: "Address 1 - Postal Code" is "address",
// "1", "postal", "code". The words that say whose address it is are taken
// out first, and so is Google's "Address 1" at the start; the other words,
// joined, are looked up among the names below. A number at the end counts
// the lines of a street ("Straße geschäftlich 2", "Home Address 2": the
// address extra); other numbers are dropped.
//
// Accepted names, by what they give:
//   Firma:        Firma, Firmenname, Unternehmen, Company, Company Name,
//                 Organisation, Organization, Organisationsname, Organization Name
//   Name (whole): Name, Full Name, Display Name, Anzeigename, Vollständiger Name
//   first name:   Vorname, Vornamen, First Name, Given Name, Forename
//   last name:    Nachname, Familienname, Last Name, Family Name, Surname
//   Strasse:      Straße, Strasse, Str, Street, Street Address, Adresse, Address,
//                 Anschrift, Address Line, Straße und Hausnummer, Straße Hausnummer,
//                 Straße Nr (each also with "ss")
//   house number: Hausnummer, Hausnr, House Number, Street Number
//   address extra: Adresszusatz, Zusatz, Extended Address, and a street's
//                 second and third line
//   post office box: Postfach, PO Box, Post Office Box
//   postcode:     PLZ, Postleitzahl, Zip, Zip Code, Postcode, Postal Code
//   town:         Ort, Stadt, Wohnort, Ortschaft, City, Town, Locality
//   PLZ/Ort:      PLZ/Ort, PLZ Ort, PLZ und Ort, PLZ/Stadt, Postleitzahl/Ort,
//                 Postleitzahl und Ort, Zip/City, Zip Code/City, Postcode/Town,
//                 Postcode/City
//   country:      Land, Staat, Country, Land/Region, Country/Region
//   E-Mail:       E-Mail, Mail, E-Mail-Adresse, E-Mail Address, Mail-Adresse
//   Anzahl:       Anzahl, Menge, Stückzahl, Quantity, Count
// Whose address: geschäftlich, dienstlich, Business, Work (the business
// address); privat, Private, Home (the private one); weitere, weiterer,
// weiteres, Other (another). A name not in the list is tried again without
// one leading or trailing word that only says which of several it is
// (Primary, Secondary, Primäre, Sekundäre, Address, Adresse, Value, Wert),
// up to twice: "Primary Email", "E-mail 1 - Value". "Weitere Vornamen" (a
// middle name) and "E-mail Display Name" are deliberately no match.

#include <optional>
#include <string_view>

enum class HeaderRole {
    firma,
    name,  // "Name": the whole name, or the last name beside a first name
    full_name,
    first_name,
    last_name,
    street,
    house_number,
    address_extra,
    po_box,
    postcode,
    town,
    postcode_town,
    country,
    email,
    count,
};

// Whose address a column is of, in the order an address is taken from them
// row by row: the one without such a word first, then the business, the
// private and another address, then Google's numbered ones.
enum class AddressKind { plain, business, home, other, numbered };

struct HeadingMeaning {
    HeaderRole role;
    AddressKind kind = AddressKind::plain;
    int number = 0;  // of a numbered address ("Address 2 - Street": 2)

    bool operator==(const HeadingMeaning&) const = default;
};

// Whether the role is part of a postal address (street to country).
bool is_address_role(HeaderRole role);

std::optional<HeadingMeaning> heading_meaning(std::string_view heading);
std::optional<HeaderRole> header_role(std::string_view heading);

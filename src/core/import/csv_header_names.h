#pragma once
// Which address field a CSV column heading names. Headings are compared
// after lower-casing (as lower_key does) and dropping everything but letters,
// so "E-Mail-Adresse", "e-mail adresse" and "EMail" are one name, and so are
// "Address 1 - Street" and "Address Street" (digits are dropped too).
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
//   postcode:     PLZ, Postleitzahl, Zip, Zip Code, Postcode, Postal Code
//   town:         Ort, Stadt, Wohnort, Ortschaft, City, Town, Locality
//   PLZ/Ort:      PLZ/Ort, PLZ Ort, PLZ und Ort, PLZ/Stadt, Postleitzahl/Ort,
//                 Postleitzahl und Ort, Zip/City, Zip Code/City, Postcode/Town,
//                 Postcode/City
//   E-Mail:       E-Mail, Mail, E-Mail-Adresse, E-Mail Address, Mail-Adresse
//   Anzahl:       Anzahl, Menge, Stückzahl, Quantity, Count
// A name not in the list is tried again without one leading or trailing word
// that only says which of several it is (Home, Business, Work, Private, Other,
// Primary, Secondary, Privat, Dienstlich, Geschäftlich, Primäre, Sekundäre,
// Address, Adresse, Value, Wert), up to twice: "Business Street",
// "Straße geschäftlich", "Privat: PLZ", "Primary Email", "Work ZipCode",
// "E-mail 1 - Value". "Weitere Vornamen" (a middle name) and "E-mail Display
// Name" are deliberately no match.

#include <optional>
#include <string>
#include <string_view>

enum class HeaderRole {
    firma,
    name,  // "Name": the whole name, or the last name beside a first name
    full_name,
    first_name,
    last_name,
    street,
    house_number,
    postcode,
    town,
    postcode_town,
    email,
    count,
};

// The heading as it is compared: lower-cased letters only.
std::string normalize_heading(std::string_view heading);

std::optional<HeaderRole> header_role(std::string_view heading);

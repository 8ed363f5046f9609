#pragma once
// The print dialog's choices as the settings file keeps them. Section
// "etiketten": "bogen" (the sheet's name as shown), "absender" ("1" prints
// the sender line, "0" leaves it out) and "auswahl" (which addresses:
// "alle", "angezeigt", "ausgewählt"). Section "etiketten-frei": per sheet,
// the positions of its last sheet still free after the last job. Section
// "drucker-einrichtung": per printer, its calibration.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/address_choice.h"
#include "print/label_printout.h"
#include "print/sheet_catalog.h"

class Config;

struct PrintSettings {
    std::string sheet_name;  // "" when none was saved yet
    bool print_sender = true;
    AddressChoice choice = AddressChoice::all_active;
};

// What is saved; a missing or unknown "absender" value means printing the
// sender, a missing or unknown "auswahl" all active addresses.
PrintSettings read_print_settings(Config& config);
void write_print_settings(Config& config, const PrintSettings& settings);

// The sheet to use for a saved name. A name the catalog no longer has gives
// the built-in default sheet, with fell_back set so that the dialog can say
// so; no saved name gives the default without that note.
struct SheetChoice {
    const LabelSheet* sheet = nullptr;
    bool fell_back = false;
};
SheetChoice choose_sheet(const SheetCatalog& catalog, const std::string& saved_name);

// The free positions remembered for a sheet (from 1, ascending), nullopt when
// nothing is remembered. Writing an empty list forgets them.
std::optional<std::vector<int>> read_free_positions(Config& config, const std::string& sheet_name);
void write_free_positions(Config& config, const std::string& sheet_name, const std::vector<int>& positions);

// A printer's calibration; none saved is no correction.
PrinterCalibration read_calibration(Config& config, const std::string& printer);
void write_calibration(Config& config, const std::string& printer, const PrinterCalibration& calibration);

// "1-4, 7, 9-12" and back; nullopt for a text that is no such list.
std::string positions_text(const std::vector<int>& positions);
std::optional<std::vector<int>> parse_positions(const std::string& text);

// A number as the settings file keeps it ("1.5", "-0.75"): nullopt for
// anything else, and the text of a number in that form.
std::optional<double> stored_number(std::string_view text);
std::string stored_number_text(double value);

// The settings file's key for a name of any characters: the INI dialect
// lower-cases keys and ends them at "=" or ":", so every other character
// than a-z, 0-9, "-" and "." is written as "_" and its code in hex.
std::string settings_key_of(const std::string& name);

#pragma once
// The print dialog's choices as the settings file keeps them: section
// "etiketten", key "bogen" (the sheet's name as shown) and "absender"
// ("1" prints the sender line, "0" leaves it out).

#include <string>

#include "print/sheet_catalog.h"

class Config;

struct PrintSettings {
    std::string sheet_name;  // "" when none was saved yet
    bool print_sender = true;
};

// What is saved; a missing or unknown "absender" value means printing the
// sender.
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

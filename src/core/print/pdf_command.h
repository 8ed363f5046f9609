#pragma once
// --pdf: the labels of all active addresses as a PDF, from the settings and
// the address file, without a window. Reads the settings file and the address
// file, writes only the PDF, takes no lock.

#include <ostream>
#include <string>

#include "print/sheet_catalog.h"
#include "record/address_record.h"
#include "settings/command_line.h"

// The order of the addresses on the labels: the table's order after start.
AddressList addresses_in_start_order(AddressList addresses);

// Writes the PDF and returns the exit status: 0, or 1 after a message on
// `errors` (prefixed with `program_name`) for a missing settings file, an
// unknown sheet, an invalid count, more than labels_without_asking labels,
// a bad start position, an address that does not fit, or a failed write.
int write_pdf_command(const PdfRequest& request, std::ostream& errors, const std::string& program_name);

// --bogen-liste: every sheet on `out`, one a line with its description.
// Returns the exit status (0).
int list_sheets_command(std::ostream& out, std::ostream& errors, const std::string& program_name);

// The catalog the program offers: built-in sheets, the user's templates
// (broken ones noted on `notes`, each line prefixed with `program_name`) and
// the template collection's.
SheetCatalog program_sheet_catalog(std::ostream& notes, const std::string& program_name);

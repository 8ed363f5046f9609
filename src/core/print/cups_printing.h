#pragma once
// Printing through the system's print service (CUPS). Which service is asked
// is libcups' choice: CUPS_SERVER from the environment, else the user's and
// the system's client settings.

#include <string>
#include <string_view>
#include <vector>

#include "print/print_error.h"

struct PrinterInfo {
    std::string name;
    std::string description;  // the printer's own description, "" when none
    bool is_default = false;
};

// The print queues, in the service's order. Empty when there is none or no
// print service answers: the dialog then says "Kein Drucker eingerichtet".
std::vector<PrinterInfo> list_printers();

// Sends `pdf` to the printer named `printer` as one job called `title` and
// returns the job's number. The job asks for no scaling ("print-scaling"
// none, no "fit-to-page"), so that the page arrives as drawn. Throws PrintError, with the reason, when the
// printer does not exist, is stopped, takes no jobs or the service refuses
// the job; a job begun but not completed is cancelled.
int print_pdf(const std::string& printer, std::string_view pdf, const std::string& title);

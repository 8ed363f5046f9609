/*
 * Lists the system's print queues and sends a PDF to one of them over libcups' default connection.
 * A print run first asks the service about the printer, then creates a job, opens its one
 * document, writes the data in pieces and closes it. A step that fails ends in a PrintError with a
 * German sentence for the user. libcups keeps its last error as state shared by these calls, so it
 * has to be read before another call replaces it.
 */
#include "print/cups_printing.h"

#include <cups/cups.h>

#include <algorithm>
#include <memory>

namespace {

// cupsFreeDests needs the length of the array it frees, so the deleter carries the count along
// with the pointer.
struct DestsDeleter {
    int count;
    void operator()(cups_dest_t* dests) const { cupsFreeDests(count, dests); }
};

std::string option_of(const cups_dest_t& dest, const char* name) {
    const char* value = cupsGetOption(name, dest.num_options, dest.options);
    return value ? value : "";
}

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

std::string cups_reason() {
    const char* reason = cupsLastErrorString();
    return reason && *reason ? reason : "unbekannter Fehler";
}

struct IppDeleter {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};

// IPP_TAG_ZERO finds the attribute whatever its value type. A missing attribute gives "", as does
// one that holds no string.
std::string ipp_text(ipp_t* response, const char* name) {
    ipp_attribute_t* attribute = ippFindAttribute(response, name, IPP_TAG_ZERO);
    const char* text = attribute ? ippGetString(attribute, 0, nullptr) : nullptr;
    return text ? text : "";
}

// A printer that exists, is not stopped and takes jobs, or PrintError.
void check_printer(const std::string& printer) {
    char uri[HTTP_MAX_URI];
    // The URI only names the queue; the request itself travels over the default connection. The
    // coding flag escapes the name, so "Etage 2" becomes "/printers/Etage%202".
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                     printer.c_str());
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char* const wanted[] = {"printer-state", "printer-state-message", "printer-is-accepting-jobs"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
    // cupsDoRequest frees the request, so only the response needs an owner.
    std::unique_ptr<ipp_t, IppDeleter> response(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));

    const ipp_status_t status = cupsLastError();
    if (status == IPP_STATUS_ERROR_NOT_FOUND) {
        throw PrintError("Den Drucker " + quoted(printer) + " gibt es nicht.");
    }
    if (!response && status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE) {
        // The reason would be the socket's, which says nothing to the user.
        throw PrintError("Der Druckdienst (CUPS) unter " + quoted(cupsServer()) + " ist nicht erreichbar.");
    }
    // An answer can arrive and still carry an error status, so both are tested.
    // IPP_STATUS_OK_EVENTS_COMPLETE is the highest of the success codes.
    if (!response || status > IPP_STATUS_OK_EVENTS_COMPLETE) {
        throw PrintError("Der Druckdienst (CUPS) gibt keine Auskunft über den Drucker " + quoted(printer) + ": " +
                         cups_reason());
    }
    const std::string message = ipp_text(response.get(), "printer-state-message");
    const std::string note = message.empty() ? "" : " (" + message + ")";
    // A printer that does not report its state, or below whether it accepts jobs, is let through:
    // only a definite no stops the print.
    ipp_attribute_t* state = ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM);
    if (state && ippGetInteger(state, 0) == IPP_PSTATE_STOPPED) {
        throw PrintError("Der Drucker " + quoted(printer) + " ist angehalten" + note + ".");
    }
    ipp_attribute_t* accepting = ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    if (accepting && !ippGetBoolean(accepting, 0)) {
        throw PrintError("Der Drucker " + quoted(printer) + " nimmt keine Aufträge an" + note + ".");
    }
}

[[noreturn]] void refuse(const std::string& printer, int job) {
    // Read before the cancel, which is a request of its own and would replace the last error. Job
    // 0 means that none was created, so there is nothing to cancel.
    const std::string reason = cups_reason();
    if (job > 0) cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.c_str(), job, 0);
    throw PrintError("Der Drucker " + quoted(printer) + " hat den Auftrag abgelehnt: " + reason);
}

}  // namespace

std::vector<PrinterInfo> list_printers() {
    cups_dest_t* raw = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &raw);
    // Owns the array from here on, so it is freed even if building the list throws.
    std::unique_ptr<cups_dest_t, DestsDeleter> dests(raw, DestsDeleter{count});
    std::vector<PrinterInfo> printers;
    for (int i = 0; i < count; ++i) {
        const cups_dest_t& dest = raw[i];
        if (dest.instance) continue;  // a saved set of options, not a queue
        printers.push_back({dest.name, option_of(dest, "printer-info"), dest.is_default != 0});
    }
    return printers;
}

int print_pdf(const std::string& printer, std::string_view pdf, const std::string& title) {
    check_printer(printer);
    // The page is drawn for the paper as it is (and corrected for this
    // printer already): no scaling to the printable area, no fitting.
    cups_option_t* options = nullptr;
    int count = 0;
    count = cupsAddOption("print-scaling", "none", count, &options);
    count = cupsAddOption("fit-to-page", "false", count, &options);
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, printer.c_str(), title.c_str(), count, options);
    // Freed before the job number is looked at, because refuse() throws and would leave the
    // options behind.
    cupsFreeOptions(count, options);
    if (job <= 0) refuse(printer, 0);
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, printer.c_str(), job, title.c_str(), CUPS_FORMAT_PDF, 1) !=
        HTTP_STATUS_CONTINUE) {
        refuse(printer, job);
    }
    constexpr std::size_t chunk = std::size_t{64} * 1024;
    for (std::size_t offset = 0; offset < pdf.size(); offset += chunk) {
        // The last piece is the remainder: 150000 bytes go out as 65536, 65536 and 18928. An empty
        // pdf writes nothing.
        const std::size_t length = std::min(chunk, pdf.size() - offset);
        if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.data() + offset, length) != HTTP_STATUS_CONTINUE) {
            cupsFinishDocument(CUPS_HTTP_DEFAULT, printer.c_str());
            refuse(printer, job);
        }
    }
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, printer.c_str()) != IPP_STATUS_OK) refuse(printer, job);
    return job;
}

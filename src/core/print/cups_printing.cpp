#include "cups_printing.h"

#include <cups/cups.h>

#include <memory>

namespace {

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

bool service_unreachable() {
    const ipp_status_t status = cupsLastError();
    return status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_INTERNAL;
}

// The reason a printer gives for its state, for a message: "" when none.
std::string state_note(const cups_dest_t& dest) {
    const std::string message = option_of(dest, "printer-state-message");
    return message.empty() ? "" : " (" + message + ")";
}

// A printer that exists, is not stopped and takes jobs, or PrintError.
void check_printer(const std::string& printer) {
    std::unique_ptr<cups_dest_t, DestsDeleter> dest(
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, printer.c_str(), nullptr), DestsDeleter{1});
    if (!dest) {
        if (service_unreachable()) {
            throw PrintError("Der Druckdienst (CUPS) ist nicht erreichbar: " + cups_reason());
        }
        throw PrintError("Den Drucker " + quoted(printer) + " gibt es nicht.");
    }
    if (option_of(*dest, "printer-state") == std::to_string(IPP_PSTATE_STOPPED)) {
        throw PrintError("Der Drucker " + quoted(printer) + " ist angehalten" + state_note(*dest) + ".");
    }
    if (option_of(*dest, "printer-is-accepting-jobs") == "false") {
        throw PrintError("Der Drucker " + quoted(printer) + " nimmt keine Aufträge an" + state_note(*dest) +
                         ".");
    }
}

[[noreturn]] void refuse(const std::string& printer, int job) {
    const std::string reason = cups_reason();
    if (job > 0) cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.c_str(), job, 0);
    throw PrintError("Der Drucker " + quoted(printer) + " hat den Auftrag abgelehnt: " + reason);
}

}  // namespace

std::vector<PrinterInfo> list_printers() {
    cups_dest_t* raw = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &raw);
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
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, printer.c_str(), title.c_str(), 0, nullptr);
    if (job <= 0) refuse(printer, 0);
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, printer.c_str(), job, title.c_str(), CUPS_FORMAT_PDF, 1) !=
        HTTP_STATUS_CONTINUE) {
        refuse(printer, job);
    }
    constexpr std::size_t chunk = 64 * 1024;
    for (std::size_t offset = 0; offset < pdf.size(); offset += chunk) {
        const std::size_t length = std::min(chunk, pdf.size() - offset);
        if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.data() + offset, length) != HTTP_STATUS_CONTINUE) {
            cupsFinishDocument(CUPS_HTTP_DEFAULT, printer.c_str());
            refuse(printer, job);
        }
    }
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, printer.c_str()) != IPP_STATUS_OK) refuse(printer, job);
    return job;
}

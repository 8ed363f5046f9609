/*
 * Loads one printer's stored shift and scale into three text variables, lets the user edit them,
 * and writes them back once save() has parsed and range-checked all three. The entries are bound
 * to those variables, so save() reads what was typed from them and not from the widgets. Printing
 * the test page is independent of this: it neither reads the entries nor stores anything. Both
 * actions do nothing once the window is closing.
 */
#include "printer_setup_dialog.h"

#include <cmath>

#include "dialog_buttons.h"
#include "print/cups_printing.h"
#include "print/label_printout.h"
#include "print/own_sheet.h"
#include "print/print_settings.h"
#include "system/utf8.h"

namespace {

constexpr const char* dialog_title = "Drucker einrichten";
// What a printer that needs more than this is not set right by a shift.
constexpr double most_shift_mm = 30;
// Percent, where 100 leaves the size unchanged. The messages in save() spell out these limits and
// the 30 mm one as text, so change them together.
constexpr double least_scale = 80;
constexpr double most_scale = 120;

}  // namespace

// The config and the sheet are held by reference and must outlive the dialog, while the printer
// name is its own copy.
PrinterSetupDialog::PrinterSetupDialog(DialogOwner& parent, tk::Interp& root, Config& config, std::string printer,
                                       const LabelSheet& sheet)
    : Window(parent, root),
      config(config),
      printer(std::move(printer)),
      sheet(sheet),
      right(root),
      down(root),
      scale(root),
      message(root) {
    refreshes_table_on_close = false;
    try {
        root.call("wm", "title", top, dialog_title);
        // The parameter of the same name has been moved from by now, so the member must be used to
        // look up the right printer.
        const PrinterCalibration saved = read_calibration(config, this->printer);
        right.set(number_for_entry(saved.right_mm));
        down.set(number_for_entry(saved.down_mm));
        scale.set(number_for_entry(saved.scale_percent));

        build_layout();
    } catch (...) {
        // The destructor of this class does not run when its constructor throws, so the half-built
        // toplevel is removed here before the error goes on.
        destroy_toplevel();
        throw;
    }
}

void PrinterSetupDialog::build_layout() {
    root.call("label", top + ".heading", "-justify", "left", "-anchor", "w", "-wraplength", 420, "-text",
              "Drucker \"" + shortened_utf8(this->printer, 200) +
                  "\"\n\nViele Drucker verschieben die Seite um einige Millimeter. So wird es "
                  "ausgeglichen:\n1. Die Testseite auf Normalpapier drucken.\n2. Wie auf ihr beschrieben "
                  "nachmessen und die Abweichung hier eintragen.\nDie Werte gelten für jeden Druck auf diesem "
                  "Drucker, nicht für gespeicherte PDFs.");
    root.call("pack", top + ".heading", "-fill", "x", "-padx", 12, "-pady", tk::list({12, 6}));
    root.call("button", test_page_button(), "-text", "Testseite drucken", "-command",
              command("Testseite drucken", [this](tk::Args) { print_test_page(); }));
    root.call("pack", test_page_button(), "-anchor", "w", "-padx", 12);

    const std::string values = top + ".values";
    root.call("frame", values);
    root.call("pack", values, "-fill", "x", "-padx", 12, "-pady", 8);
    // The names become the widget paths that right_entry(), down_entry() and scale_entry() return,
    // so both must change together.
    const struct {
        const char* name;
        const char* text;
        const tk::TextVar& variable;
    } fields[] = {{"right", "Verschiebung nach rechts (mm)", right},
                  {"down", "Verschiebung nach unten (mm)", down},
                  {"scale", "Maßstab (%)", scale}};
    // Counts on past the loop: after three fields it is 3, the grid row of the hint below them.
    int row = 0;
    for (const auto& field : fields) {
        root.call("label", values + "." + field.name + "_label", "-text", field.text, "-anchor", "w");
        root.call("entry", values + "." + field.name, "-width", 8, "-textvariable", field.variable.name());
        root.call("grid", values + "." + field.name + "_label", "-row", row, "-column", 0, "-sticky", "w");
        root.call("grid", values + "." + field.name, "-row", row, "-column", 1, "-sticky", "w", "-padx", 6, "-pady", 2);
        ++row;
    }
    root.call("label", values + ".hint", "-text", "weiter links oder oben: mit Minus, z. B. -1,5", "-foreground",
              "gray30");
    root.call("grid", values + ".hint", "-row", row, "-column", 0, "-columnspan", 2, "-sticky", "w");

    // One label serves both the job number of the test page and the complaints of save(); each new
    // text replaces the last.
    root.call("label", message_label(), "-textvariable", message.name(), "-foreground", "firebrick", "-justify", "left",
              "-anchor", "w", "-wraplength", 420);
    root.call("pack", message_label(), "-fill", "x", "-padx", 12);
    const std::string buttons = top + ".buttons";
    root.call("frame", buttons);
    root.call("pack", buttons, "-fill", "x", "-padx", 12, "-pady", 10);
    pack_save_and_cancel(root, buttons, command("Speichern", [this](tk::Args) { save(); }),
                         command("Abbrechen", [this](tk::Args) { close_window(); }));
}

void PrinterSetupDialog::print_test_page() {
    if (closing()) return;
    try {
        // The typed values are not passed on, so unsaved entries have no effect on this page. A
        // PrintError skips the next line and leaves the old message standing.
        const int job = print_pdf(printer, calibration_page_pdf(sheet, printer), "Testseite Quendal Adress-Etiketten");
        message.set("Die Testseite ist an den Drucker gegangen (Auftrag " + std::to_string(job) + ").");
    } catch (const PrintError& error) {
        prompts().show_error(dialog_title, std::string(error.what()) + "\n\nEs wurde nichts gedruckt.", top);
    }
}

void PrinterSetupDialog::save() {
    if (closing()) return;
    const auto shift_right = typed_number(right.get());
    const auto shift_down = typed_number(down.get());
    const auto percent = typed_number(scale.get());
    // This tests whether a number was read, not its value, so a typed 0 is accepted as a shift.
    if (!shift_right || !shift_down || !percent) {
        message.set("Bitte in jedes Feld eine Zahl eintragen, z. B. 1,5 oder -0,5 (Maßstab: 100).");
        return;
    }
    // The limit holds in both directions and includes its end: -30 passes, -30.5 is refused.
    if (std::abs(*shift_right) > most_shift_mm || std::abs(*shift_down) > most_shift_mm) {
        message.set("Eine Verschiebung von mehr als 30 mm ist kein Versatz des Druckers: bitte nachmessen.");
        return;
    }
    if (*percent < least_scale || *percent > most_scale) {
        message.set("Der Maßstab muss zwischen 80 und 120 % liegen.");
        return;
    }
    // The values are matched by position, right, down, then scale; swapping two would still
    // compile. The window closes only after the write, so an exception from it leaves the entries
    // open.
    write_calibration(config, printer, {*shift_right, *shift_down, *percent});
    close_window();
}

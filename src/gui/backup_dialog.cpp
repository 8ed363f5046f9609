/*
 * Lists the given backups in a window and hands the one the user picks to the callback passed in.
 * The rows' ids are the indexes into backups_, which is filled once at construction, so a selected
 * row leads straight back to its summary. The button, Return and a double click in the list all
 * end in restore_chosen(), which checks, asks, calls the callback and closes. Closing reloads the
 * main table only if the callback has returned first, since refreshes_table_on_close stays false
 * until then.
 */
#include "backup_dialog.h"

#include <algorithm>
#include <utility>

#include "screen_fit.h"

namespace {

constexpr long long shown_rows = 10;

}  // namespace

BackupDialog::BackupDialog(DialogOwner& parent, tk::Interp& root, std::vector<BackupSummary> backups,
                           std::size_t addresses_now, Restore restore)
    : Window(parent, root), backups_(std::move(backups)), restore_(std::move(restore)) {
    // Only a restore changes addresses.
    refreshes_table_on_close = false;
    // The list and buttons must exist before the window is measured, so the layout comes first and
    // the placing after it.
    try {
        root.call("wm", "title", top, "Frühere Stände");
        build_layout(addresses_now);
        // Where the window manager puts it, over the main window; centred
        // over it where none does. Measured while withdrawn.
        root.call("wm", "withdraw", top);
        // Lets Tk work out the size that the packed widgets ask for; before that the window has no
        // useful size to place it by.
        root.call("update", "idletasks");
        place_over_main_window(root, top);
        root.call("wm", "deiconify", top);
    } catch (...) {
        // The destructor of this class does not run when its constructor throws. The window goes
        // here, while the members still exist; ~Window() then finds it gone and deletes the Tcl
        // commands.
        destroy_toplevel();
        throw;
    }
}

BackupDialog::~BackupDialog() { destroy_toplevel(); }

void BackupDialog::build_layout(std::size_t addresses_now) {
    const std::string note = top + ".note";
    root.call("label", note, "-anchor", "w", "-justify", "left", "-text",
              backups_.empty() ? "Von der Adressdatei gibt es noch keine Sicherung."
                               : "Sicherungen der Adressdatei, die neueste zuerst:");
    root.call("pack", note, "-side", "top", "-fill", "x", "-padx", 10, "-pady", tk::list({10, 5}));

    // The height follows the number of backups within 1 and shown_rows: 3 backups give 3 rows, 25
    // give 10, and an empty list still gets 1.
    root.call("ttk::treeview", list(), "-columns", tk::list({"stand", "adressen", "vergleich"}), "-show", "headings",
              "-selectmode", "browse", "-height", std::clamp(static_cast<long long>(backups_.size()), 1LL, shown_rows));
    root.call(list(), "heading", "stand", "-text", "Stand");
    root.call(list(), "heading", "adressen", "-text", "Adressen");
    root.call(list(), "heading", "vergleich", "-text", "Im Vergleich zu jetzt");
    root.call(list(), "column", "stand", "-width", 150);
    root.call(list(), "column", "adressen", "-width", 110, "-anchor", "e");
    root.call(list(), "column", "vergleich", "-width", 190, "-anchor", "e");
    for (std::size_t i = 0; i < backups_.size(); ++i) {
        const BackupSummary& backup = backups_[i];
        // A backup without an address count could not be read. It keeps its row, so that the user
        // sees it exists, but restore_chosen() refuses it.
        const tk::Obj cells = backup.addresses
                                  ? tk::list({backup_time_text(backup.backup.time), addresses_text(*backup.addresses),
                                              difference_text(*backup.addresses, addresses_now)})
                                  : tk::list({backup_time_text(backup.backup.time), "nicht lesbar", ""});
        // The id is the index into backups_; restore_chosen() turns it back into a number.
        root.call(list(), "insert", "", "end", "-id", static_cast<long long>(i), "-values", cells);
    }
    root.call("pack", list(), "-side", "top", "-fill", "both", "-expand", 1, "-padx", 10);
    // With the first row selected and focused, Return works at once and the arrow keys start from
    // there.
    if (!backups_.empty()) {
        root.call(list(), "selection", "set", 0);
        root.call(list(), "focus", 0);
    }

    const std::string buttons = top + ".buttons";
    const std::string restore = buttons + ".restore";
    const std::string close = buttons + ".close";
    root.call("frame", buttons);
    root.call("pack", buttons, "-side", "top", "-fill", "x", "-padx", 10, "-pady", 10);
    root.call("button", restore, "-text", "Wiederherstellen", "-default", "active", "-command",
              command("Wiederherstellen", [this](tk::Args) { restore_chosen(); }));
    // Tk ignores "invoke" on a disabled button, so this also turns off Return and the double click
    // bound below.
    if (backups_.empty()) root.call(restore, "configure", "-state", "disabled", "-default", "normal");
    root.call("button", close, "-text", "Schließen", "-command",
              command("Schließen", [this](tk::Args) { close_window(); }));
    root.call("pack", restore, "-side", "left");
    root.call("pack", close, "-side", "right");
    root.call("bind", top, "<Return>", tk::list({restore, "invoke"}));
    root.call("bind", list(), "<Double-Button-1>", tk::list({restore, "invoke"}));
}

void BackupDialog::restore_chosen() {
    // close_window() handles pending events before the window goes, so a second click can still
    // arrive here.
    if (closing()) return;
    const std::vector<tk::Obj> selected = root.call(list(), "selection").elements(root.get());
    if (selected.empty()) return;
    // at() throws on an index outside backups_ instead of reading past its end.
    const BackupSummary& chosen = backups_.at(static_cast<std::size_t>(selected.front().to_int(root.get())));
    const std::string when = backup_time_text(chosen.backup.time);
    if (!chosen.addresses) {
        prompts().show_error(
            "Stand nicht lesbar",
            "Der Stand vom " + when + " lässt sich nicht lesen und kann nicht wiederhergestellt werden.", top);
        return;
    }
    if (!prompts().ask_yes_no("Früheren Stand wiederherstellen?",
                              "Soll die Adressdatei durch den Stand vom " + when + " (" +
                                  addresses_text(*chosen.addresses) +
                                  ") ersetzt werden? Der jetzige Stand wird vorher gesichert.",
                              top))
        return;
    // When this throws, the two lines below are skipped: the dialog stays open and the table is
    // not reloaded. The flag must be set before close_window(), which reads it.
    restore_(chosen.backup);
    refreshes_table_on_close = true;
    close_window();
}

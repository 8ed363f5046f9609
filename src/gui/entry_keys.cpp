/*
 * Selects the whole text of an entry, on a direct call or through a key binding on Tk's widget
 * class Entry.
 */
#include "entry_keys.h"

void select_all_text(tk::Interp& interp, const std::string& entry) {
    interp.call(entry, "selection", "range", 0, "end");
    interp.call(entry, "icursor", "end");
}

void bind_select_all(tk::Interp& interp) {
    const std::string command = interp.qualified("select_all_text");
    // The binding passes the widget's path for %W; with the command's own name before it, that
    // makes two arguments.
    interp.command(command, "Alles auswählen", [&interp](tk::Args args) {
        if (args.size() == 2) select_all_text(interp, tk::Obj(args[1]).str());
    });
    // "break": the entry's other bindings of the key would move the cursor.
    const std::string script = tk::list({command, "%W"}).str() + "\nbreak";
    // With Caps Lock on, the key arrives as a capital A, which Tk treats as another key.
    for (const char* key : {"<Control-a>", "<Control-A>"}) interp.call("bind", "Entry", key, script);
}

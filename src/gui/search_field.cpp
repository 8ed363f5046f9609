/*
 * Builds the label and the entry inside `.top`, which must exist by then, and ties the entry to a
 * Tcl variable. Typing, clear() and Escape all end in a write of that variable, and its write
 * trace calls `changed_`, so no path has to report its change itself. The paths and command names
 * are fixed, so one interpreter holds one such field at a time.
 */
#include "search_field.h"

#include "entry_keys.h"

SearchField::SearchField(tk::Interp& interp, std::function<void()> changed)
    : interp_(interp), text_(interp), changed_(std::move(changed)) {
    interp_.call("frame", frame_path);
    interp_.call("label", std::string(frame_path) + ".label", "-text", "Suche:");
    interp_.call("pack", std::string(frame_path) + ".label", "-side", "left", "-padx", tk::list({8, 2}));
    interp_.call("entry", entry_path, "-width", 20, "-textvariable", text_.name());
    interp_.call("pack", entry_path, "-side", "left", "-fill", "x", "-expand", 1, "-padx", tk::list({0, 4}));
    interp_.call("pack", frame_path, "-side", "left", "-fill", "x", "-expand", 1);

    // A trace sees every change: typing, pasting, deleting, clear().
    trace_command_ = interp_.qualified("search_changed");
    interp_.command(trace_command_, "Suche", [this](tk::Args) { changed_(); });
    interp_.call("trace", "add", "variable", text_.name(), "write", trace_command_);
    const std::string clear_command = interp_.qualified("search_clear");
    interp_.command(clear_command, "Suche leeren", [this](tk::Args) { clear(); });
    interp_.call("bind", entry_path, "<Escape>", clear_command);
    const std::string focus_command = interp_.qualified("search_focus");
    interp_.command(focus_command, "Suche", [this](tk::Args) { focus(); });
    // On the main window: fires in each of its widgets, not in the dialogs.
    for (const char* key : {"<Control-f>", "<Control-F>"}) interp_.call("bind", ".", key, focus_command);
}

SearchField::~SearchField() {
    try {
        // The trace goes before the command it names, since a later write would otherwise call a
        // deleted command. A throw must not leave the destructor.
        interp_.call("trace", "remove", "variable", text_.name(), "write", trace_command_);
    } catch (const std::exception&) {
    }
    // These handlers capture `this`, so they must not outlive the object.
    for (const char* name : {"search_changed", "search_clear", "search_focus"}) {
        interp_.delete_command(interp_.qualified(name));
    }
}

void SearchField::focus() {
    interp_.call("focus", entry_path);
    select_all_text(interp_, entry_path);
}

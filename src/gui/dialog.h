#pragma once
// The base of the program's dialogs, and the little a dialog needs of the
// window that opened it.

#include <functional>
#include <string>
#include <vector>

#include "prompts.h"
#include "record/address_record.h"
#include "toolkit.h"

// What a dialog needs of the window that opened it: the main window
// implements it, and a dialog knows nothing else of that window.
class DialogOwner {
public:
    // Reloads the main table from the address file, in file order.
    virtual void populate_table(bool reload = true) = 0;
    // Whether the main table exists yet (not while the start-up check runs).
    virtual bool table_built() const = 0;
    // The edit dialog's Save: when `address_file` is the file the table
    // shows, the main window's model saves `record` there (a step that can
    // be undone), unless the user would not have a vanished file written
    // again; else (not_shown) the dialog saves it itself.
    enum class Saved { not_shown, saved, declined };
    virtual Saved save_shown_record(const std::string& address_file, const AddressRecord& record) = 0;
    // What the dialogs ask and tell the user through.
    virtual Prompts& prompts() = 0;
    // Told once per dialog: its window is gone and none of its handlers runs
    // any more. The owner frees it later, never inside this call, which comes
    // from the end of the dialog's own handler.
    virtual void dialog_gone() = 0;

protected:
    ~DialogOwner() = default;
};

// The base of every dialog, named Window as the program's design names it:
// a top-level window that belongs to the main window. The object lives as
// long as its window: once the window is gone and none of the dialog's
// handlers is running any more, its owner frees it.
class Window {
public:
    Window(DialogOwner& parent, tk::Interp& root);
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The dialog's toplevel, e.g. ".dialog3".
    const std::string& path() const { return top; }
    // True while one of the dialog's handlers runs (it may wait for the user).
    bool busy() const { return busy_ > 0; }

    // Refreshes the main table (unless the dialog changes no address) and
    // destroys the dialog. Also bound to Escape and to the window manager's
    // close request.
    void close_window();

protected:
    // Registers `handler` as a Tcl command of this dialog and returns its name.
    // The command goes with the dialog object. Once the main window is gone,
    // the handler's failures are dropped (tk::Interp::unless_main_window_gone).
    std::string command(const std::string& what, std::function<void(tk::Args)> handler);
    Prompts& prompts() { return parent.prompts(); }
    void _destroy_window();
    // Destroys the toplevel now; for destructors and failed constructors, so
    // that no widget outlives the variables it shows.
    void destroy_toplevel() noexcept;
    bool closing() const { return closing_; }
    // A dialog that changes no address leaves the table, and the user's sort
    // of it, as it is when it closes.
    bool refreshes_table_on_close = true;

    DialogOwner& parent;
    tk::Interp& root;
    std::string top;

private:
    struct BusyScope;
    void tell_owner_if_gone() noexcept;

    std::vector<std::string> commands_;
    int busy_ = 0;
    bool closing_ = false;
    bool owner_told_ = false;
};

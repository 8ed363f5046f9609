#include "dialog.h"

#include <exception>

// Counts a running handler. When the last one returns and the window is gone
// (closed by the handler, or with the main window), the owner may free the
// dialog.
struct Window::BusyScope {
    Window& window;
    explicit BusyScope(Window& window) : window(window) { ++window.busy_; }
    ~BusyScope() {
        if (--window.busy_ == 0) window.tell_owner_if_gone();
    }
};

Window::Window(DialogOwner& parent, tk::Interp& root)
    : parent(parent), root(root), top(root.unique_window_path("dialog")) {
    root.call("toplevel", top);
    try {
        // A new toplevel would be titled with its path; it starts with the main window's title.
        root.call("wm", "title", top, root.call("wm", "title", "."));
        root.call("wm", "iconname", top, root.call("wm", "iconname", "."));
        // Transient for the main window before it is first shown: a window
        // manager places a dialog that it sees as an ordinary window first
        // as one, at the screen's corner, say, instead of over its owner.
        root.call("wm", "transient", top, ".");
        // The window may go without any handler of the dialog running (with
        // the main window, say): the end of this one then tells the owner.
        root.call("bind", top, "<Destroy>", command("Dialog schliessen", [](tk::Args) {}));
        const std::string close = command("Dialog schliessen", [this](tk::Args) { close_window(); });
        root.call("wm", "protocol", top, "WM_DELETE_WINDOW", close);
        // On the toplevel, so it fires in every widget of the dialog.
        root.call("bind", top, "<Escape>", close);
    } catch (...) {
        destroy_toplevel();
        for (const std::string& name : commands_) root.delete_command(name);
        throw;
    }
}

Window::~Window() {
    destroy_toplevel();
    for (const std::string& name : commands_) root.delete_command(name);
}

void Window::destroy_toplevel() noexcept {
    try {
        if (root.window_exists(top)) root.call("destroy", top);
    } catch (const std::exception&) {
    }
}

void Window::tell_owner_if_gone() noexcept {
    if (owner_told_) return;
    try {
        if (root.window_exists(top)) return;
        owner_told_ = true;
        parent.dialog_gone();
    } catch (...) {
        // The interpreter is going away; the owner frees its dialogs itself.
    }
}

std::string Window::command(const std::string& what, std::function<void(tk::Args)> handler) {
    std::string name = root.unique_name("dialog_command");
    root.command(name, what, [this, handler = std::move(handler)](tk::Args args) {
        BusyScope busy(*this);
        root.unless_main_window_gone([&] { handler(args); });
    });
    commands_.push_back(name);
    return name;
}

void Window::close_window() { _destroy_window(); }

void Window::_destroy_window() {
    if (closing_) return;  // a second Escape or click while this one still runs
    closing_ = true;
    // The dialog closes whatever the refresh does; a refresh error is
    // reported once the window and its grab are gone.
    std::exception_ptr refresh_error;
    if (refreshes_table_on_close && parent.table_built()) {
        try {
            parent.populate_table();
        } catch (...) {
            refresh_error = std::current_exception();
        }
    }
    try {
        root.update();
    } catch (...) {
        if (!refresh_error) refresh_error = std::current_exception();
    }
    destroy_toplevel();
    if (refresh_error) std::rethrow_exception(refresh_error);
}

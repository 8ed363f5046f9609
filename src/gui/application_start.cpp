// The main window's start: one running copy per data directory, and the
// check of the settings it needs.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <iostream>

#include "application.h"

std::string send_name_of(pid_t pid) { return std::string(program_name) + " " + std::to_string(pid); }

// Two copies on one address file would each write their own version of it
// over the other's. False when another copy holds the directory.
bool Application::lock_data_directory() {
    const std::string& directory = connector_->json_path();
    auto lock = std::make_unique<DirectoryLock>(directory);
    switch (lock->state()) {
        case DirectoryLock::State::held:
            data_directory_lock_ = std::move(lock);
            break;
        case DirectoryLock::State::no_directory:
            break;  // no address file to guard; it reads as no addresses
        case DirectoryLock::State::unavailable:
            std::cerr << program_name << ": the data directory \"" << directory
                      << "\" is used without a lock against a second copy of the program: "
                      << std::strerror(lock->error_number()) << std::endl;
            break;
        case DirectoryLock::State::taken:
            show_already_running(directory, lock->holder());
            return false;
    }
    // Mapped first: see register_send_name().
    root->call("update", "idletasks");
    register_send_name();
    return true;
}

// A second copy finds the holder of the lock under this name and asks it to
// come forward. Tk names the main window after the application and writes
// that name into WM_CLASS when the window is first mapped; so the name is
// changed only once the window has been mapped (or when it never will be),
// and the desktop keeps knowing the window by the program's name.
void Application::register_send_name() {
    const std::string name = send_name_of(getpid());
    // Tk enters a new name in the display's list of applications before it
    // marks its own window with it; another application that checks the list
    // in between (winfo interps, send) drops the entry as stale. Entered a
    // second time, while the window already carries the name, it stays.
    root->call("tk", "appname", name);
    root->call("tk", "appname", name);
}

// The second copy opens no window of its own: it says why, then asks the
// running copy, when it is on this display, to show its window. In that
// order, so that the window coming forward does not hide the message.
void Application::show_already_running(const std::string& directory, std::optional<pid_t> holder) {
    tk::Interp& tcl = *root;
    tcl.call("wm", "withdraw", ".");
    register_send_name();
    std::string shown = directory;
    if (shown.empty()) {
        std::error_code error;
        shown = std::filesystem::current_path(error).string();
    }
    std::string message = "Die Adressdatei in " + shown + " wird schon von diesem Programm bearbeitet.";
    if (holder) message += " (Prozess " + std::to_string(*holder) + ")";
    prompts_->show_error("Programm läuft bereits", message, ".");
    if (!holder) return;
    try {
        const std::string name = send_name_of(*holder);
        for (const tk::Obj& running : tcl.call("winfo", "interps").elements(tcl.get())) {
            // Never waits for an answer: the running copy may be busy.
            if (running.str() == name) tcl.call("send", "-async", name, tcl.qualified("raise_window"));
        }
    } catch (const std::exception& error) {
        std::cerr << program_name << ": could not ask the running copy to show its window: " << error.what()
                  << std::endl;
    }
}

void Application::raise_window() {
    if (!root->window_exists(".")) return;
    root->call("wm", "deiconify", ".");
    root->call("raise", ".");
    // A dialog or message box that waits for the user stays in front of it.
    const std::string waiting = root->call("grab", "current").str();
    if (!waiting.empty()) root->call("raise", root->call("winfo", "toplevel", waiting));
}

void Application::load_config() {
    csv_path = config->get("csv", "path");
    if (!csv_path.empty() && !config->get("json", "path").empty()) {
        config_good = true;
        return;
    }
    // The user may close the main window at any point of this; the start
    // then ends quietly.
    root->unless_main_window_gone([this] { show_config_error(); });
    root->unless_main_window_gone([this] { show_settings(); });
}

void Application::show_config_error() {
    prompts_->show_error("Fehlerhafte Konfiguration", "Konnte benötigte Parameter in config.ini nicht finden", ".");
}

int run_application() {
    try {
        Application application;
        return 0;
    } catch (const std::exception& error) {
        // Already reported where the interpreter still existed; say it once more
        // here for the case that it never did (no display, say).
        std::cerr << program_name << ": the program could not start: " << error.what() << std::endl;
        return 1;
    }
}

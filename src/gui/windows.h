#pragma once
// The program's message boxes and dialogs.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "address_record.h"
#include "connector.h"
#include "toolkit.h"

class Application;
class Config;

// A modal warning (warning icon, one OK button) over the window `parent`;
// returns when the user has dismissed it. Every warning goes through here.
void show_error(tk::Interp& interp, const std::string& message_title, const std::string& message,
                const std::string& parent = ".");

// A modal yes/no question over `parent`, "yes" the default. Escape or closing
// the box counts as "no".
bool ask_yes_no(tk::Interp& interp, const std::string& title, const std::string& message,
                const std::string& parent = ".");

// The base of the dialogs: a top-level window that belongs to the main window.
// The object lives as long as its window: once the window is gone and none of
// the dialog's handlers is running any more, the Application frees it.
class Window {
public:
    Window(Application& parent, tk::Interp& root);
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The dialog's toplevel, e.g. ".dialog3".
    const std::string& path() const { return top; }
    // True while one of the dialog's handlers runs (it may wait for the user).
    bool busy() const { return busy_ > 0; }

    // Refreshes the main table and destroys the dialog. Also bound to Escape
    // and to the window manager's close request.
    void close_window();

protected:
    // Registers `handler` as a Tcl command of this dialog and returns its name.
    // The command goes with the dialog object.
    std::string command(const std::string& what, std::function<void(tk::Args)> handler);
    void _destroy_window();
    // Destroys the toplevel now; for destructors and failed constructors, so
    // that no widget outlives the variables it shows.
    void destroy_toplevel() noexcept;
    bool closing() const { return closing_; }

    Application& parent;
    tk::Interp& root;
    std::string top;

private:
    struct BusyScope;
    std::vector<std::string> commands_;
    int busy_ = 0;
    bool closing_ = false;
};

// The edit dialog's store has no address with the id asked for.
class RecordNotFound : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "Adresse bearbeiten": all fields of one address in a row of inputs.
class EditRecord : public Window {
public:
    // Throws RecordNotFound (with its window already gone) when the address
    // file of the data directory saved now has no address with this id.
    EditRecord(Application& parent, tk::Interp& root, RecordId record_id, Config& config);
    ~EditRecord() override;

    // Saves the inputs as the address and closes the dialog.
    void _update();

private:
    void build_layout();

    // The dialog's own store, over the data directory saved when it opened.
    JSONConnector model;
    tk::IntVar record_id;
    tk::TextVar aktiv, firma, name, strasse, plz_ort, email, anzahl;
};

// The settings: data and export directory and the four sender lines.
class SettingsWindow : public Window {
public:
    SettingsWindow(Application& parent, tk::Interp& root, Config& config);
    ~SettingsWindow() override;

    void load_config();
    void set_json_path(const std::string& initial_dir = "");
    void set_csv_path(const std::string& initial_dir = "");
    void ok();
    void cancel();

private:
    void build_layout();
    std::string choose_directory(const std::string& initial_dir, const std::string& title);

    Config& config;
    tk::TextVar json_file, csv_file;
    std::vector<std::unique_ptr<tk::TextVar>> absender_line;
    std::string heading_font;
};

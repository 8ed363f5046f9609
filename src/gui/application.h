#pragma once
// The program: the main window with its address table, its commands and the
// dialogs it opens. The window's state and the commands' work live in the
// model (model/address_book.h); the window turns its events into the
// model's commands and shows the model's snapshot.

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "address_table.h"
#include "dialog.h"
#include "model/address_book.h"
#include "prompts.h"
#include "record/count.h"
#include "search_field.h"
#include "settings/config.h"
#include "store/connector.h"
#include "store/model.h"
#include "system/directory_lock.h"
#include "toolkit.h"

class FrankingDialog;
class ImportDialog;
class SettingsWindow;
struct ImportedAddress;
struct ImportOptions;

inline constexpr const char* product_title = "Quendal Adress-Etiketten Verwaltung";
inline constexpr const char* product_version = "0.3.0b";
inline constexpr const char* window_class = "QuendalAdressEtiketten";
inline constexpr const char* program_name = "quendal-adress-etiketten-verwaltung";
inline constexpr const char* command_namespace = "::quendal";
inline constexpr const char* error_title = "Unerwarteter Fehler";

// The name under which the copy of the program in process `pid` is known to
// Tk's send, on its display.
std::string send_name_of(pid_t pid);

// What a test changes about a start: `on_interp` runs as soon as the
// interpreter exists, and `prompts`, when given, answers in place of Tk's
// dialogs.
struct ApplicationHooks {
    std::function<void(tk::Interp&)> on_interp;
    Prompts* prompts = nullptr;
};

// The start ended by the user's answer to a question that said why.
class StartDeclined : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Application final : public DialogOwner {
public:
    // run: the whole life of the program, ending when the main window is
    // closed. build_only: returns once the table is shown, for tests that
    // drive the window themselves.
    enum class StartMode { run, build_only };
    using Hooks = ApplicationHooks;

    explicit Application(StartMode mode = StartMode::run, const Hooks& hooks = {});
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    tk::Interp& interp() { return *root; }
    // The model, whose snapshot the table and the status bar show.
    const AddressBook& address_book() const { return *book_; }

    // The table's and the status bar's widget paths.
    static constexpr const char* table_path = ".data.table";
    static constexpr const char* statusbar_path = ".bottom.status";

    // The table and the status bar show the file read anew (`reload`), or the
    // model's list once more.
    void populate_table(bool reload = true) override;
    void delete_all_table_items();
    void update_status_bar();
    void first_sort_after_start();
    void on_close();
    // Brings the main window to the front, asked by a second copy of the program.
    void raise_window();

    // Selection, sorting and keyboard entry.
    void mouse_click(int x, int y);
    void click_on_header(int x);
    void focus_table(const std::string& key);
    void deselect_tree();
    // The table narrowed to the search field's text, without reading the
    // file; the rows still shown keep their selection.
    void apply_search();

    // Record commands and the export.
    void insert_record();
    void delete_record();
    void toggle_active();
    // "Bearbeiten" → "Rückgängig" (Ctrl+Z) and "Wiederholen" (Ctrl+Y,
    // Ctrl+Shift+Z): the model's step, or the warning why the file no longer
    // allows it.
    void undo();
    void redo();
    Saved save_shown_record(const std::string& address_file, const AddressRecord& record) override;
    void export_csv();
    // "Etiketten drucken…": the print dialog, with what the table shows.
    void print_labels();
    // "Frankierliste exportieren…": the franking dialog over what the table
    // shows (every address, the rows shown, the selected ones, in its order).
    FrankingDialog* export_franking_list();
    void show_about();
    // "Erste Schritte" (F1): the guide, with this user's paths.
    void show_guide();

    // Dialogs.
    void mouse_click_double(int x, int y);
    void enter_button();
    void edit_selected_record();
    void open_window_edit_records(RecordId record_id);
    SettingsWindow* open_window_settings();
    void show_settings();

    // "Adressen importieren…": the file chooser, then the import dialog for
    // the file chosen. open_import_dialog() is the second step alone; it
    // shows why when the file cannot be imported, and then returns null.
    void import_addresses();
    std::string choose_import_file();
    ImportDialog* open_import_dialog(const std::string& file);
    // Adds the addresses, built as "Insert" builds one, those without a name,
    // those without an address (unless `options` take them in) and those
    // already in the file left out, in one rewrite of the address file.
    // Returns what the user is told; nothing when the user would not have a
    // vanished address file written again, and nothing was written.
    std::string import_records(const std::vector<ImportedAddress>& addresses, ImportOptions options);

    // "Frühere Stände…": the backups of the address file, one of which the
    // user may restore.
    void show_backups();

    // Whether the main table exists yet (not while the start-up check runs).
    bool table_built() const override { return table_is_built_; }
    // Frees the dialogs whose window is gone at the next idle moment.
    void dialog_gone() override;
    Prompts& prompts() override { return *prompts_; }

private:
    void create_main_window(const Hooks& hooks);
    bool start();
    void show_failed_start(const std::exception& error);
    bool lock_data_directory();
    void register_send_name();
    void show_already_running(const std::string& directory, std::optional<pid_t> holder);
    void load_config();
    void show_config_error();
    // What crashed writers left beside the program's three files goes.
    void remove_leftovers();
    // first_sort_after_start(), offering the newest backup that reads when
    // the address file is damaged; StartDeclined when the user says no.
    void first_display();
    // What the start's warning says about the error that ended it.
    std::string start_failure_message(const std::exception& error) const;
    void build_layout();
    void build_buttons();
    void bind_table();
    void build_menu_bar();
    void filter_changed();
    // The table and the status bar show the snapshot that `command` makes:
    // the table made ready for it before the model takes it, so that a
    // refresh that fails leaves the model, the table and the status bar as
    // they were.
    void refresh(const std::function<void(const AddressBook::Ready&)>& command);
    // After a command that wrote the file: they show the model's snapshot.
    void show_snapshot(bool clear_selection = true);
    // The menu's undo and redo as the model's history has them.
    void update_edit_menu();
    // Asks whether the window's addresses go back into a vanished file.
    bool write_gone_file_again(const std::string& file, std::size_t addresses);
    void undo_or_redo(bool undo);
    // The checks before the labels are made, the same for the export and
    // for printing: the number of labels the active addresses make, their
    // counts all checked, or nullopt when none are to be made.
    std::optional<CountSum> labels_may_be_made();
    // Keeps `dialog` until its window is gone and opens it modally; null
    // when it closed again before it was shown.
    Window* open_dialog(std::unique_ptr<Window> dialog);
    void open_modal(Window& dialog);
    void reap_dialogs();
    std::string bind_command(const std::string& name, const std::string& what, tk::Handler handler);

    std::unique_ptr<tk::Interp> root;
    std::unique_ptr<Prompts> tk_prompts_;  // when no test answers in their place
    Prompts* prompts_ = nullptr;
    std::unique_ptr<Config> config;
    bool config_good = false;
    std::unique_ptr<tk::BoolVar> filter_active;
    std::unique_ptr<JSONConnector> connector_;
    // Held from the moment the store has read the data directory until the end.
    std::unique_ptr<DirectoryLock> data_directory_lock_;
    std::unique_ptr<Model> model;
    std::unique_ptr<AddressBook> book_;
    std::string csv_file_name = label_file_name;
    std::string csv_path;
    std::string csv_file;
    std::unique_ptr<tk::TextVar> statusbar;
    std::unique_ptr<AddressTable> table;  // made with the layout
    std::unique_ptr<SearchField> search_field_;
    bool table_is_built_ = false;
    std::string reap_dialogs_command_;
    // Open dialogs; each is freed once its window is gone.
    std::vector<std::unique_ptr<Window>> dialogs_;
};

// The entry: constructs the Application and turns a failed start into a
// warning and a non-zero exit status.
int run_application();

#pragma once
// The program: the main window with its address table, its commands and the
// dialogs it opens.

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "address_table.h"
#include "dialog.h"
#include "model/address_choice.h"
#include "model/search_index.h"
#include "record/address_record.h"
#include "record/count.h"
#include "record/record_order.h"
#include "search_field.h"
#include "settings/config.h"
#include "store/connector.h"
#include "store/model.h"
#include "system/directory_lock.h"
#include "toolkit.h"

class FrankingDialog;
class ImportDialog;
struct AddressesToPrint;
class SettingsWindow;
struct ImportedAddress;
struct ImportOptions;

inline constexpr const char* product_title = "Quendal Adress-Etiketten Verwaltung";
inline constexpr const char* product_version = "0.3.0b";
inline constexpr const char* window_class = "QuendalAdressEtiketten";
inline constexpr const char* program_name = "quendal-adress-etiketten-verwaltung";
inline constexpr const char* error_title = "Unerwarteter Fehler";

// The name under which the copy of the program in process `pid` is known to
// Tk's send, on its display.
std::string send_name_of(pid_t pid);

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

    // `on_interp` runs as soon as the interpreter exists (tests hook in there).
    explicit Application(StartMode mode = StartMode::run, const std::function<void(tk::Interp&)>& on_interp = {});
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    tk::Interp& interp() { return *root; }
    const AddressList& addresses() const { return *address_list; }      // in file order
    const RecordOrder& shown_addresses() const { return shown_order; }  // in the table's order

    // The table's and the status bar's widget paths.
    static constexpr const char* table_path = ".data.table";
    static constexpr const char* statusbar_path = ".bottom.status";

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
    void export_csv();
    // "Etiketten drucken…": the print dialog, with what the table shows.
    void print_labels();
    // All addresses in the table's order, the rows shown and the selected ones.
    AddressesToPrint addresses_to_print();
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
    // already in the list left out, in one rewrite of the address file.
    // Returns what the user is told.
    std::string import_records(const std::vector<ImportedAddress>& addresses, ImportOptions options);
    // "Frankierliste exportieren…": the franking dialog over what the table
    // shows (every address, the rows shown, the selected ones, in its order).
    FrankingDialog* export_franking_list();
    AddressesOnScreen addresses_on_screen();

    // "Frühere Stände…": the backups of the address file, one of which the
    // user may restore.
    void show_backups();

    // Whether the main table exists yet (not while the start-up check runs).
    bool table_built() const override { return table_is_built; }
    // Frees the dialogs whose window is gone at the next idle moment.
    void dialog_gone() override;

private:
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
    void build_menu_bar();
    // The checks before the labels are made, the same for the export and
    // for printing: the number of labels the shown addresses make, their
    // counts all checked, or nullopt when none are to be made.
    std::optional<CountSum> labels_may_be_made();
    void _count_address_records();
    // What a change adds to the counts (negative for what it takes away).
    struct CountChange {
        long long addresses = 0;
        long long active = 0;
        CountSum labels = 0;
    };
    static CountChange counts_of(const AddressRecord& record, int sign);
    std::string counts_text() const;
    // Shows `records` as the new address_list, in `order` (of `records`).
    void show_records(std::shared_ptr<const AddressList> records, RecordOrder order);
    void refresh_table(std::shared_ptr<const AddressList>* replacement, RecordOrder* order,
                       bool selection_dropped = false);
    bool take_changed_list(RecordOrder& order, const CountChange& change) noexcept;
    void show_after_change(bool taken, bool selection_dropped = false);
    void open_modal(Window& dialog);
    void reap_dialogs();
    std::string bind_command(const std::string& name, const std::string& what, tk::Handler handler);

    std::unique_ptr<tk::Interp> root;
    std::unique_ptr<Config> config;
    bool config_good = false;
    // The store's list, shared with it, in file order.
    std::shared_ptr<const AddressList> address_list = std::make_shared<const AddressList>();
    RecordOrder shown_order;  // address_list as the table shows it, hidden rows too
    bool sort_order = false;
    std::string last_sort_field = "#3";
    std::unique_ptr<tk::BoolVar> filter_active;
    std::unique_ptr<JSONConnector> connector;
    // Held from the moment the store has read the data directory until the end.
    std::unique_ptr<DirectoryLock> data_directory_lock;
    std::unique_ptr<Model> model;
    std::string csv_file_name = label_file_name;
    std::string csv_path;
    std::string csv_file;
    std::unique_ptr<tk::TextVar> statusbar;
    std::optional<long long> length_address_list;
    std::optional<long long> length_address_list_active;
    std::optional<CountSum> count_coffee;
    std::unique_ptr<AddressTable> table;  // made with the layout
    std::unique_ptr<SearchField> search_field;
    SearchIndex search_index;
    bool table_is_built = false;
    std::string reap_dialogs_command;
    // Open dialogs; each is freed once its window is gone.
    std::vector<std::unique_ptr<Window>> dialogs;
};

// The entry: constructs the Application and turns a failed start into a
// warning and a non-zero exit status.
int run_application();

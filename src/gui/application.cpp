#include "application.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "app_icon.h"
#include "edit_record.h"
#include "entry_keys.h"
#include "export/label_export.h"
#include "guide_window.h"
#include "menu_bar.h"
#include "message_boxes.h"
#include "print/pdf_command.h"
#include "print_dialog.h"
#include "record/count.h"
#include "record/record_order.h"
#include "screen_fit.h"
#include "settings/user_messages.h"
#include "settings_window.h"
#include "system/atomic_file.h"
#include "system/heap_reserve.h"
#include "table_keys.h"

namespace {

std::string title_with_version() { return std::string(product_title) + " " + product_version; }

// 1050x700+700+200 wherever that fits on the screen.
constexpr Placement main_window_placement{1050, 700, 700, 200};

// Frees a list of records without allocating when the scope ends, as memory
// may have run out.
struct FreeOnExit {
    AddressList& records;
    ~FreeOnExit() { free_records(records); }
};

// `order`, of the list `from`, as the same places in the list `to`, which
// holds the same records (by id) in the same places. False, leaving `result`
// empty, when the lists differ in that.
bool same_order_in(const RecordOrder& order, const AddressList& from, const AddressList& to, RecordOrder& result) {
    result.clear();
    if (from.size() != to.size()) return false;
    for (size_t i = 0; i < from.size(); ++i) {
        if (id_of(from[i]) != id_of(to[i])) return false;
    }
    for (const AddressRecord* record : order) result.push_back(&to[static_cast<size_t>(record - from.data())]);
    return true;
}

// The start's memory in huge pages (heap_reserve.h). The toolkit's start, the
// window and its widgets take a few MiB; the parsed list and the table's rows
// about ten bytes per byte of the address file, the file's text among them.
constexpr std::size_t window_start_bytes = std::size_t{8} << 20;
constexpr std::size_t list_bytes_per_file_byte = 10;

// At least as large as the window's, so that glibc's thresholds are set for
// blocks of the file's size however small the file is.
HeapReserve reserve_list_memory(const std::string& address_file) {
    std::error_code error;
    const std::uintmax_t file_bytes = std::filesystem::file_size(address_file, error);
    const std::size_t bytes = error ? 0 : static_cast<std::size_t>(file_bytes);
    return HeapReserve(std::max(bytes * list_bytes_per_file_byte, window_start_bytes), bytes);
}

}  // namespace

Application::Application(StartMode mode, const std::function<void(tk::Interp&)>& on_interp) {
    // Until the list is read: the toolkit's start, the window and its widgets.
    std::optional<HeapReserve> window_memory(std::in_place, window_start_bytes, 0);
    root = std::make_unique<tk::Interp>(program_name, window_class);
    tk::Interp& tcl = *root;
    bind_command("raise_window", "Fenster zeigen", [this](tk::Args) { raise_window(); });
    bind_select_all(tcl);
    if (on_interp) on_interp(tcl);
    tcl.set_error_reporter(
        [this](const std::string&, const std::string& why) { show_error(*root, error_title, why, "."); });
    tcl.set_error_explainer([](const std::exception& error) { return user_message(error); });
    tcl.call("wm", "title", ".", title_with_version());
    tcl.call("wm", "protocol", ".", "WM_DELETE_WINDOW",
             bind_command("on_close", "Quit", [this](tk::Args) { on_close(); }));
    place_on_screen(tcl, ".", main_window_placement);
    set_window_icon(tcl);
    try {
        config = std::make_unique<Config>();
        filter_active = std::make_unique<tk::BoolVar>(tcl, false);
        connector = std::make_unique<JSONConnector>(*config);
        if (!lock_data_directory()) return;
        model = std::make_unique<Model>(*connector);
        load_config();
        if (!tcl.window_exists(".")) return;  // closed during the start-up check
        csv_file = join_path(csv_path, csv_file_name);
        remove_leftovers();
        statusbar = std::make_unique<tk::TextVar>(tcl, "");
        if (!config_good) {
            tcl.unless_main_window_gone([&] {
                show_error(tcl, "Fehler Konfiguration",
                           "Die Konfiguration ist fehlerhaft, bitte prüfe deine config.ini", ".");
            });
            return;
        }
        build_layout();
        window_memory.reset();
        {
            const HeapReserve list_memory = reserve_list_memory(connector->json_file());
            first_display();
        }
    } catch (const std::exception& error) {
        std::cerr << program_name << ": " << error.what() << std::endl;
        if (tcl.window_exists(".") && !dynamic_cast<const StartDeclined*>(&error)) {
            try {
                show_error(tcl, error_title, start_failure_message(error) + "\n\nDas Programm wird beendet.", ".");
            } catch (const std::exception&) {
            }
        }
        throw;
    }
    if (mode == StartMode::run) tcl.run_event_loop();
}

Application::~Application() {
    // While every member still exists: a dialog's window that goes now tells
    // this owner so.
    dialogs.clear();
    // A window built after this one in the same process (the tests and the
    // benchmarks build many) takes its values from the memory that the
    // table's rows leave. The tree view's own teardown frees its rows in an
    // order unlike the one they were made in, and the next table's values
    // then land scattered over that memory: its first fill took two to three
    // times as long at 100000 rows. Deleted in one call while the table
    // stands, the rows are freed in order.
    try {
        if (table && root->window_exists(table_path)) table->delete_all_items();
    } catch (const std::exception&) {
    }
}

std::string Application::bind_command(const std::string& name, const std::string& what, tk::Handler handler) {
    std::string full_name = tk::qualified(name);
    root->command(full_name, what, std::move(handler));
    return full_name;
}

std::string send_name_of(pid_t pid) { return std::string(program_name) + " " + std::to_string(pid); }

// Two copies on one address file would each write their own version of it
// over the other's. False when another copy holds the directory.
bool Application::lock_data_directory() {
    const std::string& directory = connector->json_path();
    auto lock = std::make_unique<DirectoryLock>(directory);
    switch (lock->state()) {
        case DirectoryLock::State::held:
            data_directory_lock = std::move(lock);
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
    show_error(tcl, "Programm läuft bereits", message, ".");
    if (!holder) return;
    try {
        const std::string name = send_name_of(*holder);
        for (const tk::Obj& running : tcl.call("winfo", "interps").elements(tcl.get())) {
            // Never waits for an answer: the running copy may be busy.
            if (running.str() == name) tcl.call("send", "-async", name, tk::qualified("raise_window"));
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
    show_error(*root, "Fehlerhafte Konfiguration", "Konnte benötigte Parameter in config.ini nicht finden", ".");
}

void Application::build_layout() {
    tk::Interp& tcl = *root;
    build_menu_bar();
    tcl.call("frame", ".top");
    tcl.call("pack", ".top", "-side", "top", "-fill", "x");
    tcl.call("frame", ".data", "-background", "teal");
    tcl.call("pack", ".data", "-side", "top", "-fill", "both", "-expand", 1);
    tcl.call("frame", ".bottom");
    tcl.call("pack", ".bottom", "-side", "bottom", "-fill", "x");

    const auto push_button = [&](const char* path, const char* text, const char* side, const std::string& command) {
        tcl.call("button", path, "-text", text, "-width", 8, "-command", command);
        tcl.call("pack", path, "-side", side);
    };
    push_button(".top.insert", "Insert", "left",
                bind_command("insert_record", "Insert", [this](tk::Args) { insert_record(); }));
    push_button(".top.delete", "Delete", "left",
                bind_command("delete_record", "Delete", [this](tk::Args) { delete_record(); }));
    push_button(".top.export", "Export CSV", "left",
                bind_command("export_csv", "Export CSV", [this](tk::Args) { export_csv(); }));
    push_button(".top.toggle", "Toggle Aktiv", "left",
                bind_command("toggle_active", "Toggle Aktiv", [this](tk::Args) { toggle_active(); }));
    tcl.call("checkbutton", ".top.filter", "-text", "Filter aktiv", "-variable", filter_active->name(), "-command",
             bind_command("populate_table", "Filter aktiv", [this](tk::Args) { populate_table(); }));
    tcl.call("pack", ".top.filter", "-side", "left");
    push_button(".top.quit", "Quit", "right", tk::qualified("on_close"));
    push_button(".top.settings", "Settings", "right",
                bind_command("show_settings", "Settings", [this](tk::Args) { show_settings(); }));
    // Last of all: the first part of the bar to shrink.
    search_field = std::make_unique<SearchField>(tcl, [this] { apply_search(); });

    table = std::make_unique<AddressTable>(tcl, table_path, ".data.scroll", ".data.xscroll");
    const std::string& table_widget = table->path();
    bind_table_keys(tcl, table_widget);

    const auto int_arg = [this](tk::Args args, size_t i) {
        return static_cast<int>(tk::Obj(args[i]).to_int(root->get()));
    };
    tcl.call(
        "bind", table_widget, "<ButtonRelease-1>",
        tk::list({bind_command("mouse_click", "Sortieren",
                               [this, int_arg](tk::Args args) { mouse_click(int_arg(args, 1), int_arg(args, 2)); }),
                  "%x", "%y"}));
    // As the "Delete" button, with the same question.
    tcl.call("bind", table_widget, "<Delete>", tk::qualified("delete_record"));
    tcl.call("bind", table_widget, "<Return>",
             bind_command("enter_button", "Adresse bearbeiten", [this](tk::Args) { enter_button(); }));
    tcl.call("bind", table_widget, "<Double-Button-1>",
             tk::list({bind_command(
                           "mouse_click_double", "Adresse bearbeiten",
                           [this, int_arg](tk::Args args) { mouse_click_double(int_arg(args, 1), int_arg(args, 2)); }),
                       "%x", "%y"}));
    const std::string focus_table_command =
        tk::list(
            {bind_command("focus_table", "Tabelle", [this](tk::Args args) { focus_table(tk::Obj(args[1]).str()); }),
             "%K"})
            .str();
    tcl.call("bind", ".", "<Up>", focus_table_command);
    tcl.call("bind", ".", "<Down>", focus_table_command);

    tcl.call("label", statusbar_path, "-textvariable", statusbar->name());
    tcl.call("pack", statusbar_path, "-side", "left");
    table_is_built = true;
}

void Application::build_menu_bar() {
    MenuBarCommands commands;
    commands.file_commands.push_back(
        {"Etiketten drucken…", bind_command("print_labels", "Etiketten drucken", [this](tk::Args) { print_labels(); }),
         "p"});
    commands.file_commands.push_back(
        {"Adressen importieren…",
         bind_command("import_addresses", "Adressen importieren", [this](tk::Args) { import_addresses(); }), ""});
    commands.file_commands.push_back({"Frankierliste exportieren…",
                                      bind_command("export_franking_list", "Frankierliste exportieren",
                                                   [this](tk::Args) { export_franking_list(); }),
                                      ""});
    commands.file_commands.push_back(
        {"Frühere Stände…", bind_command("show_backups", "Frühere Stände", [this](tk::Args) { show_backups(); }), ""});
    commands.quit = tk::qualified("on_close");
    commands.guide = bind_command("show_guide", "Erste Schritte", [this](tk::Args) { show_guide(); });
    commands.about = bind_command("show_about", "Über", [this](tk::Args) { show_about(); });
    ::build_menu_bar(*root, commands);
    // The bar makes the window taller by its height: on a small screen the
    // window moves up (and only then shrinks) so that it stays on the screen.
    root->call("update", "idletasks");
    place_on_screen(*root, ".", main_window_placement);
}

void Application::populate_table(bool reload) {
    if (reload) {
        std::shared_ptr<const AddressList> records = model->get_all_shared();
        RecordOrder order = list_order(*records);
        show_records(std::move(records), std::move(order));
        table->clear_sort_arrow();  // file order again
    } else {
        refresh_table(nullptr, nullptr);
    }
}

void Application::show_records(std::shared_ptr<const AddressList> records, RecordOrder order) {
    // After the refresh the old list, or the new one when the refresh failed;
    // either is let go of without allocating.
    refresh_table(&records, &order);
}

// Everything that can fail (reading, memory, the counts) happens before the
// table is touched: a refresh that fails leaves the table, `address_list`
// and the status bar as they were, so that what the table shows is what an
// export writes. (Only a change that took the window's list has made the
// store's new list current before its refresh: see take_changed_list.)
// `replacement` and `order`, when given, become the new list and its order.
// `selection_dropped`: the rows selected are of records the new list lacks,
// so that no row stays selected once their rows are deleted.
void Application::refresh_table(std::shared_ptr<const AddressList>* replacement, RecordOrder* order,
                                bool selection_dropped) {
    const AddressTable::View view{filter_active->get(), search_field->search()};
    AddressTable::Fill fill =
        table->prepare(replacement ? *replacement : address_list, order ? *order : shown_order, view,
                       [&](const AddressRecord& record) { return search_index.matches(view.search, record); });
    fill.clear_selection = !selection_dropped;
    // The same list has the same counts.
    const bool same_list = !replacement || *replacement == address_list;

    // The counts of the new list, and the status text.
    const auto counts_before = std::tuple(length_address_list, length_address_list_active, count_coffee);
    const auto take_new = [&] {
        if (replacement) address_list.swap(*replacement);
        if (order) shown_order.swap(*order);
    };
    take_new();
    std::string status;
    try {
        if (!same_list || !length_address_list) _count_address_records();
        status = counts_text();
    } catch (...) {
        std::tie(length_address_list, length_address_list_active, count_coffee) = counts_before;
        take_new();  // the old ones back
        throw;
    }

    // From here on only the toolkit's work.
    table->show(fill);
    statusbar->set(status);
}

void Application::delete_all_table_items() { table->delete_all_items(); }

void Application::_count_address_records() {
    long long active = 0;
    CountSum coffee = 0;  // exact, whatever the counts
    for (const AddressRecord& record : *address_list) {
        if (!is_active(record)) continue;
        ++active;
        // A count that is no whole number adds nothing here; the export and
        // the edit dialog name it to the user.
        coffee += labels_of_count(text_of(record, record_key::anzahl)).value_or(0);
    }
    length_address_list = static_cast<long long>(address_list->size());
    length_address_list_active = active;
    count_coffee = coffee;
}

// The counts that `record` makes, added (`sign` 1) or taken away (-1).
Application::CountChange Application::counts_of(const AddressRecord& record, int sign) {
    if (!is_active(record)) return {sign, 0, 0};
    return {sign, sign, sign * CountSum{labels_of_count(text_of(record, record_key::anzahl)).value_or(0)}};
}

void Application::update_status_bar() {
    _count_address_records();
    statusbar->set(counts_text());
}

std::string Application::counts_text() const {
    return "Adressen: " + std::to_string(*length_address_list) +
           " | Aktive Adressen: " + std::to_string(*length_address_list_active) +
           " | Total Kaffee: " + decimal_text(*count_coffee);
}

void Application::first_sort_after_start() {
    std::shared_ptr<const AddressList> records = model->get_all_shared();
    RecordOrder order = sorted_order(*records, start_order_keys);
    show_records(std::move(records), std::move(order));
}

void Application::on_close() {
    if (root->window_exists(".")) root->call("destroy", ".");
}

void Application::mouse_click(int x, int y) {
    // Only where the button is released counts: a press on a row or a column
    // border that ends over a heading sorts too.
    if (table->region_at(x, y) == "heading") click_on_header(x);
}

void Application::click_on_header(int x) {
    const std::string column = table->column_at(x);
    if (column == last_sort_field) {
        sort_order = !sort_order;
    } else {
        sort_order = false;
        last_sort_field = column;
    }
    const std::string_view key = AddressTable::key_of_column(column);
    std::shared_ptr<const AddressList> records = model->get_all_shared();
    const std::string_view keys[] = {key};
    RecordOrder order = sorted_order(*records, keys, sort_order);
    show_records(std::move(records), std::move(order));
    table->show_sort_arrow(key, sort_order);
}

void Application::focus_table(const std::string& key) {
    const std::vector<tk::Obj> rows = table->rows();
    if (rows.empty()) return;
    // With a focus row, the table's own Up/Down handling has already moved it.
    if (table->focus_record()) return;
    table->enter_at(key == "Up" ? rows.back() : rows.front());
}

void Application::deselect_tree() { table->clear_selection(); }

void Application::apply_search() {
    const std::vector<RecordId> selected = table->selected_records();
    populate_table(false);
    table->select_shown(selected);
}

void Application::insert_record() {
    // Active, one label, and the field labels as placeholder texts.
    AddressRecord record = AddressRecord::object();
    record[record_key::aktiv] = "x";
    for (size_t i = 1; i + 1 < text_keys.size(); ++i) record[text_keys[i]] = field_labels[i];
    record[record_key::anzahl] = "1";
    RecordOrder order;
    order.reserve(address_list->size() + 1);
    AddressTable::Change change;  // made before the file is written, as all that may fail
    change.placed.reserve(1);
    const bool rows_current = table->holds(address_list);
    model->create_new(record, &address_list);
    const bool taken = take_changed_list(order, counts_of(record, 1));
    if (taken && rows_current) {
        // The new record stands last; no such place tells the table nothing is known.
        const AddressRecord* added = find_record(*address_list, id_of(record));
        change.placed.push_back(added ? static_cast<std::size_t>(added - address_list->data()) : address_list->size());
        table->rows_are_of(address_list, change);
    }
    show_after_change(taken);  // leaves no row selected
}

void Application::delete_record() {
    const std::vector<RecordId> selected = table->selected_records();
    if (selected.empty()) return;
    if (selected.size() > 1) {
        show_error(*root, "Mehrere Adressen ausgewählt", "Es können nur einzelne Adressen gelöscht werden", ".");
        return;
    }
    bool taken = false;
    bool row_dropped = false;  // the selected row goes with its record
    if (ask_yes_no(*root, "Eintrag löschen?",
                   "Willst du diesen Eintrag wirklich löschen?\nDies kann nicht rückgängig gemacht werden", ".")) {
        RecordOrder order;
        order.reserve(address_list->size());
        const AddressTable::Change change{selected, {}, {}};
        // The counts without the record, if the change takes our list.
        const AddressRecord* record = find_record(*address_list, selected.front());
        const CountChange counts = record ? counts_of(*record, -1) : CountChange{};
        const bool in_list = record != nullptr;  // the list and its records are gone after the change
        const bool rows_current = table->holds(address_list);
        model->delete_by_id(selected.front(), &address_list);
        taken = take_changed_list(order, counts);
        if (taken && rows_current) table->rows_are_of(address_list, change);
        row_dropped = taken && in_list;
    }
    // The refresh leaves no row selected. The only row selected (the modal
    // question let nothing else select one) goes with its record, and
    // clearing the selection costs the toolkit a walk over every row: only
    // a refresh that fails, or that keeps the row, clears it.
    try {
        show_after_change(taken, row_dropped);
    } catch (...) {
        deselect_tree();
        throw;
    }
}

// The list in file order after a change: the store's new list, which is the
// file as the change wrote it and is held already when the change took ours
// (so a refresh that fails cannot leave the table behind a list read anew),
// else the file read again. `selection_dropped`: the rows selected are of
// records that the change dropped.
void Application::show_after_change(bool taken, bool selection_dropped) {
    if (!taken) {
        populate_table();
        return;
    }
    refresh_table(nullptr, nullptr, selection_dropped);
    table->clear_sort_arrow();
}

// After a change that took the records of the list lent to it, that list is
// gone: the store's new list takes its place at once, in file order, so that
// the window never holds an order into a list that no longer exists, even
// when the refresh that follows fails; so do its counts, which are ours
// with `change` made to them. `order` holds room for the new list. Whether
// the list was taken.
bool Application::take_changed_list(RecordOrder& order, const CountChange& change) noexcept {
    if (address_list) return false;  // given back: still the list the table shows
    address_list = model->last_list();
    order.clear();
    for (const AddressRecord& record : *address_list) order.push_back(&record);  // within the room reserved
    shown_order.swap(order);
    if (length_address_list && length_address_list_active && count_coffee) {
        // Counting every record anew would look at each of them.
        *length_address_list += change.addresses;
        *length_address_list_active += change.active;
        *count_coffee += change.labels;
    } else {
        _count_address_records();  // allocates nothing
    }
    return true;
}

void Application::toggle_active() {
    std::vector<RecordId> ids = table->selected_records();
    if (ids.empty()) return;
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    // The records with their mark turned and the counts they make, all made
    // before the file is written; once it is, the list, the cells and the
    // status bar change without anything left that can fail.
    AddressList toggled;
    const FreeOnExit free{toggled};
    AddressTable::Change change;  // the toggled records
    long long active = *length_address_list_active;
    CountSum coffee = *count_coffee;
    for (const AddressRecord* selected : find_records(*address_list, ids)) {
        const AddressRecord& record = *selected;
        change.shown_anew.push_back(id_of(record));
        AddressRecord& changed = toggled.emplace_back(record);
        changed[record_key::aktiv] = text_of(record, record_key::aktiv).empty() ? "x" : "";
        const CountSum labels = labels_of_count(text_of(record, record_key::anzahl)).value_or(0);
        const int turn = static_cast<int>(is_active(changed)) - static_cast<int>(is_active(record));
        active += turn;
        coffee += turn * labels;
    }
    if (toggled.empty()) return;
    RecordOrder order;
    order.reserve(shown_order.size());
    // Where the table's rows stand in the list: the list is lent to the
    // change, whose new list takes its records, and is gone afterwards.
    std::vector<std::size_t> places;
    places.reserve(shown_order.size());
    for (const AddressRecord* record : shown_order)
        places.push_back(static_cast<size_t>(record - address_list->data()));
    const auto counts_before = std::tuple(length_address_list_active, count_coffee);
    std::tie(length_address_list_active, count_coffee) = std::tuple(active, coffee);
    const bool rows_current = table->holds(address_list);
    std::string status;
    try {
        status = counts_text();
        model->update_records(toggled, &address_list);
    } catch (...) {
        // The list came back as it was.
        std::tie(length_address_list_active, count_coffee) = counts_before;
        throw;
    }
    // Only a list the change took is known to be ours with the marks turned.
    const bool taken = !address_list;

    // The store's new list: ours with the marks turned, unless the file was
    // changed by someone else meanwhile, which a refresh then shows.
    std::shared_ptr<const AddressList> records = model->last_list();
    if (taken) {
        // Our list, its records taken by the store's new one, which holds
        // them in the same places, the toggled ones replaced.
        for (const std::size_t place : places) order.push_back(&(*records)[place]);
    } else {
        if (!records) records = model->get_all_shared();  // a change the store did not keep
        if (!same_order_in(shown_order, *address_list, *records, order)) {
            order = list_order(*records);
            show_records(std::move(records), std::move(order));
            table->clear_sort_arrow();
            return;
        }
        // Read anew: another program may have changed other marks or counts.
        // Should that fail, the counts stay those of the list still shown.
        const auto shown_counts =
            std::tuple(length_address_list, std::get<0>(counts_before), std::get<1>(counts_before));
        address_list.swap(records);
        _count_address_records();
        address_list.swap(records);
        try {
            status = counts_text();
        } catch (...) {
            std::tie(length_address_list, length_address_list_active, count_coffee) = shown_counts;
            throw;
        }
    }
    address_list.swap(records);
    shown_order.swap(order);
    for (const AddressRecord& record : toggled) {
        table->set_cell(id_of(record), record_key::aktiv, text_of(record, record_key::aktiv));
    }
    // The cells now hold the new list's texts; the next refresh looks again
    // only at the toggled records, whose rows the filter may hide now. A list
    // read anew by the change may differ in other texts too.
    if (rows_current && taken) table->rows_are_of(address_list, change);
    statusbar->set(status);
}

std::optional<CountSum> Application::labels_may_be_made() {
    try {
        // In the table's order, hidden rows too: the labels leave out the
        // inactive addresses themselves.
        const CountSum labels = count_labels(shown_order);
        const std::optional<std::string> question = many_labels_question(labels);
        if (question && !ask_yes_no(*root, many_labels_title, *question, ".")) return std::nullopt;
        return labels;
    } catch (const InvalidCountError& error) {
        show_error(*root, "Ungültige Anzahl",
                   std::string(error.what()) + "\n\nEs wurden keine Etiketten exportiert. Bitte korrigiere die Anzahl.",
                   ".");
        return std::nullopt;
    }
}

void Application::export_csv() {
    const std::optional<CountSum> labels = labels_may_be_made();
    if (!labels) return;
    try {
        // The counts are checked: the export goes over the list only to write.
        export_labels(shown_order, *labels, *config, csv_file);
    } catch (const FileError& error) {
        std::cerr << program_name << ": Export CSV: " << error.what() << std::endl;
        std::string message = "Could not write file " + csv_file;
        // A missing directory is the common case and needs no further words.
        if (error.error_number() != ENOENT) message += "\n" + std::string(std::strerror(error.error_number()));
        show_error(*root, "Unexpected error", message, ".");
    }
}

void Application::print_labels() {
    // Collecting reads each count anyway, and checks it on the way.
    if (!labels_may_be_made()) return;
    reap_dialogs();
    auto dialog = std::make_unique<PrintDialog>(*this, *root, *config, addresses_to_print(), csv_path);
    Window& opened = *dialog;
    dialogs.push_back(std::move(dialog));
    open_modal(opened);
}

AddressesToPrint Application::addresses_to_print() {
    AddressesToPrint chosen;
    chosen.list = address_list;
    chosen.screen.all = shown_order;
    std::unordered_map<RecordId, const AddressRecord*> by_id;
    by_id.reserve(shown_order.size());
    for (const AddressRecord* record : shown_order) by_id.emplace(id_of(*record), record);
    // The rows the table shows, top to bottom; the selected ones among them.
    std::unordered_set<RecordId> selected;
    for (const RecordId id : table->selected_records()) selected.insert(id);
    for (const tk::Obj& row : table->rows()) {
        const auto found = by_id.find(row.to_int(root->get()));
        if (found == by_id.end()) continue;
        chosen.screen.shown.push_back(found->second);
        if (selected.count(found->first)) chosen.screen.selected.push_back(found->second);
    }
    return chosen;
}

void Application::show_about() {
    show_info(*root, "Über Quendal Adress-Etiketten Verwaltung",
              title_with_version() + "\n\nEinstellungen: " + config->config_file() +
                  "\nAdressen: " + connector->json_file() + "\nEtiketten: " + csv_file,
              ".");
}

void Application::show_guide() { ::show_guide(*root, {config->config_file(), connector->json_file(), csv_file}); }

void Application::mouse_click_double(int x, int y) {
    // Only a row's cell; a double-click on a heading is two clicks that sort.
    if (table->region_at(x, y) == "cell") edit_selected_record();
}

void Application::enter_button() { edit_selected_record(); }

void Application::edit_selected_record() {
    if (const std::optional<RecordId> focus = table->focus_record()) open_window_edit_records(*focus);
}

void Application::open_window_edit_records(RecordId record_id) {
    reap_dialogs();
    std::unique_ptr<EditRecord> dialog;
    try {
        dialog = std::make_unique<EditRecord>(*this, *root, record_id, *config);
    } catch (const RecordNotFound& not_found) {
        // The dialog's store reads the data directory saved now, which may
        // hold another address file than the one the table shows.
        show_error(*root, "Adresse nicht gefunden", not_found.what(), ".");
        populate_table();
        return;
    }
    Window& opened = *dialog;
    dialogs.push_back(std::move(dialog));
    open_modal(opened);
}

SettingsWindow* Application::open_window_settings() {
    reap_dialogs();
    auto dialog = std::make_unique<SettingsWindow>(*this, *root, *config);
    SettingsWindow* opened = dialog.get();
    const std::string path = opened->path();
    dialogs.push_back(std::move(dialog));
    open_modal(*opened);
    // Closed again before it was shown: the object may be freed already.
    return root->window_exists(path) ? opened : nullptr;
}

void Application::show_settings() {
    SettingsWindow* dialog = open_window_settings();
    if (!dialog) return;
    root->call("tkwait", "window", dialog->path());
}

void Application::open_modal(Window& dialog) {
    // The dialog can be closed and freed while it is waited for; from here on
    // only this copy of its path is used.
    const std::string path = dialog.path();  // NOLINT(performance-unnecessary-copy-initialization)
    try {
        root->call("wm", "transient", path, ".");
        root->call("tkwait", "visibility", path);
        root->call("grab", "set", path);
    } catch (const std::exception&) {
        // Closed meanwhile, by itself or with the main window.
        if (!root->window_exists(path)) return;
        root->call("destroy", path);
        throw;
    }
}

void Application::dialog_gone() {
    // Freed when idle, never inside a handler of the dialog itself.
    if (reap_dialogs_command.empty()) {
        reap_dialogs_command = bind_command("reap_dialogs", "Dialog schliessen", [this](tk::Args) { reap_dialogs(); });
    }
    root->call("after", "cancel", reap_dialogs_command);
    root->call("after", "idle", reap_dialogs_command);
}

void Application::reap_dialogs() {
    std::erase_if(dialogs, [this](const std::unique_ptr<Window>& dialog) {
        return !dialog->busy() && !root->window_exists(dialog->path());
    });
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

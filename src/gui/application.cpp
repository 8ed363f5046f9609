#include "application.h"

#include <iostream>

#include "app_icon.h"
#include "edit_record.h"
#include "entry_keys.h"
#include "guide_window.h"
#include "menu_bar.h"
#include "screen_fit.h"
#include "settings/user_messages.h"
#include "settings_window.h"
#include "system/atomic_file.h"
#include "table_keys.h"
#include "tk_prompts.h"

namespace {

std::string title_with_version() { return std::string(product_title) + " " + product_version; }

// 1050x700+700+200 wherever that fits on the screen.
constexpr Placement main_window_placement{1050, 700, 700, 200};

}  // namespace

Application::Application(StartMode mode, const Hooks& hooks) {
    create_main_window(hooks);
    bool started = false;
    try {
        started = start();
    } catch (const std::exception& error) {
        show_failed_start(error);
        throw;
    }
    if (started && mode == StartMode::run) root->run_event_loop();
}

Application::~Application() {
    // While every member still exists: a dialog's window that goes now tells
    // this owner so.
    dialogs_.clear();
    // A window built after this one in the same process (the tests and the
    // benchmarks build many) takes its values from the memory that the
    // table's rows leave. The tree view's own teardown frees its rows in an
    // order unlike the one they were made in, and the next table's values
    // then land scattered over that memory, which makes its first fill
    // slower; deleted in one call while the table stands, they are freed in
    // order.
    try {
        if (table && root->window_exists(table_path)) delete_all_table_items();
    } catch (const std::exception&) {
    }
}

// The main window, still empty, with the commands that the start needs.
void Application::create_main_window(const Hooks& hooks) {
    root = std::make_unique<tk::Interp>(program_name, window_class, command_namespace);
    tk::Interp& tcl = *root;
    if (hooks.prompts) {
        prompts_ = hooks.prompts;
    } else {
        tk_prompts_ = std::make_unique<TkPrompts>(tcl);
        prompts_ = tk_prompts_.get();
    }
    bind_command("raise_window", "Fenster zeigen", [this](tk::Args) { raise_window(); });
    bind_select_all(tcl);
    if (hooks.on_interp) hooks.on_interp(tcl);
    tcl.set_error_reporter(
        [this](const std::string&, const std::string& why) { prompts_->show_error(error_title, why, "."); });
    tcl.set_error_explainer(
        [](const std::exception* error) { return error ? user_message(*error) : std::string("unbekannter Fehler"); });
    tcl.call("wm", "title", ".", title_with_version());
    tcl.call("wm", "protocol", ".", "WM_DELETE_WINDOW",
             bind_command("on_close", "Quit", [this](tk::Args) { on_close(); }));
    place_on_screen(tcl, ".", main_window_placement);
    set_window_icon(tcl);
}

// Everything between the empty window and the filled table. False when the
// start ends before the table: another copy holds the data directory, the
// start-up check failed, or the user closed the window meanwhile.
bool Application::start() {
    tk::Interp& tcl = *root;
    config = std::make_unique<Config>();
    filter_active = std::make_unique<tk::BoolVar>(tcl, false);
    connector_ = std::make_unique<JSONConnector>(*config);
    if (!lock_data_directory()) return false;
    model = std::make_unique<Model>(*connector_);
    book_ = std::make_unique<AddressBook>(*model);
    book_->set_gone_file_question(
        [this](const std::string& file, std::size_t addresses) { return write_gone_file_again(file, addresses); });
    load_config();
    if (!tcl.window_exists(".")) return false;  // closed during the start-up check
    csv_file = join_path(csv_path, csv_file_name);
    remove_leftovers();
    statusbar = std::make_unique<tk::TextVar>(tcl, "");
    if (!config_good) {
        tcl.unless_main_window_gone([this] {
            prompts_->show_error("Fehler Konfiguration",
                                 "Die Konfiguration ist fehlerhaft, bitte prüfe deine config.ini", ".");
        });
        return false;
    }
    build_layout();
    first_display();
    return true;
}

void Application::show_failed_start(const std::exception& error) {
    std::cerr << program_name << ": " << error.what() << std::endl;
    if (!root->window_exists(".") || dynamic_cast<const StartDeclined*>(&error)) return;
    try {
        prompts_->show_error(error_title, start_failure_message(error) + "\n\nDas Programm wird beendet.", ".");
    } catch (const std::exception&) {
    }
}

std::string Application::bind_command(const std::string& name, const std::string& what, tk::Handler handler) {
    std::string full_name = root->qualified(name);
    root->command(full_name, what, std::move(handler));
    return full_name;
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
    build_buttons();
    // Last of all: the first part of the bar to shrink.
    search_field_ = std::make_unique<SearchField>(tcl, [this] { apply_search(); });
    table = std::make_unique<AddressTable>(tcl, table_path, ".data.scroll", ".data.xscroll");
    bind_table();
    tcl.call("label", statusbar_path, "-textvariable", statusbar->name());
    tcl.call("pack", statusbar_path, "-side", "left");
    table_is_built_ = true;
}

void Application::build_buttons() {
    tk::Interp& tcl = *root;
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
             bind_command("filter_changed", "Filter aktiv", [this](tk::Args) { filter_changed(); }));
    tcl.call("pack", ".top.filter", "-side", "left");
    push_button(".top.quit", "Quit", "right", root->qualified("on_close"));
    push_button(".top.settings", "Settings", "right",
                bind_command("show_settings", "Settings", [this](tk::Args) { show_settings(); }));
}

void Application::bind_table() {
    tk::Interp& tcl = *root;
    const std::string& widget = table->path();
    bind_table_keys(tcl, widget);
    const auto at_pointer = [this](const std::string& name, const std::string& what,
                                   void (Application::*handler)(int, int)) {
        const std::string command = bind_command(name, what, [this, handler](tk::Args args) {
            (this->*handler)(static_cast<int>(tk::Obj(args[1]).to_int(root->get())),
                             static_cast<int>(tk::Obj(args[2]).to_int(root->get())));
        });
        return tk::list({command, "%x", "%y"});
    };
    tcl.call("bind", widget, "<ButtonRelease-1>", at_pointer("mouse_click", "Sortieren", &Application::mouse_click));
    // As the "Delete" button, with the same question.
    tcl.call("bind", widget, "<Delete>", root->qualified("delete_record"));
    tcl.call("bind", widget, "<Return>",
             bind_command("enter_button", "Adresse bearbeiten", [this](tk::Args) { enter_button(); }));
    tcl.call("bind", widget, "<Double-Button-1>",
             at_pointer("mouse_click_double", "Adresse bearbeiten", &Application::mouse_click_double));
    const tk::Obj focus_table_command = tk::list(
        {bind_command("focus_table", "Tabelle", [this](tk::Args args) { focus_table(tk::Obj(args[1]).str()); }), "%K"});
    tcl.call("bind", ".", "<Up>", focus_table_command);
    tcl.call("bind", ".", "<Down>", focus_table_command);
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
    commands.quit = root->qualified("on_close");
    commands.undo = bind_command("undo", "Rückgängig", [this](tk::Args) { undo(); });
    commands.redo = bind_command("redo", "Wiederholen", [this](tk::Args) { redo(); });
    commands.guide = bind_command("show_guide", "Erste Schritte", [this](tk::Args) { show_guide(); });
    commands.about = bind_command("show_about", "Über", [this](tk::Args) { show_about(); });
    ::build_menu_bar(*root, commands);
    // The bar makes the window taller by its height: on a small screen the
    // window moves up (and only then shrinks) so that it stays on the screen.
    root->call("update", "idletasks");
    place_on_screen(*root, ".", main_window_placement);
}

// ------------------------------------------------------------ the table

void Application::refresh(const std::function<void(const AddressBook::Ready&)>& command) {
    std::optional<AddressTable::Prepared> prepared;
    command([&](const AddressSnapshot& next) { prepared.emplace(table->prepare(next)); });
    if (!prepared) return;  // a command that took no snapshot
    table->show(*prepared);
    update_status_bar();
    update_edit_menu();
}

void Application::show_snapshot(bool clear_selection) {
    AddressTable::Prepared prepared = table->prepare(book_->snapshot());
    table->show(prepared, clear_selection);
    update_status_bar();
    update_edit_menu();
}

void Application::update_edit_menu() { show_undo_and_redo(*root, book_->undo_text(), book_->redo_text()); }

bool Application::write_gone_file_again(const std::string& file, std::size_t addresses) {
    const std::string which =
        addresses == 1 ? "Soll die 1 Adresse" : "Sollen die " + std::to_string(addresses) + " Adressen";
    return prompts_->ask_yes_no("Adressdatei fehlt",
                                "Die Adressdatei " + file + " ist nicht mehr da. " + which +
                                    " aus dem Fenster wieder in diese Datei geschrieben werden?",
                                ".");
}

void Application::populate_table(bool reload) {
    if (reload) {
        refresh([this](const AddressBook::Ready& ready) { book_->populate_table(ready); });
    } else {
        refresh([this](const AddressBook::Ready& ready) { book_->set_search(search_field_->text(), ready); });
    }
}

void Application::first_sort_after_start() {
    refresh([this](const AddressBook::Ready& ready) { book_->first_sort_after_start(ready); });
}

void Application::filter_changed() {
    refresh([this](const AddressBook::Ready& ready) { book_->set_filter(filter_active->get(), ready); });
}

void Application::apply_search() {
    const std::vector<RecordId> selected = table->selected_records();
    populate_table(false);
    table->select_shown(selected);
}

void Application::delete_all_table_items() { table->delete_all_items(); }

void Application::update_status_bar() { statusbar->set(book_->snapshot().counts.status_text()); }

void Application::on_close() {
    if (root->window_exists(".")) root->call("destroy", ".");
}

void Application::mouse_click(int x, int y) {
    // Only where the button is released counts: a press on a row or a column
    // border that ends over a heading sorts too.
    if (table->region_at(x, y) == "heading") click_on_header(x);
}

void Application::click_on_header(int x) {
    const std::string_view key = AddressTable::key_of_column(table->column_at(x));
    refresh([this, key](const AddressBook::Ready& ready) { book_->click_on_header(key, ready); });
}

void Application::focus_table(const std::string& key) {
    const std::vector<tk::Obj> rows = table->rows();
    if (rows.empty()) return;
    // With a focus row, the table's own Up/Down handling has already moved it.
    if (table->focus_record()) return;
    table->enter_at(key == "Up" ? rows.back() : rows.front());
}

void Application::deselect_tree() { table->clear_selection(); }

// ------------------------------------------------------------ record commands

void Application::insert_record() {
    book_->insert_record();
    show_snapshot();
}

void Application::delete_record() {
    const std::vector<RecordId> selected = table->selected_records();
    if (selected.empty()) return;
    if (selected.size() > 1) {
        prompts_->show_error("Mehrere Adressen ausgewählt", "Es können nur einzelne Adressen gelöscht werden", ".");
        return;
    }
    const bool yes = prompts_->ask_yes_no(
        "Eintrag löschen?", "Willst du diesen Eintrag wirklich löschen?\nDies kann nicht rückgängig gemacht werden",
        ".");
    // The refresh leaves no row selected. The only row selected (the modal
    // question let nothing else select one) goes with its record, and
    // clearing the selection costs the toolkit a walk over every row: only
    // a refresh that fails, or that keeps the row, clears it.
    try {
        if (!yes) {
            populate_table();
            return;
        }
        book_->delete_by_id(selected.front());
        show_snapshot(find_record(*book_->snapshot().list, selected.front()) != nullptr);
    } catch (...) {
        deselect_tree();
        throw;
    }
}

void Application::toggle_active() {
    std::vector<RecordId> ids = table->selected_records();
    if (ids.empty()) return;
    book_->toggle_active(std::move(ids));
    show_snapshot();
}

void Application::undo() { undo_or_redo(true); }

void Application::redo() { undo_or_redo(false); }

void Application::undo_or_redo(bool undo) {
    try {
        if (undo) {
            book_->undo();
        } else {
            book_->redo();
        }
    } catch (const UndoRefused& refused) {
        update_edit_menu();
        prompts_->show_error(refused.title(), refused.what(), ".");
        return;
    }
    show_snapshot();
}

DialogOwner::Saved Application::save_shown_record(const std::string& address_file, const AddressRecord& record) {
    if (address_file != connector_->json_file()) return Saved::not_shown;
    const bool written = book_->save_record(record);
    show_snapshot();
    return written ? Saved::saved : Saved::declined;
}

void Application::show_about() {
    prompts_->show_info("Über Quendal Adress-Etiketten Verwaltung",
                        title_with_version() + "\n\nEinstellungen: " + config->config_file() +
                            "\nAdressen: " + connector_->json_file() + "\nEtiketten: " + csv_file,
                        ".");
}

void Application::show_guide() { ::show_guide(*root, {config->config_file(), connector_->json_file(), csv_file}); }

// ------------------------------------------------------------ dialogs

void Application::mouse_click_double(int x, int y) {
    // Only a row's cell; a double-click on a heading is two clicks that sort.
    if (table->region_at(x, y) == "cell") edit_selected_record();
}

void Application::enter_button() { edit_selected_record(); }

void Application::edit_selected_record() {
    if (const std::optional<RecordId> focus = table->focus_record()) open_window_edit_records(*focus);
}

void Application::open_window_edit_records(RecordId record_id) {
    std::unique_ptr<EditRecord> dialog;
    try {
        dialog = std::make_unique<EditRecord>(*this, *root, record_id, *config);
    } catch (const RecordNotFound& not_found) {
        // The dialog's store reads the data directory saved now, which may
        // hold another address file than the one the table shows.
        prompts_->show_error("Adresse nicht gefunden", not_found.what(), ".");
        populate_table();
        return;
    }
    open_dialog(std::move(dialog));
}

SettingsWindow* Application::open_window_settings() {
    return static_cast<SettingsWindow*>(open_dialog(std::make_unique<SettingsWindow>(*this, *root, *config)));
}

void Application::show_settings() {
    SettingsWindow* dialog = open_window_settings();
    if (!dialog) return;
    root->call("tkwait", "window", dialog->path());
}

Window* Application::open_dialog(std::unique_ptr<Window> dialog) {
    reap_dialogs();
    Window* opened = dialog.get();
    const std::string path = opened->path();
    dialogs_.push_back(std::move(dialog));
    open_modal(*opened);
    // Closed again before it was shown: the object may be freed already.
    return root->window_exists(path) ? opened : nullptr;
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
    if (reap_dialogs_command_.empty()) {
        reap_dialogs_command_ = bind_command("reap_dialogs", "Dialog schliessen", [this](tk::Args) { reap_dialogs(); });
    }
    root->call("after", "cancel", reap_dialogs_command_);
    root->call("after", "idle", reap_dialogs_command_);
}

void Application::reap_dialogs() {
    std::erase_if(dialogs_, [this](const std::unique_ptr<Window>& dialog) {
        return !dialog->busy() && !root->window_exists(dialog->path());
    });
}

// Measures the program at one size of address file, with the real main window
// on an X display, against floors measured in turn with it, under the same
// load (the machine is shared):
//  - the format's cost: a bare nlohmann parse and dump(4) of the same file and
//    a bare synced replace of the same bytes;
//  - the toolkit's cost: tk_floor.tcl, a bare Tk script that fills a treeview
//    of seven columns with the same rows, in a fresh interpreter with a main
//    window of its own.
// Peak memory is taken from two processes of their own: one that starts the
// program and runs every command once, and tclsh running tk_floor.tcl alone.
//
// Usage:
//   quendal_bench --addresses FILE --results OUT.json --tk-floor tk_floor.tcl
//                 [--reps N] [--reps-toggle-100 N] [--only REGEX] [benchmark flags]
//   quendal_bench --table RESULT.json...   prints the table of several sizes
//
// One file of about 700 lines on purpose: every figure stands next to the
// floor it is divided by, so a reader checks each ratio in one place.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tcl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "application.h"
#include "export/label_export.h"
#include "settings/config.h"
#include "store/address_backups.h"
#include "store/connector.h"
#include "system/atomic_file.h"
#include "toolkit.h"

// From tk.h, which cannot be included beside the program's headers: X11's
// Window would clash with the program's dialog class of that name.
extern "C" int Tk_Init(Tcl_Interp* interp);

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Json = nlohmann::ordered_json;

namespace {

// ------------------------------------------------------------ samples

// Milliseconds per figure and per figure's floor ("floor:" + figure). The
// table shows the best run of each: on a shared machine the fastest run is
// the one least disturbed by others.
std::map<std::string, std::vector<double>> samples;

double ms_since(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

double ms_of(const std::function<void()>& body) {
    const auto start = Clock::now();
    body();
    return ms_since(start);
}

double best(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The figures taken in pairs with and without a backup differ by less than
// one run from the next on a loaded machine, and the best of each would be
// two lucky runs: these are compared by the medians of many runs.
bool compared_by_median(const std::string& figure) { return figure.starts_with("toggle_1_backup"); }

[[noreturn]] void fail(const std::string& why) {
    std::cerr << "quendal_bench: " << why << std::endl;
    std::_Exit(1);
}

void check(bool condition, const std::string& what) {
    if (!condition) fail("check failed: " + what);
}

// ------------------------------------------------------------ setup

struct Setup {
    std::string address_source;  // the generated file, never changed
    std::string work;            // HOME, data and export directories
    std::string data_dir;
    std::string export_dir;
    std::string address_file;
    std::string label_file;
    std::string tk_floor_script;
    std::string rows_file;  // the table's rows as Tcl lists, for tk_floor.tcl
    int reps = 5;
    int reps_toggle_100 = 1;
    std::size_t records = 0;
    std::size_t active = 0;
    std::uintmax_t file_bytes = 0;
};
Setup setup;

void write_text(const std::string& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) fail("cannot write " + path);
}

std::string read_text(const std::string& path) {
    auto text = read_file_if_exists(path);
    if (!text) fail("missing " + path);
    return *text;
}

// The paths below the work directory `work`.
void set_paths(const std::string& work) {
    setup.work = work;
    setup.data_dir = setup.work + "/daten";
    setup.export_dir = setup.work + "/export";
    setup.address_file = join_path(setup.data_dir, address_file_name);
    setup.label_file = join_path(setup.export_dir, label_file_name);
}

void prepare_work_dir() {
    char pattern[] = "/tmp/quendal-bench-XXXXXX";
    if (!::mkdtemp(pattern)) fail("cannot create a work directory");
    set_paths(pattern);
    fs::create_directories(setup.data_dir);
    fs::create_directories(setup.export_dir);
    fs::create_directories(setup.work + "/.config/quendal-adress-etiketten");
    write_text(setup.work + "/.config/quendal-adress-etiketten/config.ini",
               "[json]\npath = " + setup.data_dir + "\n\n[csv]\npath = " + setup.export_dir +
                   "\n\n[absender]\n0 = Quendal Kaffeerösterei GmbH\n1 = Frau Müller\n2 = Große Straße 5\n"
                   "3 = 80331 München\n\n");
    ::setenv("HOME", setup.work.c_str(), 1);
    // The address file's backups below HOME, on the data directory's file system.
    ::unsetenv("XDG_DATA_HOME");
    fs::copy_file(setup.address_source, setup.address_file, fs::copy_options::overwrite_existing);
    setup.file_bytes = fs::file_size(setup.address_file);
}

// The table's rows as one Tcl list {id aktiv firma name strasse plzort email anzahl}.
tk::Obj rows_of(const AddressList& records) {
    std::vector<tk::Obj> rows;
    rows.reserve(records.size());
    for (const AddressRecord& record : records) {
        std::vector<tk::Obj> row{tk::Obj(static_cast<long long>(id_of(record)))};
        for (std::string_view key : text_keys) row.emplace_back(text_of(record, key));
        rows.push_back(tk::list(row));
    }
    return tk::list(rows);
}

// ------------------------------------------------------------ the program

std::unique_ptr<Application> app;

tk::Interp& tcl() { return app->interp(); }
// The program's list, in file order.
const AddressList& addresses() { return *app->address_book().snapshot().list; }
void settle() { tcl().update(); }
const char* const table = Application::table_path;

std::vector<std::string> table_ids() {
    std::vector<std::string> ids;
    for (const tk::Obj& id : tcl().call(table, "children", "").elements(tcl().get())) ids.push_back(id.str());
    return ids;
}

void select_rows(const std::vector<std::string>& ids) {
    std::vector<tk::Obj> words(ids.begin(), ids.end());
    tcl().call(table, "selection", "set", tk::list(words));
    settle();
}

void start_program() {
    app = std::make_unique<Application>(Application::StartMode::build_only);
    settle();
    check(addresses().size() == setup.records, "the table shows every address after the start");
}

// Answers the yes/no question box with "yes" as soon as it is shown.
void answer_yes_when_shown(ClientData) {
    const std::string box = ".__tk__messagebox";
    if (tcl().window_exists(box) && tcl().call("winfo", "viewable", box).to_int(tcl().get()) != 0) {
        tcl().call(box + ".yes", "invoke");
        return;
    }
    Tcl_CreateTimerHandler(1, answer_yes_when_shown, nullptr);
}

// A click on a heading, as the user makes it: press and release over it.
void click_heading(int column) {
    int x = 10;
    for (int c = 0; c < column; ++c) {
        x += static_cast<int>(tcl().call(table, "column", std::to_string(c), "-width").to_int(tcl().get()));
    }
    tcl().call("event", "generate", table, "<Motion>", "-x", x, "-y", 8);
    tcl().call("event", "generate", table, "<ButtonPress-1>", "-x", x, "-y", 8);
    tcl().call("event", "generate", table, "<ButtonRelease-1>", "-x", x, "-y", 8);
    settle();
}

void invoke(const char* button) {
    tcl().call(button, "invoke");
    settle();
}

// The commands, each as the user gives it. Only the command itself is timed:
// selecting the rows it works on comes before, and reading the table back to
// check that it did its work comes after.
namespace command {

void sort() { click_heading(1); }
void filter() { invoke(".top.filter"); }
void insert() { invoke(".top.insert"); }
void shows(std::size_t rows, const std::string& what) { check(table_ids().size() == rows, what); }
// Selects the row of the address that "Insert" added last.
void select_inserted() {
    check(addresses().size() == setup.records + 1, "insert adds an address");
    select_rows({std::to_string(id_of(addresses().back()))});
}
void delete_selected() {
    Tcl_CreateTimerHandler(0, answer_yes_when_shown, nullptr);
    invoke(".top.delete");
}
// Removes what insert() added, through the window, as the user would.
void undo_insert() {
    select_inserted();
    delete_selected();
}
// An address to delete, added by "Insert" and selected, for delete_selected().
void prepare_delete() {
    insert();
    select_inserted();
}
void check_deleted() { check(addresses().size() == setup.records, "delete removes the address"); }

// Selects the first `rows` rows for toggle(); returns the first one's mark.
struct Toggled {
    std::string first_id;
    std::string mark_before;
};
Toggled select_for_toggle(std::size_t rows) {
    std::vector<std::string> ids = table_ids();
    ids.resize(std::min(rows, ids.size()));
    select_rows(ids);
    return {ids.front(), tcl().call(table, "set", ids.front(), "0").str()};
}
void toggle() { invoke(".top.toggle"); }
void check_toggled(const Toggled& toggled) {
    check(tcl().call(table, "set", toggled.first_id, "0").str() != toggled.mark_before, "toggle changes the mark");
}
void refresh() {
    // What closing any dialog runs.
    app->populate_table();
    settle();
}
void export_labels() { invoke(".top.export"); }
void check_exported() { check(fs::exists(setup.label_file), "the export writes the label file"); }

}  // namespace command

// ------------------------------------------------------------ floors

// The floors' parts, each measured when asked, in this process.
class Floors {
public:
    Floors() {
        bare_ = new_bare_interp();
        const AddressList records = parse_address_file(read_text(setup.address_file), setup.address_file);
        rows_ = rows_of(records);
        floor_file_ = join_path(setup.data_dir, "floor.json");
    }
    ~Floors() { Tcl_DeleteInterp(bare_); }

    // Read and parse the address file with nlohmann alone.
    double parse() {
        return ms_of([&] { document_ = Json::parse(read_text(setup.address_file)); });
    }
    // dump(4) of what parse() read.
    double dump() {
        return ms_of([&] { text_ = document_.dump(4); });
    }
    // A synced replace of what dump() wrote, beside the address file.
    double write() {
        return ms_of([&] { synced_replace(floor_file_, text_); });
    }
    double parse_dump_write() { return parse() + dump() + write(); }
    // The bare Tk script's fill of the table, all rows or the active ones.
    double fill(bool only_active) {
        return ms_of([&] { eval_fill(bare_, rows_, only_active); });
    }
    // One changed cell drawn again; the table must be filled.
    double redraw() { return timed("floor_redraw"); }
    // A click on a heading that shows the rows in another order; the table
    // must be filled and the orders made (sort_orders).
    double heading_click() { return timed("floor_heading_click"); }
    // The question of "Delete" shown and answered "yes".
    double question() { return timed("floor_question"); }
    void sort_orders() {
        if (Tcl_Eval(bare_, "floor_sort_orders") != TCL_OK) fail(Tcl_GetStringResult(bare_));
    }
    // The bare script's whole start in a fresh interpreter of this process,
    // as the program's start here makes it: Tk, its window ("table" alone or
    // the program's "whole" window), its rows read from their file (so that
    // each cell's Tcl value is made anew, as the program makes its own) and
    // the table's first fill.
    double tk_start_and_fill(const char* window) {
        Tcl_Interp* fresh = nullptr;
        const double ms = ms_of([&] {
            fresh = new_bare_interp(window);
            const tk::Obj words[] = {tk::Obj("floor_read_rows"), tk::Obj(setup.rows_file)};
            Tcl_Obj* read[] = {words[0].get(), words[1].get()};
            if (Tcl_EvalObjv(fresh, 2, read, TCL_EVAL_GLOBAL) != TCL_OK) fail(Tcl_GetStringResult(fresh));
            const tk::Obj rows(Tcl_GetObjResult(fresh));
            eval_fill(fresh, rows, false);
        });
        // Its rows freed in order before the window goes, as the program
        // frees its table's (~Application): the starts that follow reuse
        // this memory, and rows freed by the tree view's teardown would leave
        // it scattered for them.
        if (Tcl_Eval(fresh, "floor_clear") != TCL_OK) fail(Tcl_GetStringResult(fresh));
        Tcl_DeleteInterp(fresh);
        return ms;
    }
    // A synced replace of the label file's bytes, beside it.
    double label_write() {
        const std::string bytes = read_text(setup.label_file);
        return ms_of([&] { synced_replace(setup.label_file + ".floor", bytes); });
    }

private:
    static void eval_fill(Tcl_Interp* interp, const tk::Obj& rows, bool only_active) {
        const tk::Obj words[] = {tk::Obj("floor_fill"), rows, tk::Obj(only_active ? 1 : 0)};
        std::vector<Tcl_Obj*> raw;
        for (const tk::Obj& word : words) raw.push_back(word.get());
        if (Tcl_EvalObjv(interp, 3, raw.data(), TCL_EVAL_GLOBAL) != TCL_OK) fail(Tcl_GetStringResult(interp));
    }

    // A procedure of the bare Tk script, without arguments.
    double timed(const char* procedure) {
        const tk::Obj word(procedure);
        Tcl_Obj* raw = word.get();
        return ms_of([&] {
            if (Tcl_EvalObjv(bare_, 1, &raw, TCL_EVAL_GLOBAL) != TCL_OK) fail(Tcl_GetStringResult(bare_));
        });
    }

    static Tcl_Interp* new_bare_interp(const char* window = "table") {
        Tcl_Interp* interp = Tcl_CreateInterp();
        if (Tcl_Init(interp) != TCL_OK || Tk_Init(interp) != TCL_OK) fail(Tcl_GetStringResult(interp));
        Tcl_SetVar(interp, "::quendal_floor_embedded", "1", TCL_GLOBAL_ONLY);
        const tk::Obj words[] = {tk::Obj("floor_build"), tk::Obj(window)};
        Tcl_Obj* raw[] = {words[0].get(), words[1].get()};
        if (Tcl_EvalFile(interp, setup.tk_floor_script.c_str()) != TCL_OK ||
            Tcl_EvalObjv(interp, 2, raw, TCL_EVAL_GLOBAL) != TCL_OK)
            fail(Tcl_GetStringResult(interp));
        return interp;
    }

    // What any program that keeps its file safe must pay, and nothing more.
    static void synced_replace(const std::string& path, const std::string& bytes) {
        const std::string temp = path + ".tmp";
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) fail("cannot open " + temp);
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) fail("cannot write " + temp);
            done += static_cast<std::size_t>(n);
        }
        if (::fsync(fd) != 0 || ::close(fd) != 0) fail("cannot sync " + temp);
        if (::rename(temp.c_str(), path.c_str()) != 0) fail("cannot rename " + temp);
    }

    Tcl_Interp* bare_ = nullptr;
    tk::Obj rows_;
    Json document_;
    std::string text_;
    std::string floor_file_;
};

std::unique_ptr<Floors> floors;

// A directory in memory (/dev/shm) when that is a file system other than the
// data directory's: backups kept there are copies.
struct OtherFileSystem {
    OtherFileSystem() {
        std::string pattern = "/dev/shm/quendal-bench-backups-XXXXXX";
        if (!::mkdtemp(pattern.data())) return;
        struct stat there {
        }, data{};
        if (::stat(pattern.c_str(), &there) == 0 && ::stat(setup.data_dir.c_str(), &data) == 0 &&
            there.st_dev != data.st_dev) {
            path = pattern;
        } else {
            fs::remove_all(pattern);
        }
    }
    ~OtherFileSystem() {
        if (path) fs::remove_all(*path);
    }
    OtherFileSystem(const OtherFileSystem&) = delete;
    OtherFileSystem& operator=(const OtherFileSystem&) = delete;
    std::optional<std::string> path;
};

// "Toggle Aktiv" of one address with a backup kept, and again without any,
// in turn which comes first; the backups go to `xdg_data_home` when given.
void backup_against_none(benchmark::State& state, const std::string& figure, const std::string* xdg_data_home) {
    static int turn = 0;
    AddressFileBackups& backups = automatic_backups();
    if (xdg_data_home) ::setenv("XDG_DATA_HOME", xdg_data_home->c_str(), 1);
    const auto timed_toggle = [&](AddressFileBackups::Schedule schedule) {
        const command::Toggled toggled = command::select_for_toggle(1);
        const std::vector<Backup> before = backups.list(setup.address_file);
        backups.set_schedule(schedule);
        const double ms = ms_of(command::toggle);
        backups.set_schedule(AddressFileBackups::Schedule::normal);
        command::check_toggled(toggled);
        const std::vector<Backup> after = backups.list(setup.address_file);
        const bool kept = !after.empty() && (before.empty() || after.front().path != before.front().path);
        check(kept == (schedule == AddressFileBackups::Schedule::every_change), "a backup only where one is due");
        return ms;
    };
    double with = 0;
    double without = 0;
    if (turn++ % 2 == 0) {
        with = timed_toggle(AddressFileBackups::Schedule::every_change);
        without = timed_toggle(AddressFileBackups::Schedule::never);
    } else {
        without = timed_toggle(AddressFileBackups::Schedule::never);
        with = timed_toggle(AddressFileBackups::Schedule::every_change);
    }
    if (xdg_data_home) ::unsetenv("XDG_DATA_HOME");
    samples[figure].push_back(with);
    samples["floor:" + figure].push_back(without);
    state.SetIterationTime(with / 1000.0);
}

// Runs a figure once and then its floor, and records both.
void measure(benchmark::State& state, const std::string& figure, const std::function<void()>& body,
             const std::function<double()>& floor) {
    const double ms = ms_of(body);
    samples[figure].push_back(ms);
    samples["floor:" + figure].push_back(floor());
    state.SetIterationTime(ms / 1000.0);
}

// NOLINTNEXTLINE(readability-function-cognitive-complexity): one registration per figure, in a row
void register_benchmarks() {
    const auto add = [](const char* name, int reps, auto body) {
        benchmark::RegisterBenchmark(name, body)->Iterations(reps)->UseManualTime()->Unit(benchmark::kMillisecond);
    };
    const int reps = setup.reps;
    Floors& f = *floors;
    const auto reload_floor = [&f] { return f.parse() + f.fill(false); };
    const auto rewrite_and_reload_floor = [&f] { return f.parse_dump_write() + f.parse() + f.fill(false); };

    add("app/table_fill", reps, [&f](benchmark::State& state) {
        for (auto _ : state) {
            measure(
                state, "table_fill",
                [] {
                    app->populate_table(false);
                    settle();
                },
                [&f] { return f.fill(false); });
        }
    });
    add("app/sort", reps, [reload_floor](benchmark::State& state) {
        for (auto _ : state) {
            measure(state, "sort", command::sort, reload_floor);
            command::shows(setup.records, "the sort shows every address");
        }
    });
    add("app/filter", reps, [&f, reload_floor](benchmark::State& state) {
        for (auto _ : state) {
            measure(state, "filter_on", command::filter, [&f] { return f.parse() + f.fill(true); });
            command::shows(setup.active, "the filter shows the active addresses");
            measure(state, "filter_off", command::filter, reload_floor);
            command::shows(setup.records, "without the filter every address shows");
        }
    });
    add("app/insert", reps, [rewrite_and_reload_floor](benchmark::State& state) {
        for (auto _ : state) {
            measure(state, "insert", command::insert, rewrite_and_reload_floor);
            command::undo_insert();
        }
    });
    add("app/delete", reps, [rewrite_and_reload_floor](benchmark::State& state) {
        for (auto _ : state) {
            command::prepare_delete();
            measure(state, "delete", command::delete_selected, rewrite_and_reload_floor);
            command::check_deleted();
        }
    });
    add("app/toggle_1", reps, [&f](benchmark::State& state) {
        for (auto _ : state) {
            const command::Toggled toggled = command::select_for_toggle(1);
            measure(state, "toggle_1", command::toggle, [&f] { return f.parse_dump_write(); });
            command::check_toggled(toggled);
        }
    });
    add("app/toggle_100", setup.reps_toggle_100, [&f](benchmark::State& state) {
        for (auto _ : state) {
            const command::Toggled toggled = command::select_for_toggle(100);
            // The hundred addresses go into the file in one rewrite.
            measure(state, "toggle_100", command::toggle, [&f] { return f.parse_dump_write(); });
            command::check_toggled(toggled);
        }
    });
    // The program keeps a backup at the first change of a run and then every
    // ten minutes; these make one at every change, against the same command
    // without backups, the two in turn.
    // Many runs, compared by their medians (see "backup:" below): on a shared
    // machine the two differ less than one run from the next.
    add("app/toggle_1_backup", 10 * reps, [](benchmark::State& state) {
        for (auto _ : state) backup_against_none(state, "toggle_1_backup", nullptr);
    });
    add("app/toggle_1_backup_copy", 10 * reps, [](benchmark::State& state) {
        const OtherFileSystem other;
        if (!other.path) {
            state.SkipWithError("no file system other than the data directory's to keep backups on");
            return;
        }
        for (auto _ : state) backup_against_none(state, "toggle_1_backup_copy", &*other.path);
    });
    add("app/refresh", reps, [reload_floor](benchmark::State& state) {
        for (auto _ : state) measure(state, "refresh", command::refresh, reload_floor);
    });
    add("app/export", reps, [&f](benchmark::State& state) {
        for (auto _ : state) {
            fs::remove(setup.label_file);
            measure(state, "export", command::export_labels, [&f] { return f.label_write(); });
            command::check_exported();
        }
    });
    // The commands run in the window of the process's first start, as the
    // user's do; each start after it builds its window in the memory that
    // the one before left behind, where the toolkit's walks over all rows
    // come out up to twice as slow.
    add("app/start", reps, [&f](benchmark::State& state) {
        for (auto _ : state) {
            app.reset();
            measure(state, "start", start_program, [&f] { return f.tk_start_and_fill("table"); });
            samples["whole_window_floor:start"].push_back(f.tk_start_and_fill("whole"));
        }
    });
    // A floor part measured by itself, after `prepare`, as the figure `sample`.
    const auto add_part = [reps, &add](const char* name, const char* sample, const std::function<void()>& prepare,
                                       const std::function<double()>& part) {
        add(name, reps, [sample, prepare, part](benchmark::State& state) {
            prepare();
            for (auto _ : state) {
                const double ms = part();
                samples[sample].push_back(ms);
                state.SetIterationTime(ms / 1000.0);
            }
        });
    };
    add_part(
        "tk/redraw", "tk_redraw", [&f] { f.fill(false); }, [&f] { return f.redraw(); });
    add_part(
        "tk/heading_click", "tk_heading_click",
        [&f] {
            f.fill(false);
            f.sort_orders();
        },
        [&f] { return f.heading_click(); });
    add_part(
        "tk/question", "tk_question", [&f] { f.fill(false); }, [&f] { return f.question(); });
    add_part(
        "disk/synced_write", "synced_write",
        [&f] {
            f.parse();
            f.dump();
        },
        [&f] { return f.write(); });
    add("store/load", reps, [&f](benchmark::State& state) {
        Config config;
        JSONConnector store(config);
        AddressList records;
        for (auto _ : state) {
            measure(
                state, "store_load", [&] { records = store.get_all(); }, [&f] { return f.parse(); });
        }
        check(records.size() == setup.records, "the store loads every address");
    });
    add("store/rewrite", reps, [&f](benchmark::State& state) {
        Config config;
        JSONConnector store(config);
        const AddressList records = store.get_all();
        for (auto _ : state) {
            // What every change of the store does after its load.
            measure(
                state, "store_rewrite",
                [&] { write_file_atomically(setup.address_file, format_address_file(records)); },
                [&f] {
                    f.parse();
                    return f.dump() + f.write();
                });
            std::string text;
            measure(
                state, "store_format", [&] { text = format_address_file(records); }, [&f] { return f.dump(); });
        }
    });
}

// ------------------------------------------------------------ peak memory

std::size_t heap_in_use() {
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

// This process's peak memory in KiB. Read from the kernel's count for the
// process's own memory since its exec: a process forked from this benchmark
// would count the benchmark's memory, which it shares, as its own.
long own_peak_kib() {
    std::istringstream status(read_text("/proc/self/status"));
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    }
    fail("no VmHWM in /proc/self/status");
}

// Run as `quendal_bench --peak-once OUT RECORDS` with HOME set to the
// prepared work directory: starts the program, gives every command once and
// writes this process's peak memory in KiB.
int peak_once(const std::string& out_file, std::size_t records) {
    set_paths(std::getenv("HOME"));
    setup.records = records;
    start_program();
    command::sort();
    command::filter();
    command::filter();
    command::insert();
    command::undo_insert();
    command::prepare_delete();
    command::delete_selected();
    command::check_deleted();
    command::select_for_toggle(1);
    command::toggle();
    command::select_for_toggle(100);
    command::toggle();
    command::refresh();
    command::export_labels();
    command::check_exported();
    app.reset();
    write_text(out_file, std::to_string(own_peak_kib()));
    return 0;
}

// The program's start in a process that has done nothing before it, as the
// user's start is: run as `quendal_bench --start-once OUT` with HOME set to
// the prepared work directory. Writes the start's ms and the rows shown.
int start_once(const std::string& out_file) {
    const auto from = Clock::now();
    app = std::make_unique<Application>(Application::StartMode::build_only);
    settle();
    const double ms = ms_since(from);
    const std::size_t rows = addresses().size();
    app.reset();
    write_text(out_file, "start_fresh " + std::to_string(ms) + "\nrows " + std::to_string(rows) + "\n");
    return 0;
}

// Runs `program` with `args` in a process of its own, its standard output
// into the file `output` when one is given, and fails unless it ends with
// status 0.
void run_to_end(const std::string& program, const std::vector<std::string>& args, const std::string& output,
                const std::string& what) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::cout.flush();
    const pid_t child = ::fork();
    if (child < 0) fail("fork failed");
    if (child == 0) {
        if (!output.empty()) ::dup2(::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        ::execvp(program.c_str(), argv.data());
        std::_Exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail(what + " failed");
}

// The peak memory in KiB of the program started in a process of its own,
// with every command given once.
long peak_of_commands() {
    const std::string out_file = setup.work + "/peak-once.txt";
    run_to_end("/proc/self/exe", {"--peak-once", out_file, std::to_string(setup.records)}, "", "the peak memory run");
    fs::copy_file(setup.address_source, setup.address_file, fs::copy_options::overwrite_existing);
    return std::stol(read_text(out_file));
}

double fresh_program_start() {
    const std::string out_file = setup.work + "/start-once.txt";
    run_to_end("/proc/self/exe", {"--start-once", out_file}, "", "the start in a fresh process");
    std::istringstream lines(read_text(out_file));
    std::string name;
    double ms = 0;
    double rows = 0;
    lines >> name >> ms >> name >> rows;
    check(rows == static_cast<double>(setup.records), "the start in a fresh process shows every address");
    return ms;
}

// The table's rows for tk_floor.tcl, written once: one Tcl list in a file.
std::string write_rows_file(const AddressList& records) {
    std::string rows_file = setup.work + "/rows.tcl";
    write_text(rows_file, rows_of(records).str());
    return rows_file;
}

// Runs tk_floor.tcl in tclsh on the rows in `rows_file`, its table alone or
// in the program's whole window (`window`: "table" or "whole"): its figures
// in ms and its peak memory in KiB.
Json run_tk_floor_alone(const std::string& rows_file, const char* window = "table") {
    const std::string out_file = setup.work + "/tk-floor.txt";
    run_to_end("tclsh8.6", {setup.tk_floor_script, rows_file, std::to_string(std::max(3, setup.reps)), window},
               out_file, "the Tk floor script");
    Json out = Json::object();
    std::istringstream lines(read_text(out_file));
    std::string name;
    double value = 0;
    while (lines >> name >> value) out[name] = name == "rows" || name == "peak_kib" ? value : value / 1000.0;
    check(out.value("rows", 0.0) == static_cast<double>(setup.records), "the Tk floor shows every row");
    return out;
}

// ------------------------------------------------------------ the table

struct Figure {
    const char* key;
    const char* label;
    const char* floor;
};

const std::vector<Figure>& figures() {
    static const std::vector<Figure> list = {
        {"start_fresh", "Start in a fresh process to a filled, idle table",
         "tclsh: reading the rows (a file of Tcl lists) + package require Tk, window and table + first fill"},
        {"start", "Start again in the same process",
         "fresh Tk interpreter: reading the rows (a file of Tcl lists) + window and table + first fill"},
        {"table_fill", "Table fill", "Tk fill"},
        {"sort", "Heading sort", "parse + Tk fill"},
        {"filter_on", "\"Filter aktiv\" on", "parse + Tk fill of the active rows"},
        {"filter_off", "\"Filter aktiv\" off", "parse + Tk fill"},
        {"insert", "Insert", "parse + dump + synced write + parse + Tk fill"},
        {"delete", "Delete one (question answered \"yes\")", "parse + dump + synced write + parse + Tk fill"},
        {"toggle_1", "Toggle Aktiv, 1 selected", "parse + dump + synced write"},
        {"toggle_100", "Toggle Aktiv, 100 selected", "parse + dump + synced write"},
        {"toggle_1_backup", "Toggle Aktiv, 1 selected, keeping a backup (a second name of the old file)",
         "the same without backups"},
        {"toggle_1_backup_copy", "Toggle Aktiv, 1 selected, keeping a backup on another file system (a copy)",
         "the same without backups"},
        {"refresh", "Closing a dialog (reload)", "parse + Tk fill"},
        {"export", "Export CSV", "synced write of the label file's bytes"},
        {"store_load", "Store load", "read + parse"},
        {"store_format", "Store rewrite: the file's text", "dump(4)"},
        {"store_rewrite", "Store rewrite with its synced replace", "dump(4) + synced write"},
    };
    return list;
}

std::string fixed(double value, int digits) {
    std::ostringstream out;
    out << std::fixed << std::setprecision(digits) << value;
    return out.str();
}

std::string ms_text(double ms) { return ms >= 100 ? fixed(ms, 0) : ms >= 10 ? fixed(ms, 1) : fixed(ms, 2); }

// Whether a figure meets its target at this size; "" when it has none there.
// Every command of the window: at most 20 ms up to 10000 addresses, at most
// 150 ms at 100000; the start within 1.1 x its floor.
// NOLINTNEXTLINE(readability-function-cognitive-complexity): one case per figure, read as a list
std::string verdict(const std::string& key, double ms, double ratio, long long records, const Json& result) {
    const auto met = [](bool yes, const std::string& target) {
        return std::string(yes ? "met" : "MISSED") + " " + target;
    };
    if (key == "start" || key == "start_fresh") {
        std::string v = met(ratio <= 1.1, "(<= 1.1x)");
        // The floor's window is the table alone; the program's has a menu
        // bar, buttons, a search field and a status line around it, which
        // cost the toolkit time of their own. The same floor with that window:
        const std::string whole = "whole_window_floor:" + key;
        if (ratio > 1.1 && result.at("figures").contains(whole)) {
            const double floor = result.at("figures").at(whole).get<double>();
            v += "; " + fixed(ms / floor, 2) + "x of " + ms_text(floor) +
                 " ms with the program's whole window in bare Tk, " + met(ms <= 1.1 * floor, "(<= 1.1x)");
        }
        return v;
    }
    if (key == "table_fill") return met(ratio <= 1.2, "(<= 1.2x)");
    // Backups cost a command at most a tenth more where they can be links.
    if (key == "toggle_1_backup") return met(ratio <= 1.1, "(<= 1.1x)");
    if (key == "toggle_1_backup_copy") return "";
    if (key == "store_load" || key == "store_format") return met(ratio <= 1.5, "(<= 1.5x)");
    if (key.starts_with("store_")) return "";
    std::string v;
    const double limit = records <= 10000 ? 20 : 150;
    if (records <= 10000 || records == 100000) v = met(ms <= limit, "(<= " + fixed(limit, 0) + " ms)");
    // Where a command misses: what the toolkit and the disk alone take of
    // it, each measured by itself.
    const Json& measured = result.at("figures");
    std::vector<std::string> parts;
    double parts_ms = 0;
    const auto part = [&](const char* floor, const char* what) {
        if (!measured.contains(floor)) return;
        const double floor_ms = measured.at(floor).get<double>();
        parts.push_back(ms_text(floor_ms) + " ms " + what);
        parts_ms += floor_ms;
    };
    if (ms > limit && key == "sort") {
        part("tk_heading_click", "Tk's heading click and reorder");
    } else if (ms > limit && key != "export") {
        // Whatever a command changes in the rows shown, the toolkit draws
        // the visible rows again.
        part("tk_redraw", "Tk's redraw");
        if (key == "insert" || key == "delete" || key.starts_with("toggle_"))
            part("synced_write", "the file's synced write");
        if (key == "delete") part("tk_question", "Tk's question box");
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        v += i == 0 ? " of which " : i + 1 == parts.size() ? " and " : ", ";
        v += parts[i];
    }
    // Those parts, measured one by one, may already take more than the target.
    if (parts.size() > 1 && parts_ms > limit) v += ", together " + ms_text(parts_ms) + " ms";
    if (!parts.empty() && parts_ms > limit) v += ": out of reach on this machine";
    if (key == "toggle_100" && result.at("figures").contains("toggle_1")) {
        const double single = result.at("figures").at("toggle_1").get<double>();
        v += "; " + met(ms <= 2 * single, "(" + fixed(ms / single, 2) + " x one toggle, <= 2 x)");
    }
    return v;
}

void print_table(const std::vector<Json>& results) {
    std::ostream& out = std::cout;
    out << "\nEach cell: the program's time, its ratio to the floor, the floor's time; best of the runs (the "
           "backups' pairs: median of the runs).\n\n";
    out << "| figure | floor |";
    for (const Json& r : results) out << " " << r.at("records").get<long long>() << " addresses |";
    out << "\n|---|---|";
    for (std::size_t i = 0; i < results.size(); ++i) out << "---|";
    out << "\n";
    for (const Figure& figure : figures()) {
        out << "| " << figure.label << " | " << figure.floor << " |";
        for (const Json& r : results) {
            if (!r.at("figures").contains(figure.key)) {
                out << " - |";
                continue;
            }
            const double ms = r.at("figures").at(figure.key).get<double>();
            const double floor = r.at("floors").at(figure.key).get<double>();
            const double ratio = ms / floor;
            std::string cell = ms_text(ms) + " ms, " + fixed(ratio, 2) + "x of " + ms_text(floor) + " ms";
            const std::string v = verdict(figure.key, ms, ratio, r.at("records").get<long long>(), r);
            if (!v.empty()) cell += ", " + v;
            out << " " << cell << " |";
        }
        out << "\n";
    }
    out << "| Peak memory (start and every command once) | tclsh's peak with the bare Tk script |";
    for (const Json& r : results) {
        const double peak = r.at("peak_kib").get<double>() / 1024.0;
        const double floor = r.at("tk_alone").at("peak_kib").get<double>() / 1024.0;
        out << " " << fixed(peak, 0) << " MiB, " << fixed(peak / floor, 2) << "x of " << fixed(floor, 0) << " MiB";
        if (r.at("records").get<long long>() == 100000) {
            out << ", " << (peak <= 1.3 * floor ? "met" : "MISSED") << " (<= 1.3x)";
        }
        // The parsed address list alone, held as the program holds it.
        const double with_list = floor + r.at("json_kib").get<double>() / 1024.0;
        out << "; " << fixed(peak / with_list, 2) << "x of " << fixed(with_list, 0)
            << " MiB with the parsed file's memory added";
        out << " |";
    }
    out << "\n\nFor reference (ms; sizes in MiB):\n\n| |";
    for (const Json& r : results) out << " " << r.at("records").get<long long>() << " |";
    out << "\n|---|";
    for (std::size_t i = 0; i < results.size(); ++i) out << "---|";
    out << "\n";
    const auto row = [&](const char* label, const std::function<double(const Json&)>& value) {
        out << "| " << label << " |";
        for (const Json& r : results) {
            try {
                out << " " << ms_text(value(r)) << " |";
            } catch (const Json::exception&) {
                out << " - |";  // not measured in this run (--only)
            }
        }
        out << "\n";
    };
    row("address file size", [](const Json& r) { return r.at("file_bytes").get<double>() / (1024.0 * 1024.0); });
    row("program's first start in its process",
        [](const Json& r) { return r.at("figures").at("start_cold").get<double>(); });
    row("tclsh: reading the rows", [](const Json& r) { return r.at("tk_alone").at("rows_read").get<double>(); });
    row("tclsh: package require Tk, window, table",
        [](const Json& r) { return r.at("tk_alone").at("tk_start").get<double>(); });
    row("tclsh: package require Tk, the program's whole window with its table, best",
        [](const Json& r) { return r.at("figures").at("tclsh_whole_window_start").get<double>(); });
    row("tclsh: first fill", [](const Json& r) { return r.at("tk_alone").at("fill_cold").get<double>(); });
    row("tclsh: fill, best", [](const Json& r) { return r.at("tk_alone").at("fill_all").get<double>(); });
    row("tclsh: peak memory", [](const Json& r) { return r.at("tk_alone").at("peak_kib").get<double>() / 1024.0; });
    row("bare Tk: one changed cell drawn again, best",
        [](const Json& r) { return r.at("figures").at("tk_redraw").get<double>(); });
    row("bare Tk: a heading click that shows every row in another order, best",
        [](const Json& r) { return r.at("figures").at("tk_heading_click").get<double>(); });
    row("bare Tk: the question of \"Delete\" shown and answered, best",
        [](const Json& r) { return r.at("figures").at("tk_question").get<double>(); });
    row("the address file's bytes written, synced and renamed, best",
        [](const Json& r) { return r.at("figures").at("synced_write").get<double>(); });
    row("the file parsed by nlohmann: the heap it takes",
        [](const Json& r) { return r.at("json_kib").get<double>() / 1024.0; });
    out << std::flush;
}

}  // namespace

// An exception ends the run with its report, as a failed check does. The
// options are one case each, read as a list.
// NOLINTNEXTLINE(bugprone-exception-escape,readability-function-cognitive-complexity)
int main(int argc, char** argv) {
    // Own options first; the rest goes to the benchmark library.
    std::vector<char*> rest{argv[0]};
    rest.reserve(static_cast<std::size_t>(argc));
    std::string results_file;
    std::string only = ".";
    std::vector<std::string> tables;
    std::string start_once_file;
    std::string peak_once_file;
    std::size_t peak_once_records = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) fail("missing value for " + arg);
            return argv[++i];
        };
        if (arg == "--addresses")
            setup.address_source = fs::absolute(value());
        else if (arg == "--results")
            results_file = value();
        else if (arg == "--tk-floor")
            setup.tk_floor_script = fs::absolute(value());
        else if (arg == "--reps")
            setup.reps = std::stoi(value());
        else if (arg == "--reps-toggle-100")
            setup.reps_toggle_100 = std::stoi(value());
        else if (arg == "--only")
            only = value();
        else if (arg == "--start-once")
            start_once_file = value();
        else if (arg == "--peak-once") {
            peak_once_file = value();
            peak_once_records = std::stoul(value());
        } else if (arg == "--table") {
            while (i + 1 < argc) tables.emplace_back(argv[++i]);
        } else
            rest.push_back(argv[i]);
    }
    if (!tables.empty()) {
        std::vector<Json> results;
        results.reserve(tables.size());
        for (const std::string& file : tables) results.emplace_back(Json::parse(read_text(file)));
        print_table(results);
        return 0;
    }
    if (!start_once_file.empty()) {
        Tcl_FindExecutable(argv[0]);
        return start_once(start_once_file);
    }
    if (!peak_once_file.empty()) {
        Tcl_FindExecutable(argv[0]);
        return peak_once(peak_once_file, peak_once_records);
    }
    if (setup.address_source.empty() || results_file.empty() || setup.tk_floor_script.empty()) {
        std::cerr << "usage: " << argv[0]
                  << " --addresses FILE --results OUT.json --tk-floor tk_floor.tcl [--reps N] [--reps-toggle-100 N]"
                     " [--only REGEX]\n"
                  << "       " << argv[0] << " --table RESULT.json...\n";
        return 2;
    }
    if (!std::getenv("DISPLAY")) fail("no X display: set DISPLAY (bench/run.sh starts its own Xvfb)");
    int rest_count = static_cast<int>(rest.size());
    benchmark::Initialize(&rest_count, rest.data());
    Tcl_FindExecutable(argv[0]);
    ::alarm(3600);  // a window that nobody answers would wait for ever

    prepare_work_dir();
    Json tk_alone;
    {
        const AddressList records = parse_address_file(read_text(setup.address_file), setup.address_file);
        setup.records = records.size();
        setup.active = static_cast<std::size_t>(std::count_if(records.begin(), records.end(), is_active));
        const std::string& rows_file = setup.rows_file = write_rows_file(records);
        tk_alone = run_tk_floor_alone(rows_file);
        // The user's start: the program in a fresh process, in turn with the
        // bare Tk script's start and first fill in a fresh tclsh, its table
        // alone and in the program's whole window.
        // Five turns: a start varies by a third from one process to the next.
        constexpr int fresh_start_runs = 5;
        const auto start_of = [](const Json& tk) {
            return tk.at("rows_read").get<double>() + tk.at("tk_start").get<double>() +
                   tk.at("fill_cold").get<double>();
        };
        // Each after a pause, as a user's start comes after a while of other
        // work: a virtual machine's kernel hands the memory that the last
        // process freed back to its host after some 2 s, and memory taken
        // anew in huge pages then waits for the host to give it again.
        // Started right after each other, the starts find it still there,
        // and a start that leans on huge pages looks faster than a user's.
        const auto after_a_pause = [] { std::this_thread::sleep_for(std::chrono::seconds(3)); };
        for (int run = 0; run < fresh_start_runs; ++run) {
            after_a_pause();
            samples["start_fresh"].push_back(fresh_program_start());
            after_a_pause();
            samples["floor:start_fresh"].push_back(start_of(run_tk_floor_alone(rows_file)));
            after_a_pause();
            const Json whole = run_tk_floor_alone(rows_file, "whole");
            samples["whole_window_floor:start_fresh"].push_back(start_of(whole));
            samples["tclsh_whole_window_start"].push_back(whole.at("tk_start").get<double>());
        }
    }
    // The heap that the parsed file takes while it is held.
    long json_kib = 0;
    {
        const std::size_t before = heap_in_use();
        const Json document = Json::parse(read_text(setup.address_file));
        json_kib = static_cast<long>((heap_in_use() - before) / 1024);
    }
    const long peak_kib = peak_of_commands();

    floors = std::make_unique<Floors>();
    const auto cold_start = Clock::now();
    start_program();
    samples["start_cold"].push_back(ms_since(cold_start));
    register_benchmarks();
    benchmark::RunSpecifiedBenchmarks(only);
    app.reset();
    floors.reset();

    Json result = {{"records", setup.records},
                   {"file_bytes", setup.file_bytes},
                   {"peak_kib", peak_kib},
                   {"tk_alone", tk_alone},
                   {"json_kib", json_kib}};
    Json figures_ms = Json::object();
    Json floors_ms = Json::object();
    Json all = Json::object();
    for (const auto& [name, values] : samples) {
        all[name] = values;
        const bool floor = name.starts_with("floor:");
        const std::string figure = floor ? name.substr(6) : name;
        const double value = compared_by_median(figure) ? median(values) : best(values);
        (floor ? floors_ms[figure] : figures_ms[figure]) = value;
    }
    result["figures"] = figures_ms;
    result["floors"] = floors_ms;
    result["samples"] = all;
    write_text(results_file, result.dump(2));
    print_table({result});
    fs::remove_all(setup.work);
    return 0;
}

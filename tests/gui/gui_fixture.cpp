#include "gui_fixture.h"

#include <sys/wait.h>
#include <tcl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <iostream>

#include "export/label_export.h"
#include "store/address_backups.h"
#include "store/connector.h"
#include "system/atomic_file.h"

namespace {

// Finds the message box over any window: Tk names it "__tk__messagebox".
constexpr const char* find_message_box_script = R"tcl(
proc ::quendal_test_find_messagebox {{w .}} {
    foreach child [winfo children $w] {
        if {[winfo name $child] eq "__tk__messagebox" && [winfo ismapped $child]} { return $child }
        set found [::quendal_test_find_messagebox $child]
        if {$found ne ""} { return $found }
    }
    return ""
}
)tcl";

}  // namespace

// The prompts answered from the test's script: each kind of prompt takes the
// answers given for it in turn, and records what the program asked.
class GuiTest::ScriptedPrompts final : public Prompts {
public:
    explicit ScriptedPrompts(GuiTest& test) : test_(test) {}

    std::deque<std::string> boxes, directories, open_files, save_files;

    bool all_asked_for() const {
        return boxes.empty() && directories.empty() && open_files.empty() && save_files.empty();
    }
    void clear() {
        boxes.clear();
        directories.clear();
        open_files.clear();
        save_files.clear();
    }

    void show_error(const std::string& message_title, const std::string& message, const std::string& parent) override {
        box({message_title, message, "warning", parent}, {"ok", "<Escape>", "<Return>"});
    }
    void show_info(const std::string& message_title, const std::string& message, const std::string& parent) override {
        box({message_title, message, "information", parent}, {"ok", "<Escape>", "<Return>"});
    }
    bool ask_yes_no(const std::string& title, const std::string& message, const std::string& parent) override {
        const std::string answer = box({title, message, "question", parent}, {"yes", "no", "<Escape>", "<Return>"});
        return answer == "yes" || answer == "<Return>";  // "yes" is the default
    }
    std::string choose_directory(const std::string& parent, const std::string& initial_dir,
                                 const std::string& title) override {
        test_.directory_choosers.push_back({parent, title, initial_dir, {}});
        return next(directories, "directory chooser \"" + title + "\"");
    }
    std::string choose_open_file(const std::string& parent, const std::string& title,
                                 const std::vector<FileType>& types) override {
        std::vector<std::string> names;
        for (const FileType& type : types) names.push_back(type.name);
        test_.file_choosers.push_back({parent, title, "", names});
        return next(open_files, "file chooser \"" + title + "\"");
    }
    std::string choose_save_file(const SaveFileQuestion& question) override {
        test_.save_dialogs.push_back({question.parent, question.title, question.initial_dir, question.initial_file});
        return next(save_files, "save dialog \"" + question.title + "\"");
    }

private:
    // The answer scripted for the box, one of `fitting`; a box nobody
    // answers fails the test and is closed as the window manager would.
    std::string box(const SeenMessageBox& seen, const std::vector<std::string>& fitting) {
        if (boxes.empty()) {
            test_.unexpected_message_boxes.push_back(seen);
            ADD_FAILURE() << "unexpected message box \"" << seen.title << "\": " << seen.message;
            return "<Escape>";
        }
        const std::string answer = boxes.front();
        boxes.pop_front();
        test_.message_boxes.push_back(seen);
        if (std::find(fitting.begin(), fitting.end(), answer) == fitting.end()) {
            ADD_FAILURE() << "the answer \"" << answer << "\" does not fit the box \"" << seen.title << "\"";
        }
        return answer;
    }
    static std::string next(std::deque<std::string>& answers, const std::string& what) {
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected " << what;
            return "";
        }
        std::string answer = answers.front();
        answers.pop_front();
        return answer;
    }

    GuiTest& test_;
};

// The icon shows as one of Tk's images, ::tk::icons::warning and the like.
std::string GuiTest::icon_of_message_box(const std::string& box) {
    const std::string image = eval(box + ".bitmap", "cget", "-image");
    const auto last_colon = image.rfind(':');
    // "::tk::icons::warning" becomes "warning"; a name without a colon is returned whole.
    return last_colon == std::string::npos ? image : image.substr(last_colon + 1);
}

// A waiter acts in the first turn of the event loop, of any loop (a message
// box's own wait included), in which its window is there: the fixture's event
// source asks every waiter in each turn. While one waits, the loop wakes at
// least every few milliseconds to ask again, so a window that the X server
// maps without an event of this program's is seen as well.
struct GuiTest::Waiter {
    GuiTest* test;
    std::function<bool()> ready;
    std::function<void()> action;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + answer_deadline;
    bool answers_message_box = false;
    bool done = false;
};

// One address as JSON text. The count is the fifth argument but is written after the email. It is
// a string, so a test can pass "zwei" or "-5"; dump() escapes quotes and throws on invalid UTF-8.
std::string record_json(int id, const std::string& aktiv, const std::string& firma, const std::string& name,
                        const std::string& anzahl, const std::string& strasse, const std::string& plzort,
                        const std::string& email) {
    nlohmann::ordered_json record = {{"aktiv", aktiv},   {"firma", firma}, {"name", name},     {"strasse", strasse},
                                     {"plzort", plzort}, {"email", email}, {"anzahl", anzahl}, {"record_id", id}};
    return record.dump();
}

// Joins finished JSON texts, one to a line: a and b give "[", "a,", "b", "]" on four lines. No
// records give an empty array.
std::string address_file_of(const std::vector<std::string>& records) {
    std::string text = "[";
    for (size_t i = 0; i < records.size(); ++i) text += (i ? ",\n" : "\n") + records[i];
    return text + "\n]";
}

GuiTest::GuiTest() : prompts_(std::make_unique<ScriptedPrompts>(*this)) {}
GuiTest::~GuiTest() = default;

void GuiTest::SetUp() {
    // GTEST_SKIP returns from this function only, so the rest of a derived SetUp() still runs.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run the tests through scripts/test.sh)";
    // Points the program at the test's own config directory; a forked child inherits the setting.
    setenv("HOME", home.path().c_str(), 1);
    write_config(data_dir.path(), export_dir.path());
}

void GuiTest::TearDown() {
    expect_every_answer_asked_for();
    stop_watching();
    waiters_.clear();
    app.reset();
    interp_ = nullptr;
}

void GuiTest::expect_every_answer_asked_for() {
    if (std::any_of(waiters_.begin(), waiters_.end(), [](const auto& waiter) { return !waiter->done; })) {
        ADD_FAILURE() << "a window that the test waited for never came";
    }
    waiters_.clear();
    if (!prompts_->all_asked_for()) {
        ADD_FAILURE() << "a prompt that the test answered never came: " << prompts_->boxes.size()
                      << " message box(es), " << prompts_->directories.size() << " directory chooser(s), "
                      << prompts_->open_files.size() << " file chooser(s), " << prompts_->save_files.size()
                      << " save dialog(s)";
    }
    prompts_->clear();
}

Application::Hooks GuiTest::hooks() {
    return {[this](tk::Interp& interp) { attach(interp); }, real_dialogs_ ? nullptr : prompts_.get()};
}

std::string GuiTest::config_file() const { return home.path() + "/.config/quendal-adress-etiketten/config.ini"; }
std::string GuiTest::address_file() const { return data_dir.file(address_file_name); }
std::string GuiTest::label_file() const { return export_dir.file(label_file_name); }

// Writes config.ini anew. Sender lines are numbered from 0, so {"Neu", ""} gives "0 = Neu" and "1
// = "; an empty list leaves out the whole [absender] section. Values go in unescaped.
void GuiTest::write_config(const std::string& json_path, const std::string& csv_path,
                           const std::vector<std::string>& sender) {
    std::filesystem::create_directories(home.path() + "/.config/quendal-adress-etiketten");
    std::string text = "[json]\npath = " + json_path + "\n\n[csv]\npath = " + csv_path + "\n\n";
    if (!sender.empty()) {
        text += "[absender]\n";
        for (size_t i = 0; i < sender.size(); ++i) text += std::to_string(i) + " = " + sender[i] + "\n";
        text += "\n";
    }
    write_text_file(config_file(), text);
}

void GuiTest::write_addresses(const std::string& json_text) { write_text_file(address_file(), json_text); }
std::string GuiTest::read_addresses() const { return read_text_file(address_file()); }

std::string GuiTest::write_backup(const std::string& stamp, const std::string& content) const {
    const std::optional<std::string> folder = automatic_backups().folder_of(address_file());
    if (!folder) throw std::runtime_error("no backup folder for " + address_file());
    std::filesystem::create_directories(*folder);
    const std::string path = *folder + "/" + stamp + ".json";
    write_text_file(path, content);
    return path;
}

// Tk keeps its X connection open for the life of the process; a child forked
// after that would share it with this process.
bool tk_started_in_this_process = false;

void GuiTest::start() {
    tk_started_in_this_process = true;
    try {
        app = std::make_unique<Application>(Application::StartMode::build_only, hooks());
    } catch (...) {
        // The interpreter went with the failed Application.
        stop_watching();
        interp_ = nullptr;
        throw;
    }
    settle();
}

void GuiTest::restart() {
    TearDown();
    real_dialogs_ = false;
    message_boxes.clear();
    unexpected_message_boxes.clear();
    directory_choosers.clear();
    save_dialogs.clear();
    file_choosers.clear();
    SetUp();
}

void GuiTest::settle() {
    // Handles pending events and redraws. Once the program has destroyed its main window there is
    // nothing left to update, and a Tcl call for it would fail.
    if (interp_ && tcl().window_exists(".")) tcl().update();
}

bool GuiTest::wait_for(const std::function<bool()>& condition, const std::string& what) {
    const auto deadline = std::chrono::steady_clock::now() + answer_deadline;
    if (!interp_) return condition();
    // Also inside a waiter's action, which may wait in turn.
    const bool waiting_before = waiting_;
    // Wakes the loop once, at the deadline.
    bool passed = false;
    const Tcl_TimerToken timer = Tcl_CreateTimerHandler(
        static_cast<int>(std::chrono::milliseconds(answer_deadline).count()),
        [](ClientData data) { *static_cast<bool*>(data) = true; }, &passed);
    waiting_ = true;
    bool met = condition();
    while (!met && !passed && std::chrono::steady_clock::now() <= deadline) {
        // One turn of the loop: an event, or the idle work (layout, drawing)
        // when none is ready. While the test waits, the fixture's event
        // source bounds how long the turn may sleep (WindowWatch), so that a
        // state that comes without an event of this program's (a window the
        // window manager moved, say) is asked about again soon.
        Tcl_DoOneEvent(TCL_ALL_EVENTS);
        met = condition();
    }
    waiting_ = waiting_before;
    Tcl_DeleteTimerHandler(timer);
    if (!met) ADD_FAILURE() << "waited in vain for " << what;
    return met;
}

void GuiTest::wait_for_answers() {
    wait_for(
        [this] {
            return !interp_ || std::all_of(waiters_.begin(), waiters_.end(), [](const auto& w) { return w->done; });
        },
        "the windows that the test waits to answer");
    settle();
    expect_every_answer_asked_for();
}

std::vector<std::string> GuiTest::table_ids() {
    std::vector<std::string> ids;
    // The children of the root item "" come in display order, so this also shows how the table is
    // sorted.
    for (const tk::Obj& id : tcl().call(Application::table_path, "children", "").elements(tcl().get())) {
        ids.push_back(id.str());
    }
    return ids;
}

std::vector<std::vector<std::string>> GuiTest::table_rows() { return rows_of(Application::table_path); }

std::vector<std::vector<std::string>> GuiTest::rows_of(const std::string& tree) {
    std::vector<std::vector<std::string>> rows;
    for (const tk::Obj& id : tcl().call(tree, "children", "").elements(tcl().get())) {
        std::vector<std::string> row{id.str()};
        for (const tk::Obj& cell : tcl().call(tree, "item", id, "-values").elements(tcl().get())) {
            row.push_back(cell.str());
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> GuiTest::selected_ids() {
    std::vector<std::string> ids;
    for (const tk::Obj& id : tcl().call(Application::table_path, "selection").elements(tcl().get())) {
        ids.push_back(id.str());
    }
    return ids;
}

std::string GuiTest::focus_id() { return eval(Application::table_path, "focus"); }

std::string GuiTest::status_text() { return eval(Application::statusbar_path, "cget", "-text"); }

// The modifier "Control" gives "<Control-ButtonPress-1>". The motion comes first, as with a real
// pointer, for bindings that follow its position.
void GuiTest::press(const std::string& widget, int x, int y, const std::string& modifiers) {
    const std::string pattern = "<" + (modifiers.empty() ? "" : modifiers + "-") + "ButtonPress-1>";
    tcl().call("event", "generate", widget, "<Motion>", "-x", x, "-y", y);
    tcl().call("event", "generate", widget, pattern, "-x", x, "-y", y);
    settle();
}

void GuiTest::release(const std::string& widget, int x, int y) {
    // Like a real release, it carries button 1 in its state: only then does Tk
    // end the press's implicit grab (it matters while a dialog holds a grab).
    tcl().call("event", "generate", widget, "<ButtonRelease-1>", "-x", x, "-y", y, "-state", 256);
    settle();
}

// A button's command runs within the release, so this returns only after any modal dialog opened
// by the command has closed.
void GuiTest::click(const std::string& widget, int x, int y, const std::string& modifiers) {
    press(widget, x, y, modifiers);
    release(widget, x, y);
}

void GuiTest::double_click(const std::string& widget, int x, int y) {
    // Two clicks in quick succession; Tk sees the second as a double-click.
    tcl().call("event", "generate", widget, "<ButtonPress-1>", "-x", x, "-y", y);
    // There is no settle() before the last release, so redrawing and idle work cannot come between
    // the two clicks.
    tcl().call("event", "generate", widget, "<ButtonRelease-1>", "-x", x, "-y", y);
    tcl().call("event", "generate", widget, "<ButtonPress-1>", "-x", x, "-y", y);
    // Like a real release, it carries button 1 in its state: only then does Tk
    // end the press's implicit grab (it matters while a dialog holds a grab).
    tcl().call("event", "generate", widget, "<ButtonRelease-1>", "-x", x, "-y", y, "-state", 256);
    settle();
}

void GuiTest::click_button(const std::string& button) {
    // Until its layout is done, a Tk widget reports a width and height of 1, and the middle would
    // be wrong.
    settle();
    const int x = static_cast<int>(tcl().call("winfo", "width", button).to_int(tcl().get()) / 2);
    const int y = static_cast<int>(tcl().call("winfo", "height", button).to_int(tcl().get()) / 2);
    // A classic Tk button runs its command on release only if the pointer has entered it before.
    tcl().call("event", "generate", button, "<Enter>", "-x", x, "-y", y);
    click(button, x, y);
}

void GuiTest::key(const std::string& widget, const std::string& keysym) {
    give_focus(widget);
    tcl().call("event", "generate", widget, "<KeyPress-" + keysym + ">");
    settle();
}

void GuiTest::give_focus(const std::string& widget) {
    tcl().call("focus", "-force", widget);
    wait_for([&] { return eval("focus") == widget; }, "the keyboard focus in " + widget);
    settle();
}

// Finds the middle of a heading's visible part by adding up the widths before it. With widths 50,
// 100 and 200 in a table 300 wide, column 2 starts at 150, ends visibly at 300 and gives x = 225.
// This relies on the table showing no tree column and not being scrolled sideways.
std::pair<int, int> GuiTest::heading_point(int column) {
    settle();
    int x = 0;
    for (int c = 0; c < column; ++c) {
        x += static_cast<int>(
            tcl().call(Application::table_path, "column", std::to_string(c), "-width").to_int(tcl().get()));
    }
    const int width = static_cast<int>(
        tcl().call(Application::table_path, "column", std::to_string(column), "-width").to_int(tcl().get()));
    // The last columns may reach beyond the table's right edge.
    const int visible_end = std::min(
        x + width, static_cast<int>(tcl().call("winfo", "width", Application::table_path).to_int(tcl().get())));
    return {x + std::max((visible_end - x) / 2, 1), 8};
}

std::pair<int, int> GuiTest::row_point(const std::string& row_id, int column) {
    settle();
    // A row outside the view has an empty bbox, so it is scrolled in and the layout settled first.
    tcl().call(Application::table_path, "see", row_id);
    settle();
    const auto box = tcl().call(Application::table_path, "bbox", row_id, std::to_string(column)).elements(tcl().get());
    if (box.size() != 4) throw std::runtime_error("row " + row_id + " is not visible");
    const auto v = [&](size_t i) { return static_cast<int>(box[i].to_int(tcl().get())); };
    // The box is x, y, width and height: 0 20 100 18 gives the point 50, 29.
    return {v(0) + v(2) / 2, v(1) + v(3) / 2};
}

void GuiTest::when_window_appears(const std::string& path, std::function<void()> action) {
    auto waiter = std::make_unique<Waiter>();
    waiter->test = this;
    waiter->ready = [this, path] {
        // Existence is tested first because "winfo viewable" raises an error for an unknown path.
        return tcl().window_exists(path) && tcl().call("winfo", "viewable", path).to_int(tcl().get()) != 0;
    };
    // A test waiting for a message box to act on it expects that box.
    waiter->answers_message_box = path.find("__tk__messagebox") != std::string::npos;
    waiter->action = std::move(action);
    schedule(std::move(waiter));
}

void GuiTest::when(std::function<bool()> condition, std::function<void()> action) {
    auto waiter = std::make_unique<Waiter>();
    waiter->test = this;
    waiter->ready = std::move(condition);
    waiter->action = std::move(action);
    schedule(std::move(waiter));
}

void GuiTest::answer_next_message_box(const std::string& button) {
    if (!real_dialogs_) {
        prompts_->boxes.push_back(button);
        return;
    }
    auto waiter = std::make_unique<Waiter>();
    waiter->test = this;
    auto box = std::make_shared<std::string>();
    // Answers given one after the other answer the boxes in turn: each
    // waits for the ones before it, and for a box none of them has answered.
    const Waiter* self = waiter.get();
    waiter->ready = [this, box, self] {
        for (const auto& other : waiters_) {
            if (other.get() == self) break;
            if (other->answers_message_box && !other->done) return false;
        }
        *box = tcl().call("::quendal_test_find_messagebox").str();
        return !box->empty() && !box_handled(eval("winfo", "id", *box));
    };
    waiter->answers_message_box = true;
    waiter->action = [this, box, button] {
        const std::string& w = *box;
        handled_boxes_.push_back(eval("winfo", "id", w));
        message_boxes.push_back(seen_message_box(w));
        if (button.starts_with("<")) {
            give_focus(w);
            tcl().call("event", "generate", w, "<KeyPress-" + button.substr(1, button.size() - 2) + ">");
        } else {
            tcl().call(w + "." + button, "invoke");
        }
    };
    schedule(std::move(waiter));
}

// Must run while the box exists. The four values follow the field order title, message, icon,
// parent.
SeenMessageBox GuiTest::seen_message_box(const std::string& box) {
    return {eval("wm", "title", box), without_path_breaks(eval(box + ".msg", "cget", "-text")),
            icon_of_message_box(box), eval("winfo", "parent", box)};
}

bool GuiTest::box_handled(const std::string& window) const {
    return std::find(handled_boxes_.begin(), handled_boxes_.end(), window) != handled_boxes_.end();
}

// True from the moment an answer is queued, even before a box shows. The watch pauses for that
// long and leaves boxes to the waiter.
bool GuiTest::message_box_answer_pending() const {
    return std::any_of(waiters_.begin(), waiters_.end(),
                       [](const auto& waiter) { return waiter->answers_message_box && !waiter->done; });
}

std::string GuiTest::unexpected_message_box() {
    if (message_box_answer_pending()) return "";
    const std::string box = eval("::quendal_test_find_messagebox");
    if (box.empty() || box_handled(eval("winfo", "id", box))) return "";
    return box;
}

// A box nobody answers would hold the test in its wait until the time limit;
// this one is closed in the turn of the event loop that shows it.
void GuiTest::close_unexpected_message_box() {
    const std::string box = unexpected_message_box();
    if (box.empty()) return;
    handled_boxes_.push_back(eval("winfo", "id", box));
    const SeenMessageBox seen = seen_message_box(box);
    unexpected_message_boxes.push_back(seen);
    ADD_FAILURE() << "unexpected message box \"" << seen.title << "\": " << seen.message;
    // As the window manager's close button does: the box's cancelling button.
    tcl().call("eval", eval("wm", "protocol", box, "WM_DELETE_WINDOW"));
}

bool GuiTest::windows_to_look_at() {
    if (!interp_ || Tcl_InterpDeleted(tcl().get()) || !tcl().window_exists(".")) return false;
    try {
        const auto now = std::chrono::steady_clock::now();
        for (const auto& waiter : waiters_) {
            if (!waiter->done && (now > waiter->deadline || waiter->ready())) return true;
        }
        return real_dialogs_ && !unexpected_message_box().empty();
    } catch (const std::exception&) {
        return true;  // looking reports it
    }
}

// The waiters whose window is there act, in the order they were given, and
// then a box that nobody waits for is closed. An action may run an event loop
// of its own (a click that opens a message box): the waiters after it act in
// that loop.
void GuiTest::look_at_the_windows() {
    if (!interp_ || Tcl_InterpDeleted(tcl().get()) || !tcl().window_exists(".")) return;
    try {
        // By index: an action may add waiters.
        for (std::size_t i = 0; i < waiters_.size(); ++i) {  // NOLINT(modernize-loop-convert)
            // An action may have closed the main window, and the program with it.
            if (!interp_ || Tcl_InterpDeleted(tcl().get()) || !tcl().window_exists(".")) return;
            Waiter& waiter = *waiters_[i];
            if (waiter.done) continue;
            if (waiter.ready()) {
                waiter.done = true;
                waiter.action();
            } else if (std::chrono::steady_clock::now() > waiter.deadline) {
                waiter.done = true;
                ADD_FAILURE() << "an expected window did not appear";
            }
        }
        if (real_dialogs_ && !Tcl_InterpDeleted(tcl().get()) && tcl().window_exists(".")) {
            close_unexpected_message_box();
        }
    } catch (const std::exception& e) {
        ADD_FAILURE() << "looking for the test's windows failed: " << e.what();
    }
}

namespace {

// The fixture's source of Tcl events. In every turn of any event loop it asks
// whether a window the test waits for (or a box nobody waits for) is there,
// and then queues an event that lets the test act on it, where any handler
// may run. While the test waits, the loop wakes every few milliseconds to ask
// again.
struct WindowWatch {
    static void setup(ClientData, int flags) {
        if (!(flags & TCL_WINDOW_EVENTS) || !watched || !watched->waiting_for_something()) return;
        Tcl_Time most = {0, 5000};
        Tcl_SetMaxBlockTime(&most);
    }
    static void check(ClientData, int flags) {
        if (!(flags & TCL_WINDOW_EVENTS) || !watched || queued) return;
        if (!watched->windows_to_look_at()) return;
        auto* event = reinterpret_cast<Tcl_Event*>(ckalloc(sizeof(Tcl_Event)));
        event->proc = [](Tcl_Event*, int event_flags) {
            if (!(event_flags & TCL_WINDOW_EVENTS)) return 0;
            queued = false;
            if (watched) watched->look_at_the_windows();
            return 1;
        };
        queued = true;
        Tcl_QueueEvent(event, TCL_QUEUE_TAIL);
    }
    static inline GuiTest* watched = nullptr;
    static inline bool queued = false;
};

}  // namespace

// Tk's own dialogs show without an event of this program's, and what
// wait_for waits for may come from another process (a window manager): the
// loop wakes to look. The program's windows are looked for in every turn of
// the loop, and its dialogs also when they take their grab.
bool GuiTest::waiting_for_something() const {
    return waiting_ ||
           (real_dialogs_ && std::any_of(waiters_.begin(), waiters_.end(), [](const auto& w) { return !w->done; }));
}

void GuiTest::schedule(std::unique_ptr<Waiter> waiter) { waiters_.push_back(std::move(waiter)); }

void GuiTest::stop_watching() {
    if (watching_) Tcl_DeleteEventSource(WindowWatch::setup, WindowWatch::check, this);
    watching_ = false;
    if (WindowWatch::watched == this) WindowWatch::watched = nullptr;
}

// The program's dialogs hold a grab once they are open: the fixture hears of
// every grab and looks at its waiters in the next turn of the event loop.
void GuiTest::attach(tk::Interp& interp) {
    interp_ = &interp;
    look_pending_ = false;
    const std::string grabbed = "::quendal_test_grabbed";
    interp.command(grabbed, "Test", [this](tk::Args args) {
        // "grab set WINDOW" or "grab WINDOW"; not the questions the waiters ask ("grab current").
        const std::vector<tk::Obj> words = tk::Obj(args[1]).elements(tcl().get());
        const std::string how = words.size() > 1 ? words[1].str() : "";
        if (how == "set" || how.starts_with(".")) look_when_idle();
    });
    interp.call("trace", "add", "execution", "grab", "leave", grabbed);
    stop_watching();
    if (real_dialogs_) interp.call("eval", find_message_box_script);
    WindowWatch::watched = this;
    Tcl_CreateEventSource(WindowWatch::setup, WindowWatch::check, this);
    watching_ = true;
}

void GuiTest::look_when_idle() {
    if (look_pending_) return;
    look_pending_ = true;
    Tcl_DoWhenIdle(
        [](ClientData data) {
            auto* test = static_cast<GuiTest*>(data);
            test->look_pending_ = false;
            test->look_at_the_windows();
        },
        this);
}

// Lists the toplevels directly under the main window whose path starts with ".dialog", whether
// shown or withdrawn. Returns nothing before start() or after the main window has closed.
std::vector<std::string> GuiTest::open_dialogs() {
    std::vector<std::string> dialogs;
    if (!interp_ || !tcl().window_exists(".")) return dialogs;
    for (const tk::Obj& child : tcl().call("winfo", "children", ".").elements(tcl().get())) {
        const std::string path = child.str();
        if (path.starts_with(".dialog") && eval("winfo", "class", path) == "Toplevel") dialogs.push_back(path);
    }
    return dialogs;
}

void GuiTest::when_dialog_appears(std::function<void(const std::string& dialog)> action) {
    auto waiter = std::make_unique<Waiter>();
    waiter->test = this;
    auto dialog = std::make_shared<std::string>();
    // Opened once it is shown and holds the grab that makes it modal: the
    // program's opening of it is done then.
    waiter->ready = [this, dialog] {
        const std::string grabbed = eval("grab", "current");
        for (const std::string& path : open_dialogs()) {
            if (path == grabbed && tcl().call("winfo", "viewable", path).to_int(tcl().get()) != 0) {
                *dialog = path;
                return true;
            }
        }
        return false;
    };
    waiter->action = [dialog, action = std::move(action)] { action(*dialog); };
    schedule(std::move(waiter));
}

// Tk keeps the chooser after use, withdrawn; it is "__tk_choosedir" under its
// parent window.
std::string GuiTest::shown_directory_chooser() { return shown_window_of_class("TkChooseDir"); }

// Searches the window tree with a stack instead of recursion. Going by class finds a dialog under
// whichever parent it was opened, and the viewable test passes over those Tk keeps withdrawn.
// Returns "" if none is shown.
std::string GuiTest::shown_window_of_class(const std::string& window_class) {
    std::vector<std::string> windows{"."};
    while (!windows.empty()) {
        const std::string w = windows.back();
        windows.pop_back();
        if (eval("winfo", "class", w) == window_class && tcl().call("winfo", "viewable", w).to_int(tcl().get()) != 0) {
            return w;
        }
        for (const tk::Obj& child : tcl().call("winfo", "children", w).elements(tcl().get())) {
            windows.push_back(child.str());
        }
    }
    return "";
}

void GuiTest::answer_next_directory_chooser(const std::string& directory) {
    if (!real_dialogs_) {
        prompts_->directories.push_back(directory);
        return;
    }
    auto waiter = std::make_unique<Waiter>();
    waiter->test = this;
    auto chooser = std::make_shared<std::string>();
    waiter->ready = [this, chooser] {
        *chooser = shown_directory_chooser();
        return !chooser->empty();
    };
    waiter->action = [this, chooser, directory] {
        const std::string& w = *chooser;
        directory_choosers.push_back(
            {w, eval("wm", "title", w), eval("set", "::tk::dialog::file::__tk_choosedir(selectPath)"), {}});
        if (directory.empty()) {
            tcl().call(w + ".contents.f2.cancel", "invoke");
            return;
        }
        const std::string entry = w + ".contents.f2.ent";
        tcl().call(entry, "delete", 0, "end");
        tcl().call(entry, "insert", 0, directory);
        // The first OK goes into the directory, the second takes it.
        tcl().call(w + ".contents.f2.ok", "invoke");
        tcl().call("update", "idletasks");
        tcl().call(w + ".contents.f2.ok", "invoke");
    };
    schedule(std::move(waiter));
}

// Tk's open and save dialogs are both a "TkFDialog": `note` records what the
// test wants to know of it before `file` is typed in (or "" cancels).
void GuiTest::answer_next_file_dialog(const std::string& file, std::function<void(const std::string&)> note) {
    auto waiter = std::make_unique<Waiter>();
    waiter->test = this;
    auto dialog = std::make_shared<std::string>();
    waiter->ready = [this, dialog] {
        *dialog = shown_window_of_class("TkFDialog");
        return !dialog->empty();
    };
    waiter->action = [this, dialog, file, note = std::move(note)] {
        const std::string& w = *dialog;
        // Runs before the entry is changed, so the note can still read the file name the dialog
        // proposes.
        note(w);
        if (file.empty()) {
            tcl().call(w + ".contents.f2.cancel", "invoke");
            return;
        }
        const std::string entry = w + ".contents.f2.ent";
        tcl().call(entry, "delete", 0, "end");
        tcl().call(entry, "insert", 0, file);
        tcl().call(w + ".contents.f2.ok", "invoke");
    };
    schedule(std::move(waiter));
}

void GuiTest::answer_next_file_chooser(const std::string& file) {
    if (!real_dialogs_) {
        prompts_->open_files.push_back(file);
        return;
    }
    answer_next_file_dialog(file, [this](const std::string& w) {
        const std::string types = w + ".contents.f2.menu.m";
        SeenChooser seen{w, eval("wm", "title", w), "", {}};
        const long long last = tcl().call(types, "index", "end").to_int(tcl().get());
        for (long long i = 0; i <= last; ++i) seen.entries.push_back(eval(types, "entrycget", i, "-label"));
        file_choosers.push_back(seen);
    });
}

// Tk's save dialog is "__tk_filedialog" under its parent, kept withdrawn after use.
void GuiTest::answer_next_save_dialog(const std::string& file) {
    if (!real_dialogs_) {
        prompts_->save_files.push_back(file);
        return;
    }
    answer_next_file_dialog(file, [this](const std::string& w) {
        save_dialogs.push_back({eval("winfo", "parent", w), eval("wm", "title", w),
                                eval("set", "::tk::dialog::file::__tk_filedialog(selectPath)"),
                                eval(w + ".contents.f2.ent", "get")});
    });
}

void GuiTest::pick_in_next_directory_chooser(int index) {
    if (!real_dialogs_) {
        ADD_FAILURE() << "only Tk's own directory chooser has a list to pick from: use_real_dialogs()";
        return;
    }
    auto waiter = std::make_unique<Waiter>();
    waiter->test = this;
    auto chooser = std::make_shared<std::string>();
    waiter->ready = [this, chooser] {
        *chooser = shown_directory_chooser();
        return !chooser->empty();
    };
    waiter->action = [this, chooser, index] {
        const std::string& w = *chooser;
        const std::string data = "::tk::dialog::file::" + eval("winfo", "name", w);
        tcl().call("update", "idletasks");  // the chooser lists the directory when idle
        const std::string icons = eval("set", data + "(icons)");
        SeenChooser seen{w, eval("wm", "title", w), eval("set", data + "(selectPath)"), {}};
        const long long count = tcl().call(icons, "index", "end").to_int(tcl().get());
        for (long long i = 0; i < count; ++i) seen.entries.push_back(eval(icons, "get", i));
        directory_choosers.push_back(seen);
        tcl().call(icons, "selection", "set", index);
        tcl().call(w + ".contents.f2.ok", "invoke");
    };
    schedule(std::move(waiter));
}

int GuiTest::run_program_in_child() {
    if (tk_started_in_this_process) {
        ADD_FAILURE() << "run_program_in_child() needs a test process that has not started Tk (start()) yet";
        return -1;
    }
    const std::string report_file = home.path() + "/child-report.json";
    std::cout.flush();
    std::cerr.flush();
    const pid_t child = fork();
    if (child < 0) {
        ADD_FAILURE() << "fork failed";
        return -1;
    }
    if (child == 0) {
        alarm(60);  // a window that nobody answers would wait for ever
        const std::string stderr_file = home.path() + "/child-stderr.txt";
        if (!std::freopen(stderr_file.c_str(), "w", stderr)) _exit(99);
        // The report is of this run only.
        const ::testing::TestResult& result = *::testing::UnitTest::GetInstance()->current_test_info()->result();
        const int parts_before = result.total_part_count();
        message_boxes.clear();
        unexpected_message_boxes.clear();
        directory_choosers.clear();
        notes.clear();
        int status = 0;
        try {
            Application program(Application::StartMode::build_only, hooks());
            settle();
            // The waiters for the built window act before the event loop.
            look_at_the_windows();
            // As the program's run: no event loop after a start-up check that failed.
            if (program.table_built() && program.interp().window_exists(".")) program.interp().run_event_loop();
        } catch (const std::exception&) {
            status = 1;
        }
        expect_every_answer_asked_for();
        std::fflush(stderr);
        bool failed = false;
        for (int i = parts_before; i < result.total_part_count(); ++i) failed |= result.GetTestPartResult(i).failed();
        nlohmann::ordered_json report = {{"failed", failed},
                                         {"stderr", read_text_file(stderr_file)},
                                         {"message_boxes", nlohmann::ordered_json::array()},
                                         {"choosers", nlohmann::ordered_json::array()},
                                         {"notes", notes}};
        for (const SeenMessageBox& box : message_boxes) {
            report["message_boxes"].push_back({box.title, box.message, box.icon, box.parent});
        }
        report["unexpected_message_boxes"] = nlohmann::ordered_json::array();
        for (const SeenMessageBox& box : unexpected_message_boxes) {
            report["unexpected_message_boxes"].push_back({box.title, box.message, box.icon, box.parent});
        }
        for (const SeenChooser& seen : directory_choosers) {
            report["choosers"].push_back({seen.path, seen.title, seen.start_dir, seen.entries});
        }
        write_text_file(report_file, report.dump());
        _exit(status);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) {
        ADD_FAILURE() << "waitpid failed";
        return -1;
    }
    // Those answers were for the child; they are not to answer a later start() here.
    waiters_.clear();
    prompts_->clear();
    if (path_exists(report_file)) {
        const auto report = nlohmann::ordered_json::parse(read_text_file(report_file));
        std::filesystem::remove(report_file);
        if (report["failed"].get<bool>()) ADD_FAILURE() << "a check failed inside the program's child process";
        message_boxes.clear();
        for (const auto& box : report["message_boxes"]) {
            message_boxes.push_back({box[0], box[1], box[2], box[3]});
        }
        unexpected_message_boxes.clear();
        for (const auto& box : report["unexpected_message_boxes"]) {
            unexpected_message_boxes.push_back({box[0], box[1], box[2], box[3]});
        }
        directory_choosers.clear();
        for (const auto& seen : report["choosers"]) {
            directory_choosers.push_back({seen[0], seen[1], seen[2], seen[3].get<std::vector<std::string>>()});
        }
        notes = report["notes"].get<std::vector<std::string>>();
        child_stderr = report["stderr"].get<std::string>();
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

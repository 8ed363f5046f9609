#include "gui/gui_fixture.h"

#include <tcl.h>

#include <cstdlib>
#include <filesystem>

#include "atomic_file.h"
#include "connector.h"
#include "label_export.h"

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

// The icon shows as one of Tk's images, ::tk::icons::warning and the like.
std::string GuiTest::icon_of_message_box(const std::string& box) {
    const std::string image = eval(box + ".bitmap", "cget", "-image");
    const auto last_colon = image.rfind(':');
    return last_colon == std::string::npos ? image : image.substr(last_colon + 1);
}

struct GuiTest::Waiter {
    GuiTest* test;
    std::function<bool()> ready;
    std::function<void()> action;
    Tcl_TimerToken token = nullptr;
    int polls_left = 500;  // 10 s

    static void poll(ClientData data) {
        auto* waiter = static_cast<Waiter*>(data);
        waiter->token = nullptr;
        if (waiter->ready()) {
            waiter->action();
            return;
        }
        if (--waiter->polls_left <= 0) {
            ADD_FAILURE() << "an expected window did not appear";
            return;
        }
        waiter->token = Tcl_CreateTimerHandler(20, poll, waiter);
    }
    ~Waiter() {
        if (token) Tcl_DeleteTimerHandler(token);
    }
};

std::string record_json(int id, const std::string& aktiv, const std::string& firma, const std::string& name,
                        const std::string& anzahl, const std::string& strasse, const std::string& plzort) {
    nlohmann::ordered_json record = {{"aktiv", aktiv},     {"firma", firma},   {"name", name},
                                     {"strasse", strasse}, {"plzort", plzort}, {"email", "E"},
                                     {"anzahl", anzahl},   {"record_id", id}};
    return record.dump();
}

std::string address_file_of(const std::vector<std::string>& records) {
    std::string text = "[";
    for (size_t i = 0; i < records.size(); ++i) text += (i ? ",\n" : "\n") + records[i];
    return text + "\n]";
}

GuiTest::GuiTest() = default;
GuiTest::~GuiTest() = default;

void GuiTest::SetUp() {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run the tests through scripts/test.sh)";
    setenv("HOME", home.path().c_str(), 1);
    write_config(data_dir.path(), export_dir.path());
}

void GuiTest::TearDown() {
    waiters_.clear();
    app.reset();
    interp_ = nullptr;
}

std::string GuiTest::config_file() const { return home.path() + "/.config/quendal-adress-etiketten/config.ini"; }
std::string GuiTest::address_file() const { return data_dir.file(address_file_name); }
std::string GuiTest::label_file() const { return export_dir.file(label_file_name); }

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

void GuiTest::start() {
    const auto hook = [this](tk::Interp& interp) {
        interp_ = &interp;
        interp.call("eval", find_message_box_script);
        for (auto& waiter : waiters_) waiter->token = Tcl_CreateTimerHandler(20, Waiter::poll, waiter.get());
    };
    try {
        app = std::make_unique<Application>(Application::StartMode::build_only, hook);
    } catch (...) {
        // The interpreter went with the failed Application.
        for (auto& waiter : waiters_) waiter->token = nullptr;
        interp_ = nullptr;
        throw;
    }
    settle();
}

void GuiTest::settle() {
    if (interp_ && tcl().window_exists(".")) tcl().update();
}

std::vector<std::string> GuiTest::table_ids() {
    std::vector<std::string> ids;
    for (const tk::Obj& id : tcl().call(Application::table_path, "children", "").elements(tcl().get())) {
        ids.push_back(id.str());
    }
    return ids;
}

std::vector<std::vector<std::string>> GuiTest::table_rows() {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& id : table_ids()) {
        std::vector<std::string> row{id};
        for (const tk::Obj& cell : tcl().call(Application::table_path, "item", id, "-values").elements(tcl().get())) {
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

void GuiTest::press(const std::string& widget, int x, int y, const std::string& modifiers) {
    const std::string pattern = "<" + (modifiers.empty() ? "" : modifiers + "-") + "ButtonPress-1>";
    tcl().call("event", "generate", widget, "<Motion>", "-x", x, "-y", y);
    tcl().call("event", "generate", widget, pattern, "-x", x, "-y", y);
    settle();
}

void GuiTest::release(const std::string& widget, int x, int y) {
    tcl().call("event", "generate", widget, "<ButtonRelease-1>", "-x", x, "-y", y);
    settle();
}

void GuiTest::click(const std::string& widget, int x, int y, const std::string& modifiers) {
    press(widget, x, y, modifiers);
    release(widget, x, y);
}

void GuiTest::double_click(const std::string& widget, int x, int y) {
    // Two clicks in quick succession; Tk sees the second as a double-click.
    tcl().call("event", "generate", widget, "<ButtonPress-1>", "-x", x, "-y", y);
    tcl().call("event", "generate", widget, "<ButtonRelease-1>", "-x", x, "-y", y);
    tcl().call("event", "generate", widget, "<ButtonPress-1>", "-x", x, "-y", y);
    tcl().call("event", "generate", widget, "<ButtonRelease-1>", "-x", x, "-y", y);
    settle();
}

void GuiTest::click_button(const std::string& button) {
    settle();
    const int x = static_cast<int>(tcl().call("winfo", "width", button).to_int(tcl().get()) / 2);
    const int y = static_cast<int>(tcl().call("winfo", "height", button).to_int(tcl().get()) / 2);
    tcl().call("event", "generate", button, "<Enter>", "-x", x, "-y", y);
    click(button, x, y);
}

void GuiTest::key(const std::string& widget, const std::string& keysym) {
    tcl().call("focus", "-force", widget);
    settle();
    tcl().call("event", "generate", widget, "<KeyPress-" + keysym + ">");
    settle();
}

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
    const int visible_end = std::min(x + width, static_cast<int>(tcl().call("winfo", "width", Application::table_path)
                                                                    .to_int(tcl().get())));
    return {x + std::max((visible_end - x) / 2, 1), 8};
}

std::pair<int, int> GuiTest::row_point(const std::string& row_id, int column) {
    settle();
    tcl().call(Application::table_path, "see", row_id);
    settle();
    const auto box = tcl().call(Application::table_path, "bbox", row_id, std::to_string(column)).elements(tcl().get());
    if (box.size() != 4) throw std::runtime_error("row " + row_id + " is not visible");
    const auto v = [&](size_t i) { return static_cast<int>(box[i].to_int(tcl().get())); };
    return {v(0) + v(2) / 2, v(1) + v(3) / 2};
}

void GuiTest::when_window_appears(const std::string& path, std::function<void()> action) {
    auto waiter = std::make_unique<Waiter>();
    waiter->test = this;
    waiter->ready = [this, path] {
        return tcl().window_exists(path) && tcl().call("winfo", "viewable", path).to_int(tcl().get()) != 0;
    };
    waiter->action = std::move(action);
    schedule(std::move(waiter));
}

void GuiTest::answer_next_message_box(const std::string& button) {
    auto waiter = std::make_unique<Waiter>();
    waiter->test = this;
    auto box = std::make_shared<std::string>();
    waiter->ready = [this, box] {
        *box = tcl().call("::quendal_test_find_messagebox").str();
        return !box->empty();
    };
    waiter->action = [this, box, button] {
        const std::string& w = *box;
        message_boxes.push_back({eval("wm", "title", w), eval(w + ".msg", "cget", "-text"),
                                 icon_of_message_box(w), eval("winfo", "parent", w)});
        if (button.starts_with("<")) {
            tcl().call("focus", "-force", w);
            tcl().call("event", "generate", w, "<KeyPress-" + button.substr(1, button.size() - 2) + ">");
        } else {
            tcl().call(w + "." + button, "invoke");
        }
    };
    schedule(std::move(waiter));
}

void GuiTest::schedule(std::unique_ptr<Waiter> waiter) {
    // Before start() there is no event loop yet; start() schedules it then.
    if (interp_) waiter->token = Tcl_CreateTimerHandler(20, Waiter::poll, waiter.get());
    waiters_.push_back(std::move(waiter));
}

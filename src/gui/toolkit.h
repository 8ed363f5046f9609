#pragma once
// A thin C++ layer over Tcl/Tk's C API. Widgets are driven by calling Tk's
// commands with Tcl_EvalObjv, every word a separate Tcl_Obj, so no text from a
// file or an entry ever becomes script text. C++ handlers become Tcl commands,
// and every handler runs inside the one error boundary of this layer. The
// layer knows nothing of the program: its name, its namespace and the words
// it finds for an error come from the program.

#include <tcl.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tk {

// An error reported by Tcl: the command's result, with Tcl's trace.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One counted reference to a Tcl_Obj.
class Obj {
public:
    Obj() = default;
    Obj(Tcl_Obj* obj);  // takes a reference of its own
    Obj(std::string_view text);
    Obj(const std::string& text) : Obj(std::string_view(text)) {}
    Obj(const char* text) : Obj(std::string_view(text)) {}
    Obj(int value);
    Obj(long value);
    Obj(long long value);
    Obj(const Obj& other);
    Obj(Obj&& other) noexcept;
    Obj& operator=(Obj other) noexcept;
    ~Obj();

    Tcl_Obj* get() const { return obj_; }
    explicit operator bool() const { return obj_ != nullptr; }

    // The text as standard UTF-8 (Tcl keeps NUL and characters beyond the
    // Basic Multilingual Plane in a form of its own inside).
    std::string str() const;
    long long to_int(Tcl_Interp* interp) const;
    double to_double(Tcl_Interp* interp) const;
    std::vector<Obj> elements(Tcl_Interp* interp) const;

private:
    Tcl_Obj* obj_ = nullptr;
};

// A Tcl list of the given words.
Obj list(std::span<const Obj> words);
Obj list(std::initializer_list<Obj> words);
// A Tcl value of these bytes, as they are.
Obj byte_array(std::span<const unsigned char> bytes);

// Whether `list` is a list of exactly these texts, byte for byte. A text that
// Tcl keeps in a form of its own (NUL, characters beyond U+FFFF) never
// matches. Allocates nothing: it runs for every row of a table refresh.
bool holds_texts(const Obj& list, std::span<const std::string_view> texts) noexcept;

// The arguments a Tcl command was called with; [0] is the command's name.
using Args = std::span<Tcl_Obj* const>;
using Handler = std::function<void(Args)>;
// Receives what failed and why; shows it to the user.
using ErrorReporter = std::function<void(const std::string& what, const std::string& why)>;
// Words an exception for the user (null: one of no standard type); standard
// error keeps its what().
using ErrorExplainer = std::function<std::string(const std::exception* error)>;

// The one interpreter, with Tk loaded and its main window ".".
class Interp {
public:
    // `app_name` names the application (WM_CLASS instance, Tk's send) and
    // begins every report on standard error; `command_namespace` (e.g.
    // "::program") is the home of the program's commands and variables.
    Interp(const std::string& app_name, const std::string& class_name, std::string command_namespace);
    ~Interp();
    Interp(const Interp&) = delete;
    Interp& operator=(const Interp&) = delete;

    Tcl_Interp* get() const { return interp_; }

    // Runs one Tcl command with these words; throws Error when it fails.
    Obj eval(std::span<const Obj> words);
    template <class... Words>
    Obj call(const Words&... words) {
        const Obj objs[] = {Obj(words)...};
        return eval(objs);
    }
    // A whole number that `winfo` reports of `window` (its width, its x, ...).
    template <class... More>
    int winfo_number(const char* what, const std::string& window, const More&... more) {
        return static_cast<int>(call("winfo", what, window, more...).to_int(interp_));
    }

    // The X display and window of the Tk window `path`, for what only Xlib
    // can ask (the window manager's frame); a null display before Tk has
    // made the window.
    struct XWindowRef {
        void* display = nullptr;  // Xlib's Display, whose header stays out of here
        unsigned long window = 0;
    };
    XWindowRef x_window_of(const std::string& path);

    // `name` in the program's own namespace: "<command_namespace>::<name>".
    std::string qualified(std::string_view name) const;

    // Registers `handler` as the Tcl command `name` and returns the name, ready
    // to be given to a -command option or a binding. The handler runs inside
    // the error boundary; `what` names it in reports.
    Obj command(const std::string& name, std::string what, Handler handler);
    void delete_command(const std::string& name);

    // The boundary itself: runs `body`; an exception is written to standard
    // error and shown to the user, and the program goes on. Nothing leaves
    // it, also when memory runs out while the error is reported: it is called
    // from Tcl's C code, which no exception may cross.
    template <class Body>
    void guarded(std::string_view what, Body&& body) noexcept {
        try {
            body();
        } catch (const std::exception& error) {
            report(what, error.what(), &error);
        } catch (...) {
            report(what, "unknown error", nullptr);
        }
    }
    void set_error_reporter(ErrorReporter reporter) { reporter_ = std::move(reporter); }
    void set_error_explainer(ErrorExplainer explainer) { explainer_ = std::move(explainer); }

    // The user may close the main window whenever the program waits for them
    // (a dialog, a message box, a nested wait). What fails because of that is
    // no error: the program is ending, and nobody is left to tell. So `body`
    // runs only while the main window exists, and what it throws once the
    // main window is gone is dropped; any other failure goes on.
    template <class Body>
    void unless_main_window_gone(Body&& body) {
        if (!window_exists(".")) return;
        try {
            body();
        } catch (...) {
            if (window_exists(".")) throw;
        }
    }

    // Fresh names, unique in this interpreter, all numbered by one counter:
    // a Tcl variable, command or font in the program's namespace
    // (qualified("<prefix><n>")), a toplevel window (".<prefix><n>").
    std::string unique_name(std::string_view prefix);
    std::string unique_window_path(std::string_view prefix);

    bool window_exists(const std::string& path);
    // Shows `rgba` (`width` times `height` pixels, four bytes each) in the
    // photo image `image`, which takes its size.
    void put_photo(const std::string& image, int width, int height, std::span<const unsigned char> rgba);
    void update();          // processes all pending events and idle tasks
    void run_event_loop();  // until the main window is destroyed

private:
    void report(std::string_view what, std::string_view why, const std::exception* error) noexcept;
    // "<prefix><n>", never the same twice: the one source of fresh names.
    std::string numbered(std::string_view prefix);

    Tcl_Interp* interp_ = nullptr;
    std::string app_name_;
    std::string namespace_;
    ErrorReporter reporter_;
    ErrorExplainer explainer_;
    unsigned long next_name_ = 0;
    bool reporting_ = false;
};

// A Tcl variable that widgets display and update. Unset when destroyed.
class Variable {
public:
    Variable(Interp& interp, std::string_view prefix);
    ~Variable();
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;

    // The fully qualified name, for -variable and -textvariable options.
    const std::string& name() const { return name_; }

protected:
    Obj read() const;
    void write(const Obj& value);
    Interp& interp_;

private:
    std::string name_;
};

class TextVar : public Variable {
public:
    explicit TextVar(Interp& interp, std::string_view initial = "");
    std::string get() const { return read().str(); }
    void set(std::string_view value) { write(Obj(value)); }
};

class BoolVar : public Variable {
public:
    explicit BoolVar(Interp& interp, bool initial = false);
    bool get() const;
    void set(bool value) { write(Obj(value ? 1 : 0)); }
};

class IntVar : public Variable {
public:
    explicit IntVar(Interp& interp, long long initial = 0);
    long long get() const { return read().to_int(interp_.get()); }
    void set(long long value) { write(Obj(value)); }
};

}  // namespace tk

/*
 * Wraps the C interfaces of Tcl and Tk. Obj holds a counted reference to a Tcl value and converts
 * text between plain UTF-8 and Tcl's own form; Interp evaluates commands made of such values and
 * throws Error when Tcl reports a failure. In the other direction, Tcl calls run_command(), which
 * passes control to a registered handler and keeps C++ errors from reaching Tcl. Variables are Tcl
 * globals named by the Interp, so the Interp must outlive them.
 */
#include "toolkit.h"

#include <tk.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace tk {
namespace {

Tcl_Encoding utf8_encoding() {
    // Looked up once and kept for the life of the process, so it is never released.
    static Tcl_Encoding encoding = Tcl_GetEncoding(nullptr, "utf-8");
    return encoding;
}

// Tcl stores NUL as C0 80 and characters beyond U+FFFF as surrogate pairs
// (ED A0..BF ..). Plain text without those needs no conversion, which keeps
// filling a large table cheap.
bool needs_conversion_to_tcl(std::string_view text) {
    // Bytes from F0 up start the four-byte sequences, which is where characters beyond U+FFFF
    // begin. "ü" (C3 BC) is thus copied as it is, while an emoji starting with F0 is converted.
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte == 0 || byte >= 0xF0;
    });
}

// C0 starts Tcl's form of NUL and ED starts each surrogate. ED also starts the ordinary characters
// U+D000 to U+D7FF; for those the conversion is merely needless work.
bool needs_conversion_from_tcl(const char* text, int length) {
    return std::any_of(text, text + length, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte == 0xC0 || byte == 0xED;
    });
}

// The new object has a reference count of zero: the caller must wrap it in an Obj, or it leaks.
Tcl_Obj* new_string_obj(std::string_view text) {
    if (!needs_conversion_to_tcl(text)) return Tcl_NewStringObj(text.data(), static_cast<int>(text.size()));
    Tcl_DString converted;
    Tcl_ExternalToUtfDString(utf8_encoding(), text.data(), static_cast<int>(text.size()), &converted);
    Tcl_Obj* obj = Tcl_NewStringObj(Tcl_DStringValue(&converted), Tcl_DStringLength(&converted));
    Tcl_DStringFree(&converted);
    return obj;
}

std::string result_text(Tcl_Interp* interp) { return Obj(Tcl_GetObjResult(interp)).str(); }

// Each registered command owns its handler; Tcl frees it once the command is
// deleted and no call of it is still running.
struct CommandEntry {
    Interp* interp;
    std::string what;
    Handler handler;
};

void free_command_entry(char* data) { delete reinterpret_cast<CommandEntry*>(data); }

void delete_command_entry(ClientData data) {
    Tcl_EventuallyFree(data, reinterpret_cast<Tcl_FreeProc*>(free_command_entry));
}

int run_command(ClientData data, Tcl_Interp*, int objc, Tcl_Obj* const objv[]) {
    auto* entry = static_cast<CommandEntry*>(data);
    // A handler may delete its own command, for instance by closing its window. The entry, and
    // with it the running handler, then stays alive until the matching release.
    Tcl_Preserve(data);
    entry->interp->guarded(entry->what, [&] { entry->handler(Args(objv, static_cast<size_t>(objc))); });
    Tcl_Release(data);
    // The error was reported; the toolkit is not to report it a second time.
    return TCL_OK;
}

}  // namespace

// Takes a reference of its own, so it suits both a fresh object (count 0 becomes 1) and one that
// Tcl still holds elsewhere.
Obj::Obj(Tcl_Obj* obj) : obj_(obj) {
    if (obj_) Tcl_IncrRefCount(obj_);
}
Obj::Obj(std::string_view text) : Obj(new_string_obj(text)) {}
Obj::Obj(int value) : Obj(Tcl_NewIntObj(value)) {}
Obj::Obj(long value) : Obj(Tcl_NewWideIntObj(value)) {}
Obj::Obj(long long value) : Obj(Tcl_NewWideIntObj(value)) {}
Obj::Obj(const Obj& other) : Obj(other.obj_) {}
Obj::Obj(Obj&& other) noexcept : obj_(std::exchange(other.obj_, nullptr)) {}
// The parameter is already a copy or a moved value. After the swap it carries the old object,
// whose reference is dropped when it goes out of scope, so self-assignment needs no check.
Obj& Obj::operator=(Obj other) noexcept {
    std::swap(obj_, other.obj_);
    return *this;
}
Obj::~Obj() {
    // Null in an object that has been moved from.
    if (obj_) Tcl_DecrRefCount(obj_);
}

std::string Obj::str() const {
    // A null object reads as empty text here, whereas the number and list conversions below throw
    // for it.
    if (!obj_) return {};
    int length = 0;
    const char* text = Tcl_GetStringFromObj(obj_, &length);
    if (!needs_conversion_from_tcl(text, length)) return std::string(text, static_cast<size_t>(length));
    Tcl_DString converted;
    Tcl_UtfToExternalDString(utf8_encoding(), text, length, &converted);
    std::string result(Tcl_DStringValue(&converted), static_cast<size_t>(Tcl_DStringLength(&converted)));
    Tcl_DStringFree(&converted);
    return result;
}

long long Obj::to_int(Tcl_Interp* interp) const {
    Tcl_WideInt value = 0;
    if (!obj_ || Tcl_GetWideIntFromObj(interp, obj_, &value) != TCL_OK) {
        throw Error("not a whole number: \"" + str() + "\"");
    }
    return value;
}

double Obj::to_double(Tcl_Interp* interp) const {
    double value = 0;
    if (!obj_ || Tcl_GetDoubleFromObj(interp, obj_, &value) != TCL_OK) throw Error("not a number: \"" + str() + "\"");
    return value;
}

std::vector<Obj> Obj::elements(Tcl_Interp* interp) const {
    int count = 0;
    Tcl_Obj** items = nullptr;
    if (!obj_ || Tcl_ListObjGetElements(interp, obj_, &count, &items) != TCL_OK) {
        throw Error("not a list: \"" + str() + "\"");
    }
    // The array belongs to the list object, so each element is wrapped in an Obj with its own
    // reference and stays valid after the list is gone.
    return std::vector<Obj>(items, items + count);
}

namespace {

// The raw pointers of a few words, on the stack: a table row is built and
// inserted without any allocation of ours.
class RawWords {
public:
    explicit RawWords(std::span<const Obj> words) {
        // Up to 16 words stay on the stack; the 17th makes the vector take over for all of them,
        // and data() tells the two cases apart by whether the vector is empty.
        if (words.size() > std::size(small_)) large_.resize(words.size());
        Tcl_Obj** out = data();
        for (const Obj& word : words) *out++ = word.get();
        size_ = static_cast<int>(words.size());
    }
    Tcl_Obj** data() { return large_.empty() ? small_ : large_.data(); }
    int size() const { return size_; }

private:
    Tcl_Obj* small_[16];
    std::vector<Tcl_Obj*> large_;
    int size_ = 0;
};

}  // namespace

Obj list(std::span<const Obj> words) {
    RawWords raw(words);
    // Tcl's list takes its own reference to each word, so the borrowed pointers may go afterwards.
    return Obj(Tcl_NewListObj(raw.size(), raw.data()));
}

Obj list(std::initializer_list<Obj> words) { return list(std::span<const Obj>(words.begin(), words.size())); }

Obj byte_array(std::span<const unsigned char> bytes) {
    return Obj(Tcl_NewByteArrayObj(bytes.data(), static_cast<int>(bytes.size())));
}

bool holds_texts(const Obj& list, std::span<const std::string_view> texts) noexcept {
    int count = 0;
    Tcl_Obj** items = nullptr;
    // Without an interpreter Tcl leaves no error message behind, and something that is not a list
    // simply counts as no match.
    if (!list || Tcl_ListObjGetElements(nullptr, list.get(), &count, &items) != TCL_OK ||
        static_cast<size_t>(count) != texts.size()) {
        return false;
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        int length = 0;
        const char* bytes = Tcl_GetStringFromObj(items[i], &length);
        // Compares the bytes as Tcl stores them, without conversion. A text with a NUL or a
        // character beyond U+FFFF therefore counts as different, so false does not prove that the
        // texts differ.
        if (std::string_view(bytes, static_cast<size_t>(length)) != texts[i]) return false;
    }
    return true;
}

Interp::Interp(const std::string& app_name, const std::string& class_name, std::string command_namespace)
    : app_name_(app_name), namespace_(std::move(command_namespace)) {
    // Runs once per process, however many interpreters are created.
    static const bool initialised = [] {
        Tcl_FindExecutable(nullptr);
        // Tcl would take file names, the environment and its channels in the
        // locale's encoding, Latin-1 under the C locale: a directory "Müller"
        // chosen in a dialog would come back as "MÃ¼ller". Every path and
        // text of this program is UTF-8, whatever the locale says. Set before
        // the first interpreter copies the environment into env().
        Tcl_SetSystemEncoding(nullptr, "utf-8");
        return true;
    }();
    (void)initialised;
    interp_ = Tcl_CreateInterp();
    if (Tcl_Init(interp_) != TCL_OK) {
        // The message lives in the interpreter and must be copied before that is deleted. The
        // deletion happens here because the destructor does not run for a constructor that throws.
        const std::string why = result_text(interp_);
        Tcl_DeleteInterp(interp_);
        throw Error("Tcl could not start: " + why);
    }
    // The program name becomes the application's name (WM_CLASS instance).
    Tcl_SetVar2Ex(interp_, "argv0", nullptr, Obj(app_name).get(), TCL_GLOBAL_ONLY);
    // Tk reads argv0 while it starts, so the name has to be set before this call.
    if (Tk_Init(interp_) != TCL_OK) {
        const std::string why = result_text(interp_);
        Tcl_DeleteInterp(interp_);
        throw Error("Tk could not start: " + why);
    }
    // Set before the main window is first mapped, so the window manager sees it.
    Tk_SetClass(Tk_MainWindow(interp_), Tk_GetUid(class_name.c_str()));
    // Variables are named inside this namespace, and Tcl refuses to set one in a namespace that
    // does not exist.
    call("namespace", "eval", namespace_, "");
}

Interp::~Interp() {
    if (!Tcl_InterpDeleted(interp_)) Tcl_DeleteInterp(interp_);
}

Obj Interp::eval(std::span<const Obj> words) {
    RawWords raw(words);
    // The words go to Tcl as they are, without substitution, so blanks, brackets or dollar signs
    // in a path need no quoting. The global flag keeps names independent of any Tcl procedure that
    // is running.
    if (Tcl_EvalObjv(interp_, raw.size(), raw.data(), TCL_EVAL_GLOBAL) != TCL_OK) {
        std::string command;
        // Only the first two words name the failed command, as in "wm geometry: ...", which keeps
        // long values out of the message.
        for (size_t i = 0; i < words.size() && i < 2; ++i) command += (i ? " " : "") + words[i].str();
        throw Error(command + ": " + result_text(interp_));
    }
    return Obj(Tcl_GetObjResult(interp_));
}

Obj Interp::command(const std::string& name, std::string what, Handler handler) {
    auto* entry = new CommandEntry{this, std::move(what), std::move(handler)};
    // Tcl owns the entry from here on and frees it through delete_command_entry(), also when a new
    // command of the same name replaces this one.
    Tcl_CreateObjCommand(interp_, name.c_str(), run_command, entry, delete_command_entry);
    return Obj(name);
}

void Interp::delete_command(const std::string& name) {
    // Deleting the interpreter has already deleted its commands.
    if (!Tcl_InterpDeleted(interp_)) Tcl_DeleteCommand(interp_, name.c_str());
}

namespace {

// Writes one line to standard error without allocating: it must work when
// memory has run out.
void write_error_line(std::initializer_list<std::string_view> parts) noexcept {
    for (std::string_view part : parts) {
        while (!part.empty()) {
            const ssize_t written = ::write(STDERR_FILENO, part.data(), part.size());
            // A signal interrupted the write before anything was written, so it is tried again;
            // after a partial write the loop goes on with the rest.
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) return;
            part.remove_prefix(static_cast<size_t>(written));
        }
    }
}

}  // namespace

void Interp::report(std::string_view what, std::string_view why, const std::exception* error) noexcept {
    // Written first, so that the error leaves a trace even if showing it fails.
    write_error_line({app_name_, ": ", what, ": ", why, "\n"});
    // A failure while showing a failure goes to standard error only.
    if (!reporter_ || reporting_) return;
    // A reporter that opens a dialog lets other handlers run meanwhile. If one of them fails, this
    // flag keeps its error from opening a second dialog.
    reporting_ = true;
    try {
        // Building the strings can throw as well, so it happens inside the try block; this
        // function is noexcept.
        reporter_(std::string(what), explainer_ ? explainer_(error) : std::string(why));
    } catch (const std::exception& failure) {
        write_error_line({app_name_, ": the error could not be shown: ", failure.what(), "\n"});
    } catch (...) {
        write_error_line({app_name_, ": the error could not be shown\n"});
    }
    reporting_ = false;
}

Interp::XWindowRef Interp::x_window_of(const std::string& path) {
    const Tk_Window main = Tk_MainWindow(interp_);
    if (!main) return {};
    const Tk_Window window = Tk_NameToWindow(interp_, path.c_str(), main);
    if (!window) {
        // The failed lookup left an error message in the interpreter, which must not turn up as
        // the result of something else.
        Tcl_ResetResult(interp_);
        return {};
    }
    // The id is 0 as long as Tk has not yet created the X window.
    return {Tk_Display(window), Tk_WindowId(window)};
}

std::string Interp::qualified(std::string_view name) const { return namespace_ + "::" + std::string(name); }

// Commands, variables and window paths share one counter: "text1" may be followed by ".dialog2".
std::string Interp::numbered(std::string_view prefix) { return std::string(prefix) + std::to_string(++next_name_); }

std::string Interp::unique_name(std::string_view prefix) { return qualified(numbered(prefix)); }

std::string Interp::unique_window_path(std::string_view prefix) { return "." + numbered(prefix); }

bool Interp::window_exists(const std::string& path) {
    // Once the main window is gone, Tk's commands no longer work and `winfo` would fail, so that
    // case is answered without calling it.
    if (Tcl_InterpDeleted(interp_) || !Tk_MainWindow(interp_)) return false;
    return call("winfo", "exists", path).to_int(interp_) != 0;
}

void Interp::put_photo(const std::string& image, int width, int height, std::span<const unsigned char> rgba) {
    Tk_PhotoHandle photo = Tk_FindPhoto(interp_, image.c_str());
    if (!photo) throw Error("no photo image " + image);
    // Four bytes per pixel: 2 by 3 pixels need 24. The multiplication is done in size_t because
    // the product could overflow an int.
    if (rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        throw Error("too few pixels for the photo image " + image);
    }
    Tk_PhotoImageBlock block{};
    // Tk only reads the pixels.
    block.pixelPtr = const_cast<unsigned char*>(rgba.data());
    block.width = width;
    block.height = height;
    // The rows follow each other without gaps, so a row of 10 pixels takes 40 bytes.
    block.pitch = width * 4;
    block.pixelSize = 4;
    block.offset[0] = 0;
    block.offset[1] = 1;
    block.offset[2] = 2;
    block.offset[3] = 3;
    call(image, "blank");
    // COMPOSITE_SET replaces the old pixels, transparency included, instead of drawing the new
    // ones over them.
    if (Tk_PhotoSetSize(interp_, photo, width, height) != TCL_OK ||
        Tk_PhotoPutBlock(interp_, photo, &block, 0, 0, width, height, TK_PHOTO_COMPOSITE_SET) != TCL_OK) {
        throw Error("the picture does not fit into memory");
    }
}

// Handles all pending events, so handlers may run, and windows may close, before this returns.
void Interp::update() { call("update"); }

// Returns when the last main window has been destroyed.
void Interp::run_event_loop() { Tk_MainLoop(); }

Variable::Variable(Interp& interp, std::string_view prefix) : interp_(interp), name_(interp.unique_name(prefix)) {}

Variable::~Variable() {
    if (!Tcl_InterpDeleted(interp_.get())) Tcl_UnsetVar2(interp_.get(), name_.c_str(), nullptr, TCL_GLOBAL_ONLY);
}

Obj Variable::read() const {
    Tcl_Obj* value = Tcl_GetVar2Ex(interp_.get(), name_.c_str(), nullptr, TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG);
    if (!value) throw Error("cannot read " + name_ + ": " + result_text(interp_.get()));
    return Obj(value);
}

void Variable::write(const Obj& value) {
    // Write traces run inside this call, so a handler hung on the variable has finished when
    // write() returns.
    if (!Tcl_SetVar2Ex(interp_.get(), name_.c_str(), nullptr, value.get(), TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG)) {
        throw Error("cannot set " + name_ + ": " + result_text(interp_.get()));
    }
}

// Setting the value at once creates the Tcl variable, so that get() works before any widget has
// written to it.
TextVar::TextVar(Interp& interp, std::string_view initial) : Variable(interp, "text") { set(initial); }

BoolVar::BoolVar(Interp& interp, bool initial) : Variable(interp, "flag") { set(initial); }

bool BoolVar::get() const {
    int value = 0;
    const Obj obj = read();
    // Accepts Tcl's spellings of a boolean, such as 1, "yes" or "on", not just what set() wrote.
    if (Tcl_GetBooleanFromObj(interp_.get(), obj.get(), &value) != TCL_OK) {
        throw Error("not a boolean: \"" + obj.str() + "\"");
    }
    return value != 0;
}

IntVar::IntVar(Interp& interp, long long initial) : Variable(interp, "number") { set(initial); }

}  // namespace tk

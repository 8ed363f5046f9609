#include "tk_prompts.h"

#include <algorithm>

#include "settings/user_messages.h"

namespace {

// The box's message is a label in TkCaptionFont, which Tk wraps at 3 inches
// (a length it takes from the option database, where its callers may set
// another) and which breaks a word too long for a line anywhere inside it.
// So the line is made as wide as the widest name of a path in the message
// (or word, for one without a "/"), as far as the screen allows, and long
// paths are broken between two of their names.
class MessageLayout {
public:
    MessageLayout(tk::Interp& interp, const std::string& message) : interp_(interp) {
        const long most = pixels("screenwidth") * 3 / 4;  // the icon and the box's margins beside it
        long line = interp.winfo_number("pixels", ".", "3i");
        for_each_name(message, [&](std::string_view name) { line = std::max(line, std::min(width(name), most)); });
        text_ = break_long_paths(message, [&](std::string_view piece) { return width(piece) <= line; });
        interp.call("option", "add", "*Dialog.msg.wrapLength", line, "interactive");
    }
    ~MessageLayout() {
        try {
            interp_.call("option", "add", "*Dialog.msg.wrapLength", "3i", "interactive");
        } catch (const std::exception&) {
        }
    }
    MessageLayout(const MessageLayout&) = delete;
    MessageLayout& operator=(const MessageLayout&) = delete;

    const std::string& text() const { return text_; }

private:
    long width(std::string_view piece) {
        return static_cast<long>(
            interp_.call("font", "measure", "TkCaptionFont", std::string(piece)).to_int(interp_.get()));
    }
    long pixels(const char* what) { return interp_.winfo_number(what, "."); }

    // The pieces of `text` that a line must hold whole: each word, and in a
    // word with a "/", each name with the "/" before it.
    template <class Each>
    static void for_each_name(std::string_view text, Each each) {
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find_first_of(" \n", start);
            if (end == std::string_view::npos) end = text.size();
            std::string_view word = text.substr(start, end - start);
            while (!word.empty()) {
                const std::size_t next = word.find('/', 1);
                each(word.substr(0, next));
                if (next == std::string_view::npos) break;
                word.remove_prefix(next);
            }
            start = end + 1;
        }
    }

    tk::Interp& interp_;
    std::string text_;
};

// -filetypes: each type a list of its name and its patterns.
tk::Obj file_types(const std::vector<FileType>& types) {
    std::vector<tk::Obj> entries;
    entries.reserve(types.size());
    for (const FileType& type : types) {
        const std::vector<tk::Obj> patterns(type.patterns.begin(), type.patterns.end());
        entries.push_back(tk::list({type.name, tk::list(patterns)}));
    }
    return tk::list(entries);
}

}  // namespace

void TkPrompts::show_error(const std::string& message_title, const std::string& message, const std::string& parent) {
    const MessageLayout layout(interp_, message);
    interp_.call("tk_messageBox", "-icon", "warning", "-type", "ok", "-title", message_title, "-message", layout.text(),
                 "-parent", parent);
}

void TkPrompts::show_info(const std::string& message_title, const std::string& message, const std::string& parent) {
    const MessageLayout layout(interp_, message);
    interp_.call("tk_messageBox", "-icon", "info", "-type", "ok", "-title", message_title, "-message", layout.text(),
                 "-parent", parent);
}

bool TkPrompts::ask_yes_no(const std::string& title, const std::string& message, const std::string& parent) {
    const MessageLayout layout(interp_, message);
    return interp_
               .call("tk_messageBox", "-icon", "question", "-type", "yesno", "-default", "yes", "-title", title,
                     "-message", layout.text(), "-parent", parent)
               .str() == "yes";
}

std::string TkPrompts::choose_directory(const std::string& parent, const std::string& initial_dir,
                                        const std::string& title) {
    // Transient for its parent, the chooser stays above it while open (a
    // window manager would otherwise let a click on the parent hide the
    // chooser, which holds the input), and the parent gets the input back
    // when it closes.
    std::string chosen =
        interp_.call("tk_chooseDirectory", "-initialdir", initial_dir, "-title", title, "-parent", parent).str();
    // The chooser gives the focus back to the widget that had it, but only
    // where the program still holds the input: a window manager that was
    // asked to focus the parent while the chooser held the grab has given
    // the input to the parent's window, and Tk, which refused it then,
    // would leave the parent deaf to typing. The user has just answered the
    // chooser, so the input is the program's to take.
    if (interp_.window_exists(parent)) interp_.call("focus", "-force", interp_.call("focus", "-lastfor", parent));
    return chosen;
}

std::string TkPrompts::choose_open_file(const std::string& parent, const std::string& title,
                                        const std::vector<FileType>& types) {
    return interp_.call("tk_getOpenFile", "-parent", parent, "-title", title, "-filetypes", file_types(types)).str();
}

std::string TkPrompts::choose_save_file(const SaveFileQuestion& question) {
    return interp_
        .call("tk_getSaveFile", "-parent", question.parent, "-title", question.title, "-initialdir",
              question.initial_dir, "-initialfile", question.initial_file, "-defaultextension",
              question.default_extension, "-filetypes", file_types(question.types))
        .str();
}

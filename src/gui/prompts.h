#pragma once
// What the program asks and tells the user in a box of its own: warnings,
// notes, yes/no questions, and the choosers of a directory, a file to open
// and a file to save. One small interface, which the main window is given and
// hands to its dialogs: in the program Tk's own dialogs stand behind it
// (tk_prompts.h); the window tests answer through it from a script.

#include <string>
#include <vector>

// One entry of a file chooser's list of file types: its name and the
// patterns it stands for (".csv", or "*" for every file).
struct FileType {
    std::string name;
    std::vector<std::string> patterns;
};

// What a save dialog starts with.
struct SaveFileQuestion {
    std::string parent;  // the window it is shown over
    std::string title;
    std::string initial_dir;
    std::string initial_file;
    std::string default_extension;  // added to a name typed without one
    std::vector<FileType> types;
};

class Prompts {
public:
    virtual ~Prompts() = default;

    // A modal warning (warning icon, one OK button) over the window
    // `parent`; returns when the user has dismissed it. Every warning of the
    // program goes through it.
    virtual void show_error(const std::string& message_title, const std::string& message,
                            const std::string& parent) = 0;
    // A modal note (information icon, one OK button) over `parent`.
    virtual void show_info(const std::string& message_title, const std::string& message, const std::string& parent) = 0;
    // A modal yes/no question over `parent`, "yes" the default. Escape or
    // closing the box counts as "no".
    virtual bool ask_yes_no(const std::string& title, const std::string& message, const std::string& parent) = 0;

    // The directory chooser over the window `parent`, which it belongs to,
    // starting in `initial_dir` ("~/" is the home directory). "" when the
    // user cancels.
    virtual std::string choose_directory(const std::string& parent, const std::string& initial_dir,
                                         const std::string& title) = 0;
    // A file to open, chosen over `parent`; "" when the user cancels.
    virtual std::string choose_open_file(const std::string& parent, const std::string& title,
                                         const std::vector<FileType>& types) = 0;
    // A file to write, chosen over `question.parent`; "" when the user cancels.
    virtual std::string choose_save_file(const SaveFileQuestion& question) = 0;

protected:
    Prompts() = default;
    Prompts(const Prompts&) = default;
    Prompts& operator=(const Prompts&) = default;
};

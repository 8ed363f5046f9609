/*
 * Implements the Prompts interface with Tk's own dialogs, each question being one Tk command whose
 * result is handed back as text or as a bool.
 */
#pragma once
// The prompts as the user meets them: Tk's message boxes and its file and
// directory choosers.

#include "prompts.h"
#include "toolkit.h"

class TkPrompts final : public Prompts {
public:
    explicit TkPrompts(tk::Interp& interp) : interp_(interp) {}

    void show_error(const std::string& message_title, const std::string& message, const std::string& parent) override;
    void show_info(const std::string& message_title, const std::string& message, const std::string& parent) override;
    bool ask_yes_no(const std::string& title, const std::string& message, const std::string& parent) override;
    // Returns "" when the user cancels, and gives the keyboard focus back to `parent` if that
    // window still exists.
    std::string choose_directory(const std::string& parent, const std::string& initial_dir,
                                 const std::string& title) override;
    std::string choose_open_file(const std::string& parent, const std::string& title,
                                 const std::vector<FileType>& types) override;
    std::string choose_save_file(const SaveFileQuestion& question) override;

private:
    // Not owned: the interpreter must outlive the prompts.
    tk::Interp& interp_;
};

#include "message_boxes.h"

#include "settings/user_messages.h"

namespace {

// The message as the box will wrap it, with long paths broken between two of
// their names: Tk breaks a word too long for a line anywhere inside it. The
// box's message is a label in TkCaptionFont wrapped at 3 inches.
std::string with_paths_broken(tk::Interp& interp, const std::string& message) {
    const long line = std::stol(interp.call("winfo", "pixels", ".", "3i").str());
    return break_long_paths(message, [&](std::string_view piece) {
        return std::stol(interp.call("font", "measure", "TkCaptionFont", std::string(piece)).str()) <= line;
    });
}

}  // namespace

void show_error(tk::Interp& interp, const std::string& message_title, const std::string& message,
                const std::string& parent) {
    interp.call("tk_messageBox", "-icon", "warning", "-type", "ok", "-title", message_title, "-message",
                with_paths_broken(interp, message), "-parent", parent);
}

void show_info(tk::Interp& interp, const std::string& message_title, const std::string& message,
               const std::string& parent) {
    interp.call("tk_messageBox", "-icon", "info", "-type", "ok", "-title", message_title, "-message",
                with_paths_broken(interp, message), "-parent", parent);
}

bool ask_yes_no(tk::Interp& interp, const std::string& title, const std::string& message, const std::string& parent) {
    return interp
               .call("tk_messageBox", "-icon", "question", "-type", "yesno", "-default", "yes", "-title", title,
                     "-message", message, "-parent", parent)
               .str() == "yes";
}

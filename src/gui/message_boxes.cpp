#include "message_boxes.h"

void show_error(tk::Interp& interp, const std::string& message_title, const std::string& message,
                const std::string& parent) {
    interp.call("tk_messageBox", "-icon", "warning", "-type", "ok", "-title", message_title, "-message", message,
                "-parent", parent);
}

bool ask_yes_no(tk::Interp& interp, const std::string& title, const std::string& message,
                const std::string& parent) {
    return interp.call("tk_messageBox", "-icon", "question", "-type", "yesno", "-default", "yes", "-title", title,
                       "-message", message, "-parent", parent)
               .str() == "yes";
}

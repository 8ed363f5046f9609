/*
 * Creates a save and a cancel button in a given frame and packs both against its right edge.
 */
#include "dialog_buttons.h"

void pack_save_and_cancel(tk::Interp& interp, const std::string& buttons, const std::string& save_command,
                          const std::string& cancel_command) {
    interp.call("button", buttons + ".save", "-text", "Speichern", "-command", save_command);
    interp.call("button", buttons + ".cancel", "-text", "Abbrechen", "-command", cancel_command);
    // With "-side right" the button packed first lies outermost, so this order puts cancel to the
    // right of save.
    interp.call("pack", buttons + ".cancel", "-side", "right");
    interp.call("pack", buttons + ".save", "-side", "right", "-padx", 6);
}

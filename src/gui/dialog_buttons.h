#pragma once
// The buttons at the foot of the print dialog's own small dialogs.

#include <string>

#include "toolkit.h"

// "Speichern" and "Abbrechen" at the right of the frame `buttons`, as
// `buttons`.save and `buttons`.cancel, running these commands.
void pack_save_and_cancel(tk::Interp& interp, const std::string& buttons, const std::string& save_command,
                          const std::string& cancel_command);

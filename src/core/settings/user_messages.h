#pragma once
// What the user reads when something fails: German, naming the file, giving
// the operating system's reason in the user's language, and saying what to
// do where there is something to do. Standard error keeps the technical text
// (what()); the message boxes show these.

#include <exception>
#include <functional>
#include <string>
#include <string_view>

// The message for `error`: FileError, IniError and HomeNotSet are worded here; every
// other error already speaks to the user and is returned as it is.
std::string user_message(const std::exception& error);

// The C library's text for `error_number` under the user's message locale
// (LC_ALL, LC_MESSAGES, LANG), in UTF-8; English when that locale is not
// installed.
std::string reason_in_users_language(int error_number);

// `text` with a line break put before a "/" wherever a word (a path) would
// not fit on one line, so a long path breaks between two of its names, not
// inside one. `fits` tells whether a piece of text fits on a line.
std::string break_long_paths(std::string_view text, const std::function<bool(std::string_view)>& fits);

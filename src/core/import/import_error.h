#pragma once
// Why a file cannot be imported, in German, for the warning the main window
// shows under import_error_title.

#include <stdexcept>
#include <string_view>

inline constexpr std::string_view import_error_title = "Import nicht möglich";

class ImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

#pragma once
// The names of the program's three files and of its backup folder, in one place.

// In the data directory.
inline constexpr const char* address_file_name = "quendal-adress-etiketten-verwaltung-v7.json";
// In the export directory.
inline constexpr const char* label_file_name = "quendal-adress-etiketten.csv";
// The settings live in this directory inside $HOME/.config.
inline constexpr const char* settings_directory_name = "quendal-adress-etiketten";
inline constexpr const char* settings_file_name = "config.ini";
// The address file's backups live in this directory inside the user's data
// directory ($XDG_DATA_HOME or $HOME/.local/share).
inline constexpr const char* backups_directory_path = "quendal-adress-etiketten/Sicherungen";

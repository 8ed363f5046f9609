#pragma once
// The names of the program's three files, in one place.

// In the data directory.
inline constexpr const char* address_file_name = "quendal-adress-etiketten-verwaltung-v7.json";
// In the export directory.
inline constexpr const char* label_file_name = "quendal-adress-etiketten.csv";
// The settings live in this directory inside $HOME/.config.
inline constexpr const char* settings_directory_name = "quendal-adress-etiketten";
inline constexpr const char* settings_file_name = "config.ini";

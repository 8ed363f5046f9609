#pragma once
// Reading a file to import and telling what kind it is.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

// No address list comes near this; a larger file is most likely chosen by
// mistake, and reading it whole would only make the program stall.
inline constexpr std::size_t max_import_file_size = std::size_t{64} * 1024 * 1024;

// The file's bytes. Throws ImportError saying why in German when the file does
// not exist, cannot be read, is a folder, is empty or is larger than
// max_import_file_size.
std::string read_import_file(const std::filesystem::path& path);

enum class ImportFormat { csv, vcard };

// vCard when the first line that is not blank is "BEGIN:VCARD" (in any case),
// else CSV. A byte-order mark is skipped.
ImportFormat detect_import_format(std::string_view bytes);

// Throws ImportError when the decoded text holds a NUL character: the file is
// then a binary one (a spreadsheet workbook, say), not text.
void require_text(std::string_view text);

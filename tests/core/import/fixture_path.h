#pragma once
// The fixtures beside these tests, read whole.

#include <string>

#include "test_files.h"

inline std::string fixture(const std::string& name) {
    return read_text_file(std::string(IMPORT_FIXTURES) + "/" + name);
}

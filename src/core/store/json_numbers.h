#pragma once
// Numbers in the address file that the store could not write back unchanged.
// Members the program does not know are written back as they were read, so
// a number whose value the JSON reader cannot hold (a whole number beyond 64
// bits, more digits than a double keeps) makes the file one we refuse.

#include <cstddef>
#include <optional>
#include <string_view>

struct UnkeptNumber {
    enum class Kind {
        too_large,  // a whole number beyond 64 bits, or beyond a double
        inexact,    // read as a double that is written back as another value
    };
    Kind kind;
    std::size_t offset;     // of its first character in the text
    std::string_view text;  // as written in the file
};

// The first number in the JSON text that would not come back with the value
// it has, in the order of the text; numbers inside strings do not count.
// Text that is no JSON is scanned as far as it goes.
std::optional<UnkeptNumber> first_unkept_number(std::string_view json);

#pragma once
// A failure of printing labels that the user can act on; the message is the
// program's German text, ready to be shown.

#include <stdexcept>
#include <string>

class PrintError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

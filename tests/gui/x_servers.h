#pragma once
// X servers of a given screen size, for the window tests whose result depends
// on the size of the screen: each is started once per test process, on a
// display number of its own, and ended with the process (Tk keeps its
// connection to a display open until then).

#include <ostream>
#include <string>

struct ScreenSize {
    int width;
    int height;
};

inline std::ostream& operator<<(std::ostream& out, const ScreenSize& size) {
    return out << size.width << "x" << size.height;
}

// The display name of a server with this screen size, started now or
// earlier in this process; "" when none starts.
std::string display_of_size(const ScreenSize& size);

// Points DISPLAY at such a server; false when none starts.
bool use_display_of_size(const ScreenSize& size);

#include "screen_fit.h"

#include <algorithm>

namespace {

// One axis: the size as far as `room` allows, then the position moved back
// until the window ends inside it.
void fit_axis(int& size, int& position, int screen, int frame) {
    const int room = std::max(screen - frame, 1);
    size = std::clamp(size, 1, room);
    position = std::clamp(position, 0, room - size);
}

}  // namespace

Placement fit_on_screen(Placement wanted, int screen_width, int screen_height, int frame_width, int frame_height) {
    fit_axis(wanted.width, wanted.x, screen_width, frame_width);
    fit_axis(wanted.height, wanted.y, screen_height, frame_height);
    return wanted;
}

std::string geometry_text(const Placement& placement) {
    return std::to_string(placement.width) + "x" + std::to_string(placement.height) + "+" +
           std::to_string(placement.x) + "+" + std::to_string(placement.y);
}

void place_on_screen(tk::Interp& interp, const std::string& window, Placement wanted, int menu_bar_height) {
    const auto number = [&](const char* what, const std::string& path) {
        return static_cast<int>(interp.call("winfo", what, path).to_int(interp.get()));
    };
    int frame_width = 0;
    int frame_height = menu_bar_height;
    if (number("ismapped", ".") != 0) {
        // The frame's left border and title bar: the distance from the
        // frame's corner to the window's. The other borders are taken to be
        // as wide as the left one.
        const int border = std::max(number("rootx", ".") - number("x", "."), 0);
        const int title = std::max(number("rooty", ".") - number("y", "."), 0);
        frame_width = 2 * border;
        frame_height += title + border;
    }
    const Placement fitted =
        fit_on_screen(wanted, number("screenwidth", window), number("screenheight", window), frame_width, frame_height);
    interp.call("wm", "geometry", window, geometry_text(fitted));
}

#include "screen_fit.h"

#include <algorithm>
#include <map>
#include <optional>

namespace {

// One axis: the size as far as `room` allows, then the position moved back
// until the window ends inside it.
void fit_axis(int& size, int& position, int screen, int frame) {
    const int room = std::max(screen - frame, 1);
    size = std::clamp(size, 1, room);
    position = std::clamp(position, 0, room - size);
}

bool is_mapped(tk::Interp& interp, const std::string& window) { return interp.winfo_number("ismapped", window) != 0; }

// The window's own frame once it is framed; before that the main window's,
// as the window manager frames the program's windows alike.
FrameExtents expected_frame(tk::Interp& interp, const std::string& window) {
    if (std::optional<FrameExtents> own = frame_extents(interp, window)) return *own;
    if (window != ".") return frame_extents(interp, ".").value_or(FrameExtents{});
    return {};
}

Placement fitted(tk::Interp& interp, const std::string& window, const Placement& wanted, const FrameExtents& frame) {
    return fit_on_screen(wanted, interp.winfo_number("screenwidth", window),
                         interp.winfo_number("screenheight", window), frame.left + frame.right,
                         frame.top + frame.bottom + menu_bar_height(interp, window));
}

void set_geometry(tk::Interp& interp, const std::string& window, const Placement& placement) {
    const std::string text = geometry_text(placement);
    // Asked again for what it has, a framed window may still be moved by
    // the window manager; but a request that the window manager did not
    // follow (it came while the window was being framed) is asked again.
    if (is_mapped(interp, window) && interp.call("wm", "geometry", window).str() == text &&
        lies_on_screen(interp, window)) {
        return;
    }
    interp.call("wm", "geometry", window, text);
}

// Centred over the main window, its frame and menu bar counted.
Placement centred_over_main_window(tk::Interp& interp, const std::string& window, const FrameExtents& frame) {
    const bool mapped = is_mapped(interp, window);
    const int width = interp.winfo_number(mapped ? "width" : "reqwidth", window);
    const int height = interp.winfo_number(mapped ? "height" : "reqheight", window);
    const int outer_width = width + frame.left + frame.right;
    const int outer_height = height + frame.top + frame.bottom + menu_bar_height(interp, window);
    const int centre_x = interp.winfo_number("rootx", ".") + interp.winfo_number("width", ".") / 2;
    const int centre_y = interp.winfo_number("rooty", ".") + interp.winfo_number("height", ".") / 2;
    return fitted(interp, window, {width, height, centre_x - outer_width / 2, centre_y - outer_height / 2}, frame);
}

// Whether the window has the size of `placement` and its frame's outer
// corner at its place.
bool lies_at(tk::Interp& interp, const std::string& window, const Placement& placement, const FrameExtents& frame) {
    return interp.winfo_number("width", window) == placement.width &&
           interp.winfo_number("height", window) == placement.height &&
           interp.winfo_number("rootx", window) - frame.left == placement.x &&
           interp.winfo_number("rooty", window) - menu_bar_height(interp, window) - frame.top == placement.y;
}

void forget_when_framed(tk::Interp& interp, const std::string& window) {
    for (const char* event : {"<Map>", "<Configure>"}) interp.call("bind", window, event, "");
}

// What is done once the window manager has framed a window, whose frame is
// known only from then on. `how`: "place" fits `wanted` again, "centre"
// moves a window that the window manager placed off the screen. The window
// may be mapped before its frame can be read (a busy window manager reparents
// it a moment later): it is fitted without one then, and again once the
// frame is there.
void when_framed(tk::Interp& interp, const std::string& window, const char* how, const Placement& wanted) {
    const std::string command = interp.qualified("place_when_framed");
    if (interp.call("info", "commands", command).str().empty()) {
        interp.command(command, "Fenster platzieren", [&interp](tk::Args args) {
            if (args.size() != 8) return;
            const std::string changed = tk::Obj(args[1]).str();
            const std::string toplevel = tk::Obj(args[2]).str();
            // The binding on a toplevel fires for every widget in it.
            if (changed != toplevel || !is_mapped(interp, toplevel)) return;
            const std::optional<FrameExtents> own = frame_extents(interp, toplevel);
            const FrameExtents frame = own.value_or(FrameExtents{});
            const auto at = [&](size_t i) { return static_cast<int>(tk::Obj(args[i]).to_int(interp.get())); };
            const bool place = tk::Obj(args[3]).str() == "place";
            const Placement target = place ? fitted(interp, toplevel, {at(4), at(5), at(6), at(7)}, frame)
                                           : centred_over_main_window(interp, toplevel, frame);
            // Done once the frame is known and the window lies where it
            // should: the window manager may also move or resize it while it
            // frames it, and then the request is made again (a few times).
            static std::map<std::string, int> requests;
            if (own && (place ? lies_at(interp, toplevel, target, frame) : lies_on_screen(interp, toplevel))) {
                forget_when_framed(interp, toplevel);
                requests.erase(toplevel);
                return;
            }
            if (++requests[toplevel] > 5) {
                forget_when_framed(interp, toplevel);
                requests.erase(toplevel);
                return;
            }
            interp.call("wm", "geometry", toplevel, geometry_text(target));
        });
    }
    const tk::Obj script = tk::list({command, "%W", window, how, wanted.width, wanted.height, wanted.x, wanted.y});
    for (const char* event : {"<Map>", "<Configure>"}) interp.call("bind", window, event, script);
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

// Tk shows a toplevel's menu bar in a clone of the menu, of type "menubar".
int menu_bar_height(tk::Interp& interp, const std::string& window) {
    if (interp.call(window, "cget", "-menu").str().empty()) return 0;
    for (const tk::Obj& child : interp.call("winfo", "children", window).elements(interp.get())) {
        const std::string path = child.str();
        if (interp.call("winfo", "class", path).str() == "Menu" &&
            interp.call(path, "cget", "-type").str() == "menubar") {
            return interp.winfo_number("reqheight", path);
        }
    }
    return 0;
}

void place_on_screen(tk::Interp& interp, const std::string& window, Placement wanted) {
    set_geometry(interp, window, fitted(interp, window, wanted, expected_frame(interp, window)));
    if (window_manager_running(interp) && !frame_extents(interp, window)) {
        when_framed(interp, window, "place", wanted);
    } else {
        forget_when_framed(interp, window);  // fitted with its own frame: done
    }
}

void place_over_main_window(tk::Interp& interp, const std::string& window) {
    const FrameExtents frame = expected_frame(interp, window);
    const Placement centred = centred_over_main_window(interp, window, frame);
    const int width = interp.winfo_number(is_mapped(interp, window) ? "width" : "reqwidth", window);
    if (!window_manager_running(interp) || centred.width < width) {
        set_geometry(interp, window, centred);
    }
    if (window_manager_running(interp) && !frame_extents(interp, window)) {
        when_framed(interp, window, "centre", centred);
    }
}

bool lies_on_screen(tk::Interp& interp, const std::string& window) {
    const FrameExtents frame = frame_extents(interp, window).value_or(FrameExtents{});
    const int left = interp.winfo_number("rootx", window) - frame.left;
    const int top = interp.winfo_number("rooty", window) - menu_bar_height(interp, window) - frame.top;
    const int right = interp.winfo_number("rootx", window) + interp.winfo_number("width", window) + frame.right;
    const int bottom = interp.winfo_number("rooty", window) + interp.winfo_number("height", window) + frame.bottom;
    return left >= 0 && top >= 0 && right <= interp.winfo_number("screenwidth", window) &&
           bottom <= interp.winfo_number("screenheight", window);
}

void place_below_main_window(tk::Interp& interp, const std::string& window, int min_width, int height) {
    interp.call("update", "idletasks");
    const int width = std::max(min_width, interp.winfo_number("reqwidth", window));
    place_on_screen(interp, window,
                    {width, height > 0 ? height : interp.winfo_number("reqheight", window),
                     interp.winfo_number("x", ".") + 20, interp.winfo_number("y", ".") + 20});
}

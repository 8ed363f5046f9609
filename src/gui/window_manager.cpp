#include "window_manager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

struct XWindow {
    Display* display = nullptr;
    Window window = None;
};

// The X window of the Tk window `path`; none before Tk has made it.
XWindow x_window_of(tk::Interp& interp, const std::string& path) {
    const tk::Interp::XWindowRef ref = interp.x_window_of(path);
    return {static_cast<Display*>(ref.display), static_cast<Window>(ref.window)};
}

// The parent of `window`; None for the root window.
Window parent_of(Display* display, Window window) {
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return None;
    if (children) XFree(children);
    return parent == root ? None : parent;
}

Window root_of(Display* display, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return None;
    return attributes.root;
}

// _NET_FRAME_EXTENTS of the window the window manager manages.
std::optional<FrameExtents> stated_extents(Display* display, Window client) {
    const Atom name = XInternAtom(display, "_NET_FRAME_EXTENTS", True);
    if (name == None) return std::nullopt;  // no program on the display ever named it
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, client, name, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after, &data) !=
        Success) {
        return std::nullopt;
    }
    std::optional<FrameExtents> extents;
    if (type == XA_CARDINAL && format == 32 && count == 4) {
        // Xlib hands out 32-bit items as longs.
        const auto* values = reinterpret_cast<const long*>(data);
        extents = FrameExtents{static_cast<int>(values[0]), static_cast<int>(values[1]), static_cast<int>(values[2]),
                               static_cast<int>(values[3])};
    }
    if (data) XFree(data);
    return extents;
}

// How the outermost window around `client` (the window manager's frame, a
// child of the root) lies around it.
std::optional<FrameExtents> measured_extents(Display* display, Window client) {
    Window frame = parent_of(display, client);
    if (frame == None) return std::nullopt;  // not reparented: no frame
    for (Window above = parent_of(display, frame); above != None; above = parent_of(display, above)) frame = above;
    XWindowAttributes outer;
    XWindowAttributes inner;
    if (!XGetWindowAttributes(display, frame, &outer) || !XGetWindowAttributes(display, client, &inner)) {
        return std::nullopt;
    }
    int x = 0;
    int y = 0;
    Window child = None;
    if (!XTranslateCoordinates(display, client, outer.root, 0, 0, &x, &y, &child)) return std::nullopt;
    const int left = x - outer.x;
    const int top = y - outer.y;
    return FrameExtents{left, outer.width + 2 * outer.border_width - inner.width - left, top,
                        outer.height + 2 * outer.border_width - inner.height - top};
}

}  // namespace

bool window_manager_running(tk::Interp& interp) {
    const XWindow main = x_window_of(interp, ".");
    if (!main.display) return false;
    XWindowAttributes root;
    if (!XGetWindowAttributes(main.display, DefaultRootWindow(main.display), &root)) return false;
    return (root.all_event_masks & SubstructureRedirectMask) != 0;
}

std::optional<FrameExtents> frame_extents(tk::Interp& interp, const std::string& window) {
    const XWindow toplevel = x_window_of(interp, window);
    if (!toplevel.display || toplevel.window == None) return std::nullopt;
    if (interp.call("winfo", "ismapped", window).to_int(interp.get()) == 0) return std::nullopt;
    // Tk puts a toplevel into a window of its own, which also holds its menu
    // bar; that wrapper is the window the window manager manages.
    const Window wrapper = parent_of(toplevel.display, toplevel.window);
    if (wrapper == None || root_of(toplevel.display, wrapper) == None) return std::nullopt;
    if (std::optional<FrameExtents> stated = stated_extents(toplevel.display, wrapper)) return stated;
    return measured_extents(toplevel.display, wrapper);
}

#pragma once
// What the window manager does to the program's toplevels, as the X server
// tells it: whether one runs at all, and the frame (title bar and borders)
// it puts around a window. Tk knows neither: its window sizes are those of
// the window inside the frame.

#include <optional>
#include <string>

#include "toolkit.h"

struct FrameExtents {
    int left = 0;
    int right = 0;
    int top = 0;  // the title bar and the top border
    int bottom = 0;
    bool operator==(const FrameExtents&) const = default;
};

// Whether a window manager runs on the main window's display: some program
// redirects the map requests of the root window, as only a window manager
// does.
bool window_manager_running(tk::Interp& interp);

// The frame around the toplevel `window`, once the window manager has framed
// it: as the window manager states it (_NET_FRAME_EXTENTS), or else as the
// frame window it put the toplevel into lies around it. Nullopt while the
// window is not framed: not mapped yet, or no window manager.
std::optional<FrameExtents> frame_extents(tk::Interp& interp, const std::string& window);

#pragma once
// Window placement that keeps a window wholly on the screen: on a small
// screen a window keeps its size as far as the screen allows, moves until it
// lies on the screen, and only then shrinks.

#include <string>

#include "toolkit.h"

struct Placement {
    int width;
    int height;
    int x;
    int y;
};

// `frame_width` and `frame_height`: what the window manager's frame adds to
// the window's size.
Placement fit_on_screen(Placement wanted, int screen_width, int screen_height, int frame_width = 0,
                        int frame_height = 0);

// "WxH+X+Y", for wm geometry.
std::string geometry_text(const Placement& placement);

// Sets the geometry of `window` to `wanted`, fitted to its screen. The frame
// is taken to be that of the main window, once the main window is mapped;
// before that Tk knows no frame. `menu_bar_height`: a menu bar above the
// window's contents, which Tk adds to the window's height.
void place_on_screen(tk::Interp& interp, const std::string& window, Placement wanted, int menu_bar_height = 0);

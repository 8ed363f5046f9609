#pragma once
// Window placement that keeps a window wholly on the screen, the frame that
// a window manager puts around it included: on a small screen a window keeps
// its size as far as the screen allows, moves until it lies on the screen,
// and only then shrinks.

#include <string>

#include "toolkit.h"
#include "window_manager.h"

// A toplevel's size (without frame and menu bar) and position: that of its
// frame's outer corner where a window manager frames it, as in wm geometry.
struct Placement {
    int width;
    int height;
    int x;
    int y;
    bool operator==(const Placement&) const = default;
};

// `frame_width` and `frame_height`: what the frame (and a menu bar) adds to
// the window's size.
Placement fit_on_screen(Placement wanted, int screen_width, int screen_height, int frame_width = 0,
                        int frame_height = 0);

// "WxH+X+Y", for wm geometry.
std::string geometry_text(const Placement& placement);

// The height of the menu bar of the toplevel `window`; 0 without one.
int menu_bar_height(tk::Interp& interp, const std::string& window);

// Sets the geometry of `window` to `wanted`, fitted to its screen with its
// frame and its menu bar. Until the window manager has framed the window,
// its frame is taken to be that of the main window (none before the main
// window is framed); once it has, the window is fitted again with its own.
void place_on_screen(tk::Interp& interp, const std::string& window, Placement wanted);

// For a window that sets no position of its own, which the window manager
// places where there is one: where it would lie off the screen, or where no
// window manager places it, it is placed centred over the main window and
// fitted to the screen. Call it before the window is first shown.
void place_over_main_window(tk::Interp& interp, const std::string& window);

// Places a dialog `window` right of and below the main window's corner, as
// large as its contents ask, or at least `min_width` wide and `height` high
// where those are given (0: what the contents ask), fitted to its screen.
void place_below_main_window(tk::Interp& interp, const std::string& window, int min_width = 0, int height = 0);

// Whether the toplevel `window` lies wholly on its screen with its frame.
bool lies_on_screen(tk::Interp& interp, const std::string& window);

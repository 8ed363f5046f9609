#pragma once
// X servers of a given screen size, for the window tests whose result depends
// on the size of the screen or on a window manager: each is started once per
// test process, on a display number of its own, with or without a window
// manager (openbox, as Debian has it), and ended with the process (Tk keeps
// its connection to a display open until then). And what the X server says
// of a window: where its frame lies, and real input to it.

#include <ostream>
#include <string>

#include "toolkit.h"

struct ScreenSize {
    int width;
    int height;
};

inline std::ostream& operator<<(std::ostream& out, const ScreenSize& size) {
    return out << size.width << "x" << size.height;
}

enum class WindowManager { none, openbox };

// The display name of a server with this screen size, started now or
// earlier in this process, with its window manager running; "" when none
// starts.
std::string display_of_size(const ScreenSize& size, WindowManager manager = WindowManager::none);

// Points DISPLAY at such a server; false when none starts.
bool use_display_of_size(const ScreenSize& size, WindowManager manager = WindowManager::none);

// A rectangle on the screen, in root window coordinates.
struct ScreenBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int right() const { return x + width; }
    int bottom() const { return y + height; }
};

inline std::ostream& operator<<(std::ostream& out, const ScreenBox& box) {
    return out << box.width << "x" << box.height << "+" << box.x << "+" << box.y;
}

// The outermost window around the toplevel `window` (the window manager's
// frame, else the window Tk puts the toplevel into), as the X server has it
// now.
ScreenBox outer_box(tk::Interp& interp, const std::string& window);
// Whether a window manager has put `window` into a frame of its own.
bool framed_by_window_manager(tk::Interp& interp, const std::string& window);

// Real input through the X server (xdotool), as a user's mouse and keyboard
// give it: the window manager sees it first. Fail the test when xdotool
// fails.
void real_click(int root_x, int root_y);
void real_typing(const std::string& text);

// Counts the mouse button presses that reach the program while it lives,
// whatever its grab then does with them: a window manager passes a click on
// a window on to it once it has raised and focused the window.
class ButtonPressCount {
public:
    ButtonPressCount();
    ~ButtonPressCount();
    ButtonPressCount(const ButtonPressCount&) = delete;
    ButtonPressCount& operator=(const ButtonPressCount&) = delete;
    int count() const { return count_; }

private:
    int count_ = 0;
};

#include "app_icon.h"

#include "app_icon_png.h"  // generated at configure time from the 64-pixel PNG

void set_window_icon(tk::Interp& interp) {
    // Tk's photo reads PNG from base64 text; the bytes go in as one Tcl_Obj.
    const tk::Obj png = tk::byte_array(app_icon_png);
    const tk::Obj data = interp.call("binary", "encode", "base64", png);
    const std::string image = interp.qualified("app_icon");
    interp.call("image", "create", "photo", image, "-format", "png", "-data", data);
    interp.call("wm", "iconphoto", ".", "-default", image);
}

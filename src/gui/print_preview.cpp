/*
 * Passes the picture's width, height and RGBA pixels to the named photo.
 */
#include "print_preview.h"

void show_in_photo(tk::Interp& tcl, const std::string& image, const PreviewImage& picture) {
    tcl.put_photo(image, picture.width, picture.height, picture.rgba);
}

#pragma once
// Shows a picture drawn by the print code in a Tk photo image.

#include <string>

#include "print/label_printout.h"
#include "toolkit.h"

// Replaces the contents of the photo image `image` with `picture`.
void show_in_photo(tk::Interp& tcl, const std::string& image, const PreviewImage& picture);

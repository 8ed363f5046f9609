/*
 * Hands the pixels of a rendered page straight to Tk's photo image interface, and throws tk::Error
 * if the image does not exist or Tk cannot hold the picture.
 */
#include "print_preview.h"

#include <tk.h>

void show_in_photo(tk::Interp& tcl, const std::string& image, const PreviewImage& picture) {
    Tk_PhotoHandle photo = Tk_FindPhoto(tcl.get(), image.c_str());
    if (!photo) throw tk::Error("no photo image " + image);
    Tk_PhotoImageBlock block{};
    // Tk only reads the pixels.
    block.pixelPtr = const_cast<unsigned char*>(picture.rgba.data());
    block.width = picture.width;
    block.height = picture.height;
    // Bytes per row, with four for each pixel and no padding: a width of 270 gives 1080.
    block.pitch = picture.width * 4;
    block.pixelSize = 4;
    block.offset[0] = 0;
    block.offset[1] = 1;
    block.offset[2] = 2;
    block.offset[3] = 3;
    tcl.call(image, "blank");
    if (Tk_PhotoSetSize(tcl.get(), photo, picture.width, picture.height) != TCL_OK ||
        Tk_PhotoPutBlock(tcl.get(), photo, &block, 0, 0, picture.width, picture.height, TK_PHOTO_COMPOSITE_SET) !=
            TCL_OK) {
        throw tk::Error("the preview does not fit into memory");
    }
}

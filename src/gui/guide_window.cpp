/*
 * Builds the guide window from a text compiled into the program. guide_blocks splits that text
 * into headings, paragraphs and items, and fill writes them into a text widget, each under the tag
 * that carries its look. show_guide brings an open window forward, or builds a new one hidden,
 * measures it, places it and only then shows it. Nothing is kept in C++ between calls: the
 * window's path and the named font in the interpreter tell what exists already.
 */
#include "guide_window.h"

#include <string_view>

#include "guide_text.h"  // generated at configure time from data/erste-schritte.txt
#include "screen_fit.h"

namespace {

// The length is the array's size in bytes, not found by looking for a closing null, so every byte
// of the array counts as text.
std::string_view built_in_guide() { return {reinterpret_cast<const char*>(guide_text), sizeof guide_text}; }

// The headings' font: the text's font, larger and bold. One for the
// program, made the first time the guide opens.
std::string heading_font(tk::Interp& interp) {
    std::string font = interp.qualified("guide_heading");
    // lsearch gives -1 for a name not in the list. The check is needed because Tk refuses to
    // create a named font twice, and the font outlives the window.
    if (interp.call("lsearch", "-exact", interp.call("font", "names"), font).to_int(interp.get()) < 0) {
        const long long size = interp.call("font", "actual", "TkDefaultFont", "-size").to_int(interp.get());
        // Tk counts a positive font size in points and a negative one in pixels, so larger means
        // further from zero: 9 becomes 11, -12 becomes -15.
        interp.call("font", "create", font, "-family", interp.call("font", "actual", "TkDefaultFont", "-family"),
                    "-size", size < 0 ? size - 3 : size + 2, "-weight", "bold");
    }
    return font;
}

void fill(tk::Interp& interp, const std::string& text, const GuidePaths& paths) {
    interp.call(text, "tag", "configure", "heading", "-font", heading_font(interp), "-spacing1", 12, "-spacing3", 6);
    interp.call(text, "tag", "configure", "paragraph", "-spacing1", 4, "-spacing3", 8);
    // The second margin holds for wrapped lines, which so stand further in than the bullet.
    interp.call(text, "tag", "configure", "item", "-lmargin1", 8, "-lmargin2", 24, "-spacing3", 4);
    bool first = true;
    for (const GuideBlock& block : guide_blocks(built_in_guide(), paths)) {
        const char* tag = block.kind == GuideBlock::Kind::heading     ? "heading"
                          : block.kind == GuideBlock::Kind::paragraph ? "paragraph"
                                                                      : "item";
        const std::string shown = block.kind == GuideBlock::Kind::item ? "•  " + block.text : block.text;
        // The line break goes before each block but the first, so none is left over at the end.
        interp.call(text, "insert", "end", (first ? "" : "\n") + shown, tag);
        first = false;
    }
    // A disabled text widget ignores inserts from the program too, so this has to follow the last
    // block.
    interp.call(text, "configure", "-state", "disabled");
}

}  // namespace

void show_guide(tk::Interp& interp, const GuidePaths& paths) {
    const std::string top = guide_window_path;
    if (interp.window_exists(top)) {
        interp.call("wm", "deiconify", top);
        interp.call("raise", top);
        interp.call("focus", top + ".text");
        return;
    }
    interp.call("toplevel", top);
    try {
        interp.call("wm", "withdraw", top);
        interp.call("wm", "title", top, "Erste Schritte");
        interp.call("wm", "minsize", top, 320, 200);
        const std::string text = top + ".text";
        const std::string scroll = top + ".scroll";
        const std::string close = top + ".close";
        interp.call("button", close, "-text", "Schließen", "-width", 10, "-command", tk::list({"destroy", top}));
        // The packer hands out space in this order: in a small window the text, packed last,
        // shrinks before the button and the scrollbar do.
        interp.call("pack", close, "-side", "bottom", "-pady", 8);
        interp.call("scrollbar", scroll, "-orient", "vertical", "-command", tk::list({text, "yview"}));
        interp.call("pack", scroll, "-side", "right", "-fill", "y");
        interp.call("text", text, "-wrap", "word", "-width", 72, "-height", 30, "-padx", 16, "-pady", 8, "-font",
                    "TkDefaultFont", "-relief", "flat", "-cursor", "", "-yscrollcommand", tk::list({scroll, "set"}));
        interp.call("pack", text, "-side", "left", "-fill", "both", "-expand", 1);
        fill(interp, text, paths);
        // On the toplevel, so it fires in every widget of the window.
        interp.call("bind", top, "<Escape>", tk::list({"destroy", top}));
        // Over the main window, where the eye is.
        interp.call("update", "idletasks");
        // The requested size is known only once the idle tasks have run the packer. With the main
        // window at x 100 and 1000 wide, a guide 600 wide goes to 100 + (1000 - 600) / 2 = 300.
        const int width = interp.winfo_number("reqwidth", top);
        const int height = interp.winfo_number("reqheight", top);
        place_on_screen(
            interp, top,
            {width, height, interp.winfo_number("rootx", ".") + (interp.winfo_number("width", ".") - width) / 2,
             interp.winfo_number("rooty", ".") + (interp.winfo_number("height", ".") - height) / 2});
        interp.call("wm", "deiconify", top);
        interp.call("focus", text);
    } catch (...) {
        // A half-built window left behind would be found by the next call and raised as if it were
        // complete.
        if (interp.window_exists(top)) interp.call("destroy", top);
        throw;
    }
}

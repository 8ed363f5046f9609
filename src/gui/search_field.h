#pragma once
// The search field of the main window's top bar: the label "Suche:" and an
// entry. Every change of its text is handed on at once; Escape in the entry
// empties it, and Ctrl+F anywhere in the main window puts the cursor there.

#include <functional>
#include <string>

#include "toolkit.h"

class SearchField {
public:
    static constexpr const char* frame_path = ".top.search";
    static constexpr const char* entry_path = ".top.search.entry";

    // Packs the field from the left into the top bar `.top`; packed after
    // every other part of the bar, it is the first to shrink when the window
    // is narrow. `changed` runs after every change of the text.
    SearchField(tk::Interp& interp, std::function<void()> changed);
    ~SearchField();
    SearchField(const SearchField&) = delete;
    SearchField& operator=(const SearchField&) = delete;

    std::string text() const { return text_.get(); }
    void clear() { text_.set(""); }
    // Keyboard focus to the entry, its text selected so that typing replaces it.
    void focus();

private:
    tk::Interp& interp_;
    tk::TextVar text_;
    std::function<void()> changed_;
    std::string trace_command_;
};

#pragma once
// A PDF read back as a person's PDF reader sees it: the words of each page
// with their boxes, in points from the page's top left corner.

#include <string>
#include <vector>

struct PdfWord {
    std::string text;
    double x, y, width, height;
    double right() const { return x + width; }
    double bottom() const { return y + height; }
};

struct PdfPage {
    double width, height;
    std::vector<PdfWord> words;  // in reading order
};

std::vector<PdfPage> read_pdf_words(const std::string& pdf_bytes);

// All the words of a page joined by single spaces.
std::string page_text(const PdfPage& page);

#pragma once
// Sets one label's text as a person would set it by hand: the recipient's
// lines in one type size, the largest up to a comfortable one at which every
// line fits (in the font's condensed face when its normal one does not fit),
// as a block centred in the label's height; the sender as one small line
// above it with a thin rule beneath. Nothing is wrapped or cut: an address
// that does not fit in the least size is refused.

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "print/label_sheet.h"
#include "print/print_error.h"
#include "record/address_record.h"

struct LabelStyle {
    std::string font_family = "DejaVu Sans";
    double recipient_max_size = 0;  // points; 0: comfortable_size() of the sheet
    double recipient_min_size = 8;
    double sender_max_size = 7;
    double sender_min_size = 5;
    double sender_gap = 3;  // between the sender's rule and the recipient's area
};

// The recipient's largest size on this sheet's labels: about 11 pt on a
// label 36 mm high, in proportion to the height, from 8 to 12 pt.
double comfortable_size(const LabelSheet& sheet);

// A line longer than this (in characters) is refused without measuring it:
// no label holds one, and its width could pass what the text library counts.
inline constexpr std::size_t max_line_characters = 1000;

// An address whose text does not fit on the sheet's labels in the least type
// size. Nothing has been written.
class LabelFitError : public PrintError {
public:
    LabelFitError(const AddressRecord& record, const std::string& sheet_name, double least_size);
    const AddressRecord& record() const { return record_; }

private:
    AddressRecord record_;
};

// A sender line that does not fit on one line of the sheet's labels in the
// least sender size: no label can be printed with it.
class SenderFitError : public PrintError {
public:
    using PrintError::PrintError;
};

// Where a line of text was set, in points on the page.
struct TextBox {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

class LabelTypesetter {
public:
    LabelTypesetter(const LabelSheet& sheet, LabelStyle style = {});
    ~LabelTypesetter();
    LabelTypesetter(const LabelTypesetter&) = delete;
    LabelTypesetter& operator=(const LabelTypesetter&) = delete;

    // Sets the text of `record`'s label: `sender` ("" for none) and the
    // recipient's lines. Replaces the label set before. Throws
    // SenderFitError or LabelFitError; then nothing is set.
    void set(const std::string& sender, const std::vector<std::string>& recipient, const AddressRecord& record);

    // Draws the label set last into the cell whose top left corner is (x, y).
    void draw(cairo_t* cr, double x, double y) const;

    // What set() chose: the recipient's size, the sender's (0 without one),
    // and the boxes of the lines in the cell at (x, y): the sender's first,
    // when there is one.
    double recipient_size() const;
    double sender_size() const;
    std::vector<TextBox> boxes(double x, double y) const;

    // The room for text in the cell at (x, y): inside the label's padding
    // and, on a sheet, page_side_margin from the paper's sides.
    TextBox text_area(double x, double y) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

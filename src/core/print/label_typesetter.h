#pragma once
// Sets one label's text for the labels of a sheet: the sender line in small
// type above the recipient's lines, inside the label's padding. A line too
// wide is set smaller down to a least size, then wraps at word boundaries;
// a block that still does not fit is refused, never cut off.

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "print/label_sheet.h"
#include "print/print_error.h"
#include "record/address_record.h"

struct LabelStyle {
    std::string font_family = "DejaVu Sans";
    double sender_size = 6;  // points
    double sender_min_size = 5;
    double recipient_size = 10;
    double recipient_min_size = 6;
    double sender_gap = 2;  // between the sender line and the recipient
};

// An address whose text does not fit on the sheet's labels even in the
// least type size. Nothing has been written.
class LabelFitError : public PrintError {
public:
    LabelFitError(const AddressRecord& record, const std::string& sheet_name);
    const AddressRecord& record() const { return record_; }

private:
    AddressRecord record_;
};

class LabelTypesetter {
public:
    LabelTypesetter(const LabelSheet& sheet, LabelStyle style = {});
    ~LabelTypesetter();
    LabelTypesetter(const LabelTypesetter&) = delete;
    LabelTypesetter& operator=(const LabelTypesetter&) = delete;

    // Sets the text of `record`'s label: `sender` ("" for none) and the
    // recipient's lines. Replaces the label set before. Throws LabelFitError.
    void set(const std::string& sender, const std::vector<std::string>& recipient, const AddressRecord& record);

    // Draws the label set last with its top left corner at (x, y).
    void draw(cairo_t* cr, double x, double y) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

#pragma once
// The labels on their sheets: as a PDF file, as PDF bytes for the printer,
// and as a picture of the first page for the print dialog. All three come
// from the same drawing code.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "export/label_export.h"
#include "print/label_content.h"
#include "print/label_sheet.h"
#include "print/label_typesetter.h"

// What a printer does to a page, as measured on its test page: it prints
// everything shifted right and down by these millimetres (negative: left and
// up) and scaled by this percentage. A job for that printer is drawn so that
// the labels land where the sheet has them.
struct PrinterCalibration {
    double right_mm = 0;
    double down_mm = 0;
    double scale_percent = 100;
    bool is_identity() const { return right_mm == 0 && down_mm == 0 && scale_percent == 100; }
};

struct LabelPrintOptions {
    const LabelSheet* sheet = nullptr;  // from a SheetCatalog or built_in_sheets()
    int start_position = 1;             // the first label's cell on the first sheet, from 1
    // Cells of the first sheet already used (from 1): no label goes there.
    // The cells before the start position count as used too.
    std::vector<int> used_positions;
    bool print_sender = true;
    SenderLines sender;
    LabelStyle style;
    PrinterCalibration calibration;  // for a printer; a saved PDF has none
};

// The cells of the first sheet that take no label (index 0 for position 1).
// Throws PrintError for a start position or a used position that is not a
// cell of the sheet.
std::vector<bool> used_cells(const LabelPrintOptions& options);

// How many labels and pages `labels` makes with these options. Throws
// PrintError for a start position that is not a cell of the sheet.
PageCount count_pages(const LabelList& labels, const LabelPrintOptions& options);

// The positions (from 1) of the last sheet that are still free once these
// labels are printed.
std::vector<int> free_positions_after(const LabelList& labels, const LabelPrintOptions& options);

// Which addresses fit on the sheet's labels. `unfit` lists those that do not
// (each once), `fitting` the labels of all the others. Throws SenderFitError
// when the sender line fits no label.
struct FitCheck {
    LabelList fitting;
    std::vector<AddressRecord> unfit;
};
FitCheck check_fit(const LabelList& labels, const LabelPrintOptions& options);

// The same, remembering for each address text whether it fits, as long as
// the sheet, the style and the sender line stay the same: the print dialog
// checks again after every change, and most changes move no text.
class FitMemo {
public:
    FitCheck check(const LabelList& labels, const LabelPrintOptions& options);
    // Forgets everything, for a sheet whose measures changed under its name.
    void clear();

private:
    const LabelSheet* sheet_ = nullptr;
    std::string sender_;
    std::unordered_map<std::string, bool> fits_;  // by the recipient's lines
};

// Told after each page is drawn, with its number and the number of pages;
// returning false stops the work, which then throws PrintCancelled.
using PageProgress = std::function<bool(CountSum page, CountSum pages)>;

class PrintCancelled : public PrintError {
public:
    PrintCancelled() : PrintError("Abgebrochen: es wurde nichts geschrieben und nichts gedruckt.") {}
};

// Writes the PDF through a temporary file, so that `path` is either the whole
// new document or unchanged. Throws PrintError when there is nothing to print
// or for a bad start position, LabelFitError for an address whose text does
// not fit, FileError when the file cannot be written.
void write_labels_pdf(const LabelList& labels, const LabelPrintOptions& options, const std::string& path,
                      const PageProgress& progress = {});

// The same document as bytes.
std::string labels_pdf(const LabelList& labels, const LabelPrintOptions& options, const PageProgress& progress = {});

// A printer's test page on plain paper, on the page of `sheet`: the sheet's
// label outlines, a millimetre ruler along the top and the left edge, crosses
// at known distances from the edges and what to measure, in German. It is
// drawn without any calibration.
std::string calibration_page_pdf(const LabelSheet& sheet, const std::string& printer);
// Where the crosses of the test page are, in points from the top left.
std::vector<LabelCell> calibration_crosses(const LabelSheet& sheet);

// The first page, scaled to fit into max_width x max_height pixels (keeping
// its proportions), on white, with each label's outline drawn and the used
// cells crossed out. Pixels are 8-bit red, green, blue, alpha, row by row
// from the top.
struct PreviewImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};
PreviewImage render_preview(const LabelList& labels, const LabelPrintOptions& options, int max_width, int max_height);

// The same picture as PNG bytes.
std::string render_preview_png(const LabelList& labels, const LabelPrintOptions& options, int max_width,
                               int max_height);

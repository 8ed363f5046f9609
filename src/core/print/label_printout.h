#pragma once
// The labels on their sheets: as a PDF file, as PDF bytes for the printer,
// and as a picture of the first page for the print dialog. All three come
// from the same drawing code.

#include <cstdint>
#include <string>
#include <vector>

#include "export/label_export.h"
#include "print/label_content.h"
#include "print/label_sheet.h"
#include "print/label_typesetter.h"

struct LabelPrintOptions {
    const LabelSheet* sheet = nullptr;  // from a SheetCatalog or built_in_sheets()
    int start_position = 1;             // the first label's cell on the first sheet, from 1
    bool print_sender = true;
    SenderLines sender;
    LabelStyle style;
};

// How many labels and pages `labels` makes with these options. Throws
// PrintError for a start position that is not a cell of the sheet.
PageCount count_pages(const LabelList& labels, const LabelPrintOptions& options);

// Writes the PDF through a temporary file, so that `path` is either the whole
// new document or unchanged. Throws PrintError when there is nothing to print
// or for a bad start position, LabelFitError for an address whose text does
// not fit, FileError when the file cannot be written.
void write_labels_pdf(const LabelList& labels, const LabelPrintOptions& options, const std::string& path);

// The same document as bytes.
std::string labels_pdf(const LabelList& labels, const LabelPrintOptions& options);

// The first page, scaled to fit into max_width x max_height pixels (keeping
// its proportions), on white, with each label's outline drawn. Pixels are
// 8-bit red, green, blue, alpha, row by row from the top.
struct PreviewImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};
PreviewImage render_preview(const LabelList& labels, const LabelPrintOptions& options, int max_width, int max_height);

// The same picture as PNG bytes.
std::string render_preview_png(const LabelList& labels, const LabelPrintOptions& options, int max_width,
                               int max_height);

/*
 * Renders the first page of a label print as a picture and checks its size, its pixels and its PNG
 * form. render_preview gives RGBA bytes; ink_in_cell reduces one cell's pixels to a box in points,
 * which is held against the word boxes read from the PDF of the same labels and options. Cairo
 * decodes the PNG and Poppler renders the PDF, so that the picture is compared with what other
 * readers see.
 */
#include <cairo.h>
#include <gtest/gtest.h>
#include <poppler-document.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "pdf_words.h"
#include "print/label_printout.h"

namespace {

AddressRecord address(int id, const std::string& firma, const std::string& name, const std::string& anzahl) {
    AddressRecord record = AddressRecord::object();
    record["record_id"] = id;
    record["aktiv"] = "x";
    record["firma"] = firma;
    record["name"] = name;
    record["strasse"] = "Vorschauweg 12";
    record["plzort"] = "12345 Bildstadt";
    record["anzahl"] = anzahl;
    return record;
}

LabelPrintOptions options_for(const LabelSheet& sheet, int start = 1) {
    LabelPrintOptions options;
    options.sheet = &sheet;
    options.start_position = start;
    options.sender = {{"Quendal GmbH", "Postfach 12", "", "98765 Kleinstadt"}};
    return options;
}

// The tests need this sheet to be A4 with 24 cells, as the sizes and copy counts below are worked
// out for that.
const LabelSheet& a4_sheet() { return built_in_sheets()[0]; }

struct Pixel {
    int r, g, b, a;
};
Pixel pixel(const PreviewImage& image, int x, int y) {
    // Rows follow each other without padding, four bytes a pixel. At a width of 424, pixel (2, 1)
    // starts at byte (424 + 2) * 4 = 1704. x and y must lie inside the image.
    const std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}
bool is_white(Pixel p) { return p.r == 255 && p.g == 255 && p.b == 255; }

struct Box {
    // Starts inside out, with left beyond right, so the box is empty until the first add(), which
    // then sets all four edges.
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
    bool empty() const { return right < left; }
    void add(double x0, double y0, double x1, double y1) {
        left = std::min(left, x0);
        top = std::min(top, y0);
        right = std::max(right, x1);
        bottom = std::max(bottom, y1);
    }
};

// The pixels of text: those strictly inside a cell (its outline left out)
// that are not white, as a box in points.
Box ink_in_cell(const PreviewImage& image, double scale, const LabelSheet& sheet, const LabelCell& cell) {
    Box box;
    // Rounds inward and skips two more pixels on each side, so that the outline and its soft edge
    // do not count as ink. scale is pixels per point.
    const int x0 = static_cast<int>(std::ceil(cell.x * scale)) + 2;
    const int y0 = static_cast<int>(std::ceil(cell.y * scale)) + 2;
    const int x1 = static_cast<int>((cell.x + sheet.label_width) * scale) - 2;
    const int y1 = static_cast<int>((cell.y + sheet.label_height) * scale) - 2;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (!is_white(pixel(image, x, y))) box.add(x / scale, y / scale, (x + 1) / scale, (y + 1) / scale);
        }
    }
    return box;
}

TEST(LabelPreview, FitsThePageIntoTheGivenSizeKeepingItsShape) {
    const LabelList labels = collect_labels({address(0, "", "Name", "1")});
    struct Case {
        std::size_t sheet;
        int max_width, max_height, width, height;
    };
    // The tighter limit sets the scale and the other side is rounded to the nearest pixel. A4 at
    // 100 high gives 100 * 210 / 297 = 70.7, so 71 wide; the roll label at 400 wide gives 400 * 36
    // / 89 = 161.8, so 162 high.
    const Case cases[] = {
        {0, 600, 600, 424, 600},
        {0, 1000, 100, 71, 100},
        {0, 210, 2000, 210, 297},
        {6, 400, 400, 400, 162},  // the 89 x 36 mm roll label
    };
    for (const Case& c : cases) {
        const PreviewImage image =
            render_preview(labels, options_for(built_in_sheets()[c.sheet]), c.max_width, c.max_height);
        EXPECT_EQ(image.width, c.width) << c.max_width << "x" << c.max_height;
        EXPECT_EQ(image.height, c.height) << c.max_width << "x" << c.max_height;
        EXPECT_EQ(image.rgba.size(), static_cast<std::size_t>(c.width) * c.height * 4);
    }
}

TEST(LabelPreview, PngHoldsTheSamePicture) {
    const LabelList labels = collect_labels({address(0, "Firma", "Name", "30")});
    const PreviewImage image = render_preview(labels, options_for(a4_sheet(), 2), 300, 300);
    std::string png = render_preview_png(labels, options_for(a4_sheet(), 2), 300, 300);
    ASSERT_TRUE(png.starts_with("\x89PNG\r\n\x1a\n"));

    // Cairo fetches the PNG in pieces, so the reader keeps how far it has got. The callback must
    // convert to a C function pointer and so captures nothing; its state comes in through closure.
    struct Reader {
        const std::string& data;
        std::size_t offset = 0;
    } reader{png};
    cairo_surface_t* decoded = cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* out, unsigned int length) {
            auto* r = static_cast<Reader*>(closure);
            // Each call must deliver exactly length bytes, so a truncated PNG ends in a read error
            // and not in a read past the string.
            if (r->offset + length > r->data.size()) return CAIRO_STATUS_READ_ERROR;
            std::memcpy(out, r->data.data() + r->offset, length);
            r->offset += length;
            return CAIRO_STATUS_SUCCESS;
        },
        &reader);
    ASSERT_EQ(cairo_surface_status(decoded), CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(cairo_image_surface_get_width(decoded), image.width);
    ASSERT_EQ(cairo_image_surface_get_height(decoded), image.height);
    const unsigned char* data = cairo_image_surface_get_data(decoded);
    const int stride = cairo_image_surface_get_stride(decoded);
    int differing = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // Cairo keeps a pixel as a 32-bit word in the machine's byte order, alpha in the top
            // byte and blue in the lowest, with rows stride bytes apart. Shifting the word works
            // on either byte order.
            const std::uint32_t argb = *reinterpret_cast<const std::uint32_t*>(
                data + static_cast<std::ptrdiff_t>(y) * stride + std::ptrdiff_t{4} * x);
            const Pixel p = pixel(image, x, y);
            differing += p.r != static_cast<int>((argb >> 16) & 0xff) || p.g != static_cast<int>((argb >> 8) & 0xff) ||
                         p.b != static_cast<int>(argb & 0xff) || p.a != static_cast<int>(argb >> 24);
        }
    }
    // Must wait until the loop is done, since data points into the surface's own memory.
    cairo_surface_destroy(decoded);
    EXPECT_EQ(differing, 0);
}

TEST(LabelPreview, ShowsTheFirstPageAsThePdfHasItWithOutlinesOnlyInThePreview) {
    const LabelSheet& sheet = a4_sheet();
    const LabelList labels = collect_labels({address(0, "Bild & Ton GmbH", "Vera Vorschau", "2")});
    const LabelPrintOptions options = options_for(sheet, 3);
    // About one pixel a point.
    const PreviewImage image = render_preview(labels, options, 596, 2000);
    const double scale = image.width / sheet.page_width;
    ASSERT_NEAR(scale, 1.0, 0.01);

    // Every pixel white or gray but for the crosses over the cells before
    // the start position and the text of the labels in cells 3 and 4.
    for (std::size_t c = 0; c < sheet.cells.size(); ++c) {
        const Box ink = ink_in_cell(image, scale, sheet, sheet.cells[c]);
        // c counts from zero: start position 3 puts crosses in cells 0 and 1 and the two copies in
        // 2 and 3; from 4 on the cells are bare.
        EXPECT_EQ(ink.empty(), c > 3) << "cell " << c + 1;
        const LabelCell& cell = sheet.cells[c];
        const Pixel middle = pixel(image, static_cast<int>((cell.x + sheet.label_width / 2) * scale),
                                   static_cast<int>((cell.y + sheet.label_height / 2) * scale));
        // The strokes of a cross meet in the middle of the cell, so that pixel is strongly red.
        // White fails the test on green, black text on red.
        EXPECT_EQ(middle.r > 150 && middle.g < 100, c < 2) << "cell " << c + 1 << " crossed out";
    }

    const std::string pdf = labels_pdf(labels, options);
    const auto pages = read_pdf_words(pdf);
    ASSERT_EQ(pages.size(), 1u);
    for (std::size_t c : {2, 3}) {
        const LabelCell& cell = sheet.cells[c];
        Box words;
        for (const PdfWord& word : pages[0].words) {
            if (word.x >= cell.x && word.right() <= cell.x + sheet.label_width && word.y >= cell.y &&
                word.bottom() <= cell.y + sheet.label_height) {
                words.add(word.x, word.y, word.right(), word.bottom());
            }
        }
        const Box ink = ink_in_cell(image, scale, sheet, cell);
        ASSERT_FALSE(words.empty());
        // The picture's text stands where the PDF's words are.
        EXPECT_NEAR(ink.left, words.left, 2.0) << c;
        EXPECT_NEAR(ink.right, words.right, 2.0) << c;
        // Word boxes have the font's full height, so the ink may be lower than its box but must
        // not stick out, and has to fill more than 80 percent of it.
        EXPECT_GE(ink.top, words.top - 1.0) << c;
        EXPECT_LE(ink.bottom, words.bottom + 1.0) << c;
        EXPECT_GT(ink.bottom - ink.top, (words.bottom - words.top) * 0.8) << c;
    }

    // The outline between cells 1 and 2 is gray in the preview; the PDF has none.
    const int border_x = static_cast<int>(std::lround(sheet.cells[1].x * scale));
    const int middle_y = static_cast<int>((sheet.cells[0].y + sheet.label_height / 2) * scale);
    bool gray = false;
    for (int x = border_x - 1; x <= border_x + 1; ++x) gray = gray || !is_white(pixel(image, x, middle_y));
    EXPECT_TRUE(gray);

    std::vector<char> data(pdf.begin(), pdf.end());
    std::unique_ptr<poppler::document> document(poppler::document::load_from_data(&data));
    ASSERT_TRUE(document);
    std::unique_ptr<poppler::page> page(document->create_page(0));
    poppler::page_renderer renderer;
    renderer.set_image_format(poppler::image::format_argb32);
    // At 72 dpi a pixel is a point, close enough to the preview's scale for border_x to serve here
    // too.
    const poppler::image rendered = renderer.render_page(page.get(), 72.0, 72.0);
    ASSERT_TRUE(rendered.is_valid());
    int not_white = 0;
    for (int x = border_x - 3; x <= border_x + 3; ++x) {
        for (int y = 0; y < rendered.height(); ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(
                rendered.const_data() + static_cast<std::ptrdiff_t>(y) * rendered.bytes_per_row());
            not_white += (row[x] & 0xffffff) != 0xffffff;
        }
    }
    EXPECT_EQ(not_white, 0);
}

TEST(LabelPreview, ShowsOnlyTheFirstPage) {
    const LabelSheet& sheet = a4_sheet();
    AddressRecord too_big = address(1, std::string(600, 'W'), "Name", "1");
    // Started at 1, the 23 copies end in cell 23 and the oversized label takes cell 24, so the
    // preview fails. Started at 2, they fill the sheet to its end and the oversized label moves to
    // the next one.
    const LabelList labels = collect_labels({address(0, "", "Name", "23"), too_big});
    // From the second cell on, the address that does not fit is on the second sheet.
    EXPECT_THROW(render_preview(labels, options_for(sheet), 200, 300), LabelFitError);
    EXPECT_NO_THROW(render_preview(labels, options_for(sheet, 2), 200, 300));
    EXPECT_THROW(labels_pdf(labels, options_for(sheet)), LabelFitError);

    // With nothing to print, the preview is the empty sheet.
    const PreviewImage empty = render_preview(LabelList{}, options_for(sheet), 596, 900);
    // Start position 1 brings no crosses and ink_in_cell leaves out the outlines, so no ink may
    // remain.
    for (const LabelCell& cell : sheet.cells)
        EXPECT_TRUE(ink_in_cell(empty, empty.width / sheet.page_width, sheet, cell).empty());
}

}  // namespace

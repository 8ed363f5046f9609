#include "print/label_printout.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>

#include "system/atomic_file.h"

namespace {

void check_options(const LabelPrintOptions& options) {
    if (!options.sheet) throw PrintError("Es ist kein Etikettenbogen gewählt.");
    const auto cells = options.sheet->cells.size();
    if (options.start_position < 1 || static_cast<std::size_t>(options.start_position) > cells) {
        throw PrintError("Die Startposition muss zwischen 1 und " + std::to_string(cells) + " liegen.");
    }
}

struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

// Walks the labels cell by cell from the start position: calls new_page
// before every page after the first and draw_label for each label. Stops
// after `page_limit` pages.
void draw_labels(cairo_t* cr, const LabelList& labels, const LabelPrintOptions& options, std::int64_t page_limit,
                 const std::function<void()>& new_page) {
    const LabelSheet& sheet = *options.sheet;
    const std::string sender = options.print_sender ? sender_line(options.sender) : std::string();
    LabelTypesetter typesetter(sheet, options.style);
    std::size_t cell = static_cast<std::size_t>(options.start_position - 1);
    std::int64_t page = 0;
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (const LabelRun& run : labels.runs) {
        bool set = false;  // only once it is drawn, so a preview sets no more than it shows
        for (std::int64_t i = 0; i < run.count; ++i) {
            if (cell == sheet.cells.size()) {
                if (++page == page_limit) return;
                new_page();
                cell = 0;
            }
            if (!set) {
                typesetter.set(sender, recipient_lines(run.record), run.record);
                set = true;
            }
            typesetter.draw(cr, sheet.cells[cell].x, sheet.cells[cell].y);
            ++cell;
        }
    }
}

// Collects what cairo writes and hands it on in large pieces. An exception
// from the sink cannot pass through cairo: it is kept and thrown afterwards.
class PdfStream {
public:
    explicit PdfStream(std::function<void(std::string_view)> sink) : sink_(std::move(sink)) {}

    static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length) {
        auto* self = static_cast<PdfStream*>(closure);
        if (self->error_) return CAIRO_STATUS_WRITE_ERROR;
        try {
            self->buffer_.append(reinterpret_cast<const char*>(data), length);
            if (self->buffer_.size() >= flush_size) self->flush();
        } catch (...) {
            self->error_ = std::current_exception();
            return CAIRO_STATUS_WRITE_ERROR;
        }
        return CAIRO_STATUS_SUCCESS;
    }

    void finish() {
        if (error_) std::rethrow_exception(error_);
        flush();
    }

private:
    static constexpr std::size_t flush_size = std::size_t{256} * 1024;
    void flush() {
        sink_(buffer_);
        buffer_.clear();
    }

    std::function<void(std::string_view)> sink_;
    std::string buffer_;
    std::exception_ptr error_;
};

void write_pdf(const LabelList& labels, const LabelPrintOptions& options,
               const std::function<void(std::string_view)>& sink) {
    check_options(options);
    if (labels.total <= 0) throw PrintError("Es gibt keine Etiketten zu drucken.");
    const LabelSheet& sheet = *options.sheet;
    PdfStream stream(sink);
    Surface surface(
        cairo_pdf_surface_create_for_stream(&PdfStream::write, &stream, sheet.page_width, sheet.page_height));
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, "Etiketten");
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "Quendal Adress-Etiketten-Verwaltung");
    Context cr(cairo_create(surface.get()));
    draw_labels(cr.get(), labels, options, -1, [&] { cairo_show_page(cr.get()); });
    cr.reset();
    cairo_surface_finish(surface.get());
    stream.finish();
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        throw PrintError(std::string("Das PDF konnte nicht erzeugt werden: ") +
                         cairo_status_to_string(cairo_surface_status(surface.get())));
    }
}

Surface preview_surface(const LabelList& labels, const LabelPrintOptions& options, int max_width, int max_height) {
    check_options(options);
    const LabelSheet& sheet = *options.sheet;
    const double scale =
        std::min(std::max(1, max_width) / sheet.page_width, std::max(1, max_height) / sheet.page_height);
    const int width = std::max(1, static_cast<int>(std::lround(sheet.page_width * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(sheet.page_height * scale)));
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    Context cr(cairo_create(surface.get()));
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
    cairo_paint(cr.get());
    cairo_scale(cr.get(), scale, scale);

    // The outlines help to see the sheet; they are never printed.
    cairo_set_source_rgb(cr.get(), 0.7, 0.7, 0.7);
    cairo_set_line_width(cr.get(), 1 / scale);
    for (const LabelCell& cell : sheet.cells) {
        cairo_rectangle(cr.get(), cell.x, cell.y, sheet.label_width, sheet.label_height);
    }
    cairo_stroke(cr.get());

    draw_labels(cr.get(), labels, options, 1, [] {});
    cr.reset();
    cairo_surface_flush(surface.get());
    return surface;
}

cairo_status_t append_to_string(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

PageCount count_pages(const LabelList& labels, const LabelPrintOptions& options) {
    check_options(options);
    return count_pages(labels.total, options.sheet->cells.size(), options.start_position);
}

void write_labels_pdf(const LabelList& labels, const LabelPrintOptions& options, const std::string& path) {
    check_options(options);
    AtomicFileWriter file(path);
    write_pdf(labels, options, [&](std::string_view data) { file.write(data); });
    file.commit();
}

std::string labels_pdf(const LabelList& labels, const LabelPrintOptions& options) {
    std::string pdf;
    write_pdf(labels, options, [&](std::string_view data) { pdf.append(data); });
    return pdf;
}

PreviewImage render_preview(const LabelList& labels, const LabelPrintOptions& options, int max_width, int max_height) {
    Surface surface = preview_surface(labels, options, max_width, max_height);
    PreviewImage image;
    image.width = cairo_image_surface_get_width(surface.get());
    image.height = cairo_image_surface_get_height(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    // Cairo keeps native-endian 32-bit ARGB; the page is opaque, so there is
    // no premultiplied alpha to undo.
    std::uint8_t* out = image.rgba.data();
    for (int y = 0; y < image.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t pixel = row[x];
            *out++ = static_cast<std::uint8_t>(pixel >> 16);
            *out++ = static_cast<std::uint8_t>(pixel >> 8);
            *out++ = static_cast<std::uint8_t>(pixel);
            *out++ = static_cast<std::uint8_t>(pixel >> 24);
        }
    }
    return image;
}

std::string render_preview_png(const LabelList& labels, const LabelPrintOptions& options, int max_width,
                               int max_height) {
    Surface surface = preview_surface(labels, options, max_width, max_height);
    std::string png;
    if (cairo_surface_write_to_png_stream(surface.get(), &append_to_string, &png) != CAIRO_STATUS_SUCCESS) {
        throw PrintError("Die Vorschau konnte nicht erzeugt werden.");
    }
    return png;
}

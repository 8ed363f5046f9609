/*
 * Draws label lists with cairo, as a PDF for the printer or as an image of the first sheet for the
 * screen, and makes the test page a printer is measured with. Both label outputs check the
 * options, merge the start position and the used positions into one list of taken cells, and run
 * the same draw_labels loop, so the preview places labels where the PDF does. PDF data goes
 * through PdfStream to a sink, which is a file or a string. The same list of taken cells gives the
 * page count and the positions left over, and FitMemo sorts out labels whose text does not fit.
 */
#include "print/label_printout.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <numbers>

#include "system/atomic_file.h"
#include "system/utf8.h"

namespace {

// Throws PrintError unless the options can be drawn. The code after it relies on this: it
// dereferences the sheet, indexes cells with position - 1 and divides by the scale without testing
// again. A sheet without cells fails too, since no start position lies between 1 and 0.
void check_options(const LabelPrintOptions& options) {
    if (!options.sheet) throw PrintError("Es ist kein Etikettenbogen gewählt.");
    const auto cells = options.sheet->cells.size();
    if (options.start_position < 1 || static_cast<std::size_t>(options.start_position) > cells) {
        throw PrintError("Die Startposition muss zwischen 1 und " + std::to_string(cells) + " liegen.");
    }
    for (const int position : options.used_positions) {
        if (position < 1 || static_cast<std::size_t>(position) > cells) {
            throw PrintError("Die Position " + std::to_string(position) + " gibt es auf diesem Bogen nicht.");
        }
    }
    const PrinterCalibration& c = options.calibration;
    // The scale becomes a divisor in undo_printer_change, so zero must not get through; NaN passes
    // the <= 0 comparison and needs the isfinite test.
    if (!std::isfinite(c.right_mm) || !std::isfinite(c.down_mm) || !std::isfinite(c.scale_percent) ||
        c.scale_percent <= 0) {
        throw PrintError("Die Einstellung des Druckers ist ungültig.");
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

std::size_t free_count(const std::vector<bool>& used) {
    return static_cast<std::size_t>(std::count(used.begin(), used.end(), false));
}

// Walks the labels cell by cell through the free cells of the first sheet
// and then through every cell of the sheets after it: calls new_page before
// every page after the first and draw_label for each label. The first sheet
// is left out when it has no free cell. With first_sheet_only, stops at the
// end of the first sheet (whether it has a free cell or not).
// NOLINTNEXTLINE(readability-function-cognitive-complexity): the cells filled in turn, the used ones left out
void draw_labels(cairo_t* cr, const LabelList& labels, const LabelPrintOptions& options, bool first_sheet_only,
                 const std::function<void()>& new_page, const PageProgress& progress) {
    const LabelSheet& sheet = *options.sheet;
    const std::vector<bool> used = used_cells(options);
    // Only the total for the progress calls; the loop below finds its own page breaks. Both leave
    // out a first sheet without a free cell, so the last call reports page == pages.
    const CountSum pages = count_pages(labels, options).pages;
    const std::string sender = options.print_sender ? sender_line(options.sender) : std::string();
    LabelTypesetter typesetter(sheet, options.style);
    std::size_t cell = 0;
    bool first_sheet = true;
    bool page_has_labels = false;
    CountSum page = 1;
    const auto page_done = [&] {
        if (progress && !progress(page, pages)) throw PrintCancelled();
    };
    // Moves `cell` to the next cell that takes a label; false when the
    // drawing stops there.
    const auto to_free_cell = [&] {
        // A loop, because the step to a next cell may meet several used cells in a row, or the end
        // of the sheet. The end is tested first, so that used[cell] is not read past its last
        // element.
        while (true) {
            if (cell == sheet.cells.size()) {
                if (first_sheet_only) return false;
                // False here only when all cells of the first sheet are used. Then no page is
                // ended and the number stays 1: the labels start on the page already open, which
                // becomes the first full sheet.
                if (page_has_labels) {
                    page_done();
                    ++page;
                    new_page();
                }
                first_sheet = false;
                page_has_labels = false;
                cell = 0;
            }
            if (first_sheet && used[cell]) {
                ++cell;
                continue;
            }
            return true;
        }
    };
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (const LabelRun& run : labels.runs) {
        bool set = false;  // only once it is drawn, so a preview sets no more than it shows
        for (std::int64_t i = 0; i < run.count; ++i) {
            if (!to_free_cell()) return;
            if (!set) {
                // Setting the text is done once for a run and serves all its copies; only the
                // position changes from one draw to the next.
                typesetter.set(sender, recipient_lines(run.record), run.record);
                set = true;
            }
            typesetter.draw(cr, sheet.cells[cell].x, sheet.cells[cell].y);
            page_has_labels = true;
            ++cell;
        }
    }
    // The last page gets its progress call here, as no label follows that would move on to a new
    // page. It needs no new_page either: cairo puts out the page still open when the surface is
    // finished.
    if (page_has_labels) page_done();
}

// Collects what cairo writes and hands it on in large pieces. An exception
// from the sink cannot pass through cairo: it is kept and thrown afterwards.
class PdfStream {
public:
    explicit PdfStream(std::function<void(std::string_view)> sink) : sink_(std::move(sink)) {}

    static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length) {
        auto* self = static_cast<PdfStream*>(closure);
        // After a failure nothing more reaches the sink, so the first exception is the one that is
        // kept.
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

    // To be called after cairo_surface_finish, since cairo still writes the end of the document
    // there. Hands on the rest, which is usually less than flush_size and would otherwise stay in
    // the buffer.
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

// The page as the printer is known to change it, undone: it prints a point p
// at origin + s * (p - origin) + shift, so the point q is drawn at
// origin + (q - origin - shift) / s.
void undo_printer_change(cairo_t* cr, const PrinterCalibration& calibration, const LabelSheet& sheet) {
    if (calibration.is_identity()) return;
    // The top left cross of the test page: the shift is measured there, so the scale must leave
    // this point where it is.
    const LabelCell origin = calibration_crosses(sheet).front();
    const double s = calibration.scale_percent / 100;
    // Cairo applies the transformation added last to a point first: the point is moved by minus
    // origin and shift, then scaled, then moved back by the origin.
    cairo_translate(cr, origin.x, origin.y);
    cairo_scale(cr, 1 / s, 1 / s);
    cairo_translate(cr, -origin.x - mm(calibration.right_mm), -origin.y - mm(calibration.down_mm));
}

// A PDF document of the sheet's page size drawn by `draw`, handed to `sink`.
void write_pdf_document(const LabelSheet& sheet, const std::function<void(cairo_t*, cairo_surface_t*)>& draw,
                        const std::function<void(std::string_view)>& sink) {
    // Declared before the surface so that it outlives it: if draw throws, destroying the surface
    // finishes the document and still writes into the stream.
    PdfStream stream(sink);
    Surface surface(
        cairo_pdf_surface_create_for_stream(&PdfStream::write, &stream, sheet.page_width, sheet.page_height));
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, "Etiketten");
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "Quendal Adress-Etiketten-Verwaltung");
    Context cr(cairo_create(surface.get()));
    draw(cr.get(), surface.get());
    // The context holds a reference to the surface and is given up before the surface is finished,
    // after which nothing can be drawn on it.
    cr.reset();
    cairo_surface_finish(surface.get());
    // Before the status test, so that an exception from the sink, such as a failed file write,
    // reaches the caller itself and not as cairo's general write error.
    stream.finish();
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        throw PrintError(std::string("Das PDF konnte nicht erzeugt werden: ") +
                         cairo_status_to_string(cairo_surface_status(surface.get())));
    }
}

void write_pdf(const LabelList& labels, const LabelPrintOptions& options,
               const std::function<void(std::string_view)>& sink, const PageProgress& progress) {
    // Must come before *options.sheet is used below, as the sheet may be null.
    check_options(options);
    if (labels.total <= 0) throw PrintError("Es gibt keine Etiketten zu drucken.");
    write_pdf_document(
        *options.sheet,
        [&](cairo_t* cr, cairo_surface_t*) {
            // Set once for the whole document: cairo_show_page keeps the transformation, so it
            // holds for the later pages too.
            undo_printer_change(cr, options.calibration, *options.sheet);
            draw_labels(
                cr, labels, options, false, [&] { cairo_show_page(cr); }, progress);
        },
        sink);
}

// A label's edge, with its rounded corners.
void outline(cairo_t* cr, const LabelSheet& sheet, const LabelCell& cell) {
    // A radius over half the shorter side would make the arcs overlap: a label of 100 by 40 with a
    // radius of 30 gets 20, which makes its short sides half circles.
    const double r = std::min(sheet.corner_radius, std::min(sheet.label_width, sheet.label_height) / 2);
    if (r <= 0) {
        cairo_rectangle(cr, cell.x, cell.y, sheet.label_width, sheet.label_height);
        return;
    }
    const double right = cell.x + sheet.label_width;
    const double bottom = cell.y + sheet.label_height;
    // Without a new sub-path cairo_arc would draw a line from the current point, the end of the
    // label outlined before, to this one.
    cairo_new_sub_path(cr);
    // With y pointing down, growing angles run clockwise. The arcs go from the top right corner
    // round to the top left one, and cairo joins each to the end of the one before with a straight
    // line, which gives the edges.
    cairo_arc(cr, right - r, cell.y + r, r, -std::numbers::pi / 2, 0);
    cairo_arc(cr, right - r, bottom - r, r, 0, std::numbers::pi / 2);
    cairo_arc(cr, cell.x + r, bottom - r, r, std::numbers::pi / 2, std::numbers::pi);
    cairo_arc(cr, cell.x + r, cell.y + r, r, std::numbers::pi, 3 * std::numbers::pi / 2);
    cairo_close_path(cr);
}

// Adds the two diagonals to the path without stroking them, so the caller can draw the crosses of
// all used cells in one stroke. The ends stay 12 % of the shorter side away from the edges.
void cross_out(cairo_t* cr, const LabelSheet& sheet, const LabelCell& cell) {
    const double inset = std::min(sheet.label_width, sheet.label_height) * 0.12;
    cairo_move_to(cr, cell.x + inset, cell.y + inset);
    cairo_line_to(cr, cell.x + sheet.label_width - inset, cell.y + sheet.label_height - inset);
    cairo_move_to(cr, cell.x + sheet.label_width - inset, cell.y + inset);
    cairo_line_to(cr, cell.x + inset, cell.y + sheet.label_height - inset);
}

// Draws the first sheet on white, as large as fits into the given pixels with its proportions
// kept. The printer's calibration is not applied, so the picture shows the labels where they
// should end up on paper.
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
    // Line widths are scaled along with the page; dividing by the scale makes this one pixel at
    // each preview size.
    cairo_set_line_width(cr.get(), 1 / scale);
    for (const LabelCell& cell : sheet.cells) outline(cr.get(), sheet, cell);
    cairo_stroke(cr.get());
    const std::vector<bool> used = used_cells(options);
    cairo_set_source_rgb(cr.get(), 0.75, 0.2, 0.2);
    cairo_set_line_width(cr.get(), 1.5 / scale);
    for (std::size_t i = 0; i < sheet.cells.size(); ++i) {
        if (used[i]) cross_out(cr.get(), sheet, sheet.cells[i]);
    }
    cairo_stroke(cr.get());

    // No page change is ever asked for, because drawing stops at the end of the first sheet. If
    // that sheet has no free cell, the preview shows only outlines and crosses.
    draw_labels(cr.get(), labels, options, true, [] {}, {});
    cr.reset();
    // Finishes pending drawing, so that the callers can read the pixels from memory.
    cairo_surface_flush(surface.get());
    return surface;
}

cairo_status_t append_to_string(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

// One entry for each cell, true when no label may go there on the first sheet. Start position 4
// with used position 6 marks the indexes 0, 1, 2 and 5. A position that is named twice, or lies
// before the start, changes nothing.
std::vector<bool> used_cells(const LabelPrintOptions& options) {
    check_options(options);
    std::vector<bool> used(options.sheet->cells.size(), false);
    for (int i = 0; i + 1 < options.start_position; ++i) used[static_cast<std::size_t>(i)] = true;
    for (const int position : options.used_positions) used[static_cast<std::size_t>(position - 1)] = true;
    return used;
}

PageCount count_pages(const LabelList& labels, const LabelPrintOptions& options) {
    // The arguments are evaluated in no fixed order, so the sheet may be looked at before
    // used_cells has rejected a missing one; the null test covers that case. The call still ends
    // in a PrintError then.
    return count_pages(labels.total, options.sheet ? options.sheet->cells.size() : 0, free_count(used_cells(options)));
}

// The positions, counted from 1, that are still free on the last sheet printed, for going on with
// that sheet later.
std::vector<int> free_positions_after(const LabelList& labels, const LabelPrintOptions& options) {
    const std::vector<bool> used = used_cells(options);
    const auto cells = static_cast<CountSum>(used.size());
    const auto first = static_cast<CountSum>(free_count(used));
    std::vector<int> free;
    if (first > 0 && labels.total <= first) {
        // All on the first sheet: its free cells after the labels stay free.
        CountSum taken = 0;
        for (std::size_t i = 0; i < used.size(); ++i) {
            if (used[i]) continue;
            // Counts the free cells passed so far: the first labels.total of them take a label,
            // the rest are reported.
            if (taken++ >= labels.total) free.push_back(static_cast<int>(i + 1));
        }
        return free;
    }
    const CountSum rest = first > 0 ? labels.total - first : labels.total;
    // A remainder of 0 means a full last sheet, not an empty one. With 24 cells, 5 free on the
    // first sheet and 30 labels, the rest is 25 and 25 % 24 = 1 cell is taken, which leaves 2 to
    // 24. Division by zero cannot occur, as check_options rejects a sheet without cells.
    const CountSum on_last = rest % cells == 0 ? cells : rest % cells;
    for (CountSum i = on_last; i < cells; ++i) free.push_back(static_cast<int>(i + 1));
    return free;
}

// Uses a memo for this one call, so equal texts within the list are still measured only once.
FitCheck check_fit(const LabelList& labels, const LabelPrintOptions& options) {
    return FitMemo().check(labels, options);
}

void FitMemo::clear() {
    sheet_ = nullptr;
    sender_.clear();
    fits_.clear();
}

// Tries the text of each run in a typesetter and splits the list into runs that fit and records
// that do not, both in the order of the list. Results stay in fits_ for later calls with the same
// sheet and sender.
FitCheck FitMemo::check(const LabelList& labels, const LabelPrintOptions& options) {
    check_options(options);
    const std::string sender = options.print_sender ? sender_line(options.sender) : std::string();
    // The sheet is compared by its pointer, not by its contents: a sheet altered in place looks
    // unchanged here and needs a clear() first.
    if (options.sheet != sheet_ || sender != sender_) {
        fits_.clear();
        sheet_ = options.sheet;
        sender_ = sender;
    }
    std::unique_ptr<LabelTypesetter> typesetter;  // made when a text is new
    FitCheck check;
    for (const LabelRun& run : labels.runs) {
        const std::vector<std::string> lines = recipient_lines(run.record);
        std::string key;
        // The line break after each line keeps the key unambiguous: "ab", "c" and "a", "bc"
        // differ. It cannot occur within a line, since recipient_lines turns control characters
        // into spaces.
        for (const std::string& line : lines) key.append(line).push_back('\n');
        auto known = fits_.find(key);
        if (known == fits_.end()) {
            if (!typesetter) typesetter = std::make_unique<LabelTypesetter>(*options.sheet, options.style);
            bool fits = true;
            try {
                typesetter->set(sender, lines, run.record);
            } catch (const LabelFitError&) {
                fits = false;
            }
            known = fits_.emplace(std::move(key), fits).first;
        }
        if (!known->second) {
            // One entry for a run, however many copies it asks for.
            check.unfit.push_back(run.record);
            continue;
        }
        check.fitting.runs.push_back(run);
        check.fitting.total += run.count;
    }
    return check;
}

void write_labels_pdf(const LabelList& labels, const LabelPrintOptions& options, const std::string& path,
                      const PageProgress& progress) {
    // Checked before the file writer is created, so that wrong options fail without touching the
    // path.
    check_options(options);
    AtomicFileWriter file(path);
    write_pdf(
        labels, options, [&](std::string_view data) { file.write(data); }, progress);
    // Reached only when the document is complete: a cancelled print or an error leaves by
    // exception before the commit.
    file.commit();
}

std::string labels_pdf(const LabelList& labels, const LabelPrintOptions& options, const PageProgress& progress) {
    std::string pdf;
    write_pdf(
        labels, options, [&](std::string_view data) { pdf.append(data); }, progress);
    return pdf;
}

// The order matters to the callers: top left, top right, bottom left. The first is the fixed point
// of the printer correction, and the distance of the first two is what the test page asks to
// measure. The crosses lie 10 mm from the edges, or a quarter of the shorter side on small pages:
// 5 mm on a page 20 mm wide.
std::vector<LabelCell> calibration_crosses(const LabelSheet& sheet) {
    const double d = std::min(mm(10), std::min(sheet.page_width, sheet.page_height) / 4);
    return {{d, d}, {sheet.page_width - d, d}, {d, sheet.page_height - d}};
}

namespace {

void draw_ruler_numbers(cairo_t* cr, PangoLayout* layout, double x, double y, int number) {
    const std::string text = std::to_string(number);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
}

// Millimetre scales along the top and the left edge, starting at the page's corner: a tick for
// each millimetre, longer ones every 5 and 10, and a number at every 10.
void draw_rulers(cairo_t* cr, const LabelSheet& sheet) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans 5");
    pango_layout_set_font_description(layout, font);
    cairo_set_line_width(cr, 0.3);
    for (int i = 1; mm(i) < sheet.page_width; ++i) {
        const double length = i % 10 == 0 ? mm(4) : i % 5 == 0 ? mm(2.5) : mm(1.5);
        cairo_move_to(cr, mm(i), 0);
        cairo_line_to(cr, mm(i), length);
        if (i % 10 == 0) draw_ruler_numbers(cr, layout, mm(i) + 1, mm(4) - 5, i);
    }
    for (int i = 1; mm(i) < sheet.page_height; ++i) {
        const double length = i % 10 == 0 ? mm(4) : i % 5 == 0 ? mm(2.5) : mm(1.5);
        cairo_move_to(cr, 0, mm(i));
        cairo_line_to(cr, length, mm(i));
        if (i % 10 == 0) draw_ruler_numbers(cr, layout, mm(4) - 3, mm(i) + 1, i);
    }
    cairo_stroke(cr);
    pango_font_description_free(font);
    g_object_unref(layout);
}

// The distances in the text are taken from calibration_crosses, as the drawn crosses are, so the
// two agree for any page size. On a page 210 mm wide the text asks for 10 mm from the edge and 190
// mm between the upper crosses.
void draw_instructions(cairo_t* cr, const LabelSheet& sheet, const std::string& printer) {
    const std::vector<LabelCell> crosses = calibration_crosses(sheet);
    const std::string across = millimetre_text(crosses[1].x - crosses[0].x);
    const std::string at = millimetre_text(crosses[0].x);
    const std::string text =
        "Testseite für den Drucker \"" + shortened_utf8(printer, 200) + "\", Bogen \"" +
        shortened_utf8(sheet.name, 200) +
        "\"\nAuf Normalpapier drucken, nicht auf den Etikettenbogen.\n\n"
        "1. Mit einem Lineal messen, wie weit die Mitte des Kreuzes oben links vom linken und vom oberen "
        "Blattrand entfernt ist. Richtig sind " +
        at + " mm und " + at +
        " mm.\n2. Den Unterschied unter \"Drucker einrichten\" eintragen: um wie viele Millimeter das Kreuz "
        "weiter rechts und weiter unten liegt (weiter links oder oben: mit Minus).\n"
        "3. Den Abstand der Mitten der beiden oberen Kreuze messen. Richtig sind " +
        across +
        " mm. Weicht er ab, als Maßstab eintragen: gemessen geteilt durch richtig, mal 100 (z. B. 99,5 %).\n\n"
        "Die grauen Rahmen zeigen, wo die Etiketten des Bogens liegen.";
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans 9");
    // Replaces the size given in the font string: a page 595 points wide gets 9 (595 / 60 is over
    // the limit), one of 283 points about 4.7.
    const double size = std::clamp(sheet.page_width / 60, 3.0, 9.0);
    pango_font_description_set_size(font, static_cast<int>(size * PANGO_SCALE));
    pango_layout_set_font_description(layout, font);
    const double width = sheet.page_width - 2 * mm(25);
    // From 100 mm of page width on, the text keeps 25 mm free on both sides; a narrower page gives
    // it the middle half. At 60 mm the text is 30 mm wide and starts at 15 mm.
    pango_layout_set_width(layout, static_cast<int>(std::max(width, sheet.page_width / 2) * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    cairo_move_to(cr, std::min(mm(25), sheet.page_width / 4), std::min(mm(30), sheet.page_height / 4));
    pango_cairo_show_layout(cr, layout);
    // The layout holds its own copy of the font description, so both have to be released here.
    pango_font_description_free(font);
    g_object_unref(layout);
}

}  // namespace

// Drawn without undo_printer_change, whatever is set for the printer: the page has to show the
// printer's full error, because the values read from it are entered as the whole correction.
std::string calibration_page_pdf(const LabelSheet& sheet, const std::string& printer) {
    std::string pdf;
    write_pdf_document(
        sheet,
        [&](cairo_t* cr, cairo_surface_t*) {
            cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
            cairo_set_line_width(cr, 0.5);
            for (const LabelCell& cell : sheet.cells) outline(cr, sheet, cell);
            cairo_stroke(cr);
            cairo_set_source_rgb(cr, 0, 0, 0);
            draw_rulers(cr, sheet);
            cairo_set_line_width(cr, 0.4);
            const double arm = mm(4);
            for (const LabelCell& cross : calibration_crosses(sheet)) {
                cairo_move_to(cr, cross.x - arm, cross.y);
                cairo_line_to(cr, cross.x + arm, cross.y);
                cairo_move_to(cr, cross.x, cross.y - arm);
                cairo_line_to(cr, cross.x, cross.y + arm);
            }
            cairo_stroke(cr);
            draw_instructions(cr, sheet, printer);
        },
        [&](std::string_view data) { pdf.append(data); });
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
        // Rows are found by the stride, since cairo may pad them beyond width * 4 bytes; the
        // output has no such gaps.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < image.width; ++x) {
            // Shifting the whole 32-bit value works for either byte order: 0xFF336699 gives the
            // bytes 33, 66, 99, FF as red, green, blue and alpha.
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

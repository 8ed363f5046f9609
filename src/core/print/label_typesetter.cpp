#include "print/label_typesetter.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "print/label_content.h"

namespace {

std::string fit_error_message(const AddressRecord& record, const std::string& sheet_name) {
    return "Die Adresse \"" + address_in_message(record) + "\" passt nicht auf ein Etikett \"" + sheet_name +
           "\", auch nicht in kleinster Schrift.";
}

// Sizes are tried in steps of a tenth of a point.
constexpr double size_step = 0.1;

}  // namespace

LabelFitError::LabelFitError(const AddressRecord& record, const std::string& sheet_name)
    : PrintError(fit_error_message(record, sheet_name)), record_(record) {}

// One line of the label: its own layout, kept and reused for the next label.
struct LabelLine {
    PangoLayout* layout = nullptr;
    double y = 0;
    double width = 0;
    double height = 0;
    double size = 0;
    ~LabelLine() {
        if (layout) g_object_unref(layout);
    }
};

struct LabelTypesetter::Impl {
    const LabelSheet& sheet;
    LabelStyle style;
    double padding;
    double text_width;
    double text_height;
    PangoContext* context = nullptr;
    PangoFontDescription* font = nullptr;
    // The sender line is the same on every label: it is set once.
    LabelLine sender;
    std::string sender_text;
    std::vector<std::unique_ptr<LabelLine>> lines;
    std::size_t used = 0;
    bool has_sender = false;

    Impl(const LabelSheet& sheet_, LabelStyle style_)
        : sheet(sheet_),
          style(std::move(style_)),
          padding(label_padding(sheet_)),
          text_width(sheet_.label_width - 2 * padding),
          text_height(sheet_.label_height - 2 * padding) {
        // One point is one unit, and metrics are not hinted, so that a line
        // measures the same in the PDF and in the preview at any scale.
        context = pango_font_map_create_context(pango_cairo_font_map_get_default());
        pango_cairo_context_set_resolution(context, 72);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        pango_context_set_round_glyph_positions(context, FALSE);
        font = pango_font_description_new();
        pango_font_description_set_family(font, style.font_family.c_str());
        sender.layout = pango_layout_new(context);
    }

    ~Impl() {
        lines.clear();
        g_object_unref(sender.layout);
        sender.layout = nullptr;
        pango_font_description_free(font);
        g_object_unref(context);
    }

    LabelLine& next_line() {
        if (used == lines.size()) {
            auto line = std::make_unique<LabelLine>();
            line->layout = pango_layout_new(context);
            lines.push_back(std::move(line));
        }
        return *lines[used++];
    }

    void measure(LabelLine& line) const {
        PangoRectangle logical;
        pango_layout_get_extents(line.layout, nullptr, &logical);
        int right = logical.x + logical.width;
        // Glyphs may reach a little past their advance; near the edge, the
        // ink must stay inside too.
        if (right > (text_width - 1) * PANGO_SCALE) {
            PangoRectangle ink;
            pango_layout_get_extents(line.layout, &ink, nullptr);
            right = std::max(right, ink.x + ink.width);
        }
        line.width = static_cast<double>(right) / PANGO_SCALE;
        line.height = static_cast<double>(logical.y + logical.height) / PANGO_SCALE;
    }

    void set_size(LabelLine& line, double size) {
        line.size = size;
        pango_font_description_set_size(font, static_cast<int>(std::lround(size * PANGO_SCALE)));
        pango_layout_set_font_description(line.layout, font);
        measure(line);
    }

    // Sets `text` at `size`, smaller when too wide, and wraps it at the least
    // size when even that is too wide.
    void set_line(LabelLine& line, const std::string& text, double size, double min_size) {
        pango_layout_set_width(line.layout, -1);
        pango_layout_set_text(line.layout, text.data(), static_cast<int>(text.size()));
        set_size(line, size);
        if (line.width <= text_width) return;

        // Width grows nearly in proportion to size: start from that guess.
        double smaller = std::floor(size * text_width / line.width / size_step) * size_step;
        smaller = std::max(min_size, std::min(smaller, size - size_step));
        set_size(line, smaller);
        while (line.width > text_width && line.size - size_step >= min_size - 1e-9) {
            set_size(line, line.size - size_step);
        }
        if (line.width <= text_width) return;

        set_size(line, min_size);
        pango_layout_set_wrap(line.layout, PANGO_WRAP_WORD);
        pango_layout_set_width(line.layout, static_cast<int>(text_width * PANGO_SCALE));
        measure(line);
    }
};

LabelTypesetter::LabelTypesetter(const LabelSheet& sheet, LabelStyle style)
    : impl_(std::make_unique<Impl>(sheet, std::move(style))) {}

LabelTypesetter::~LabelTypesetter() = default;

void LabelTypesetter::set(const std::string& sender, const std::vector<std::string>& recipient,
                          const AddressRecord& record) {
    Impl& m = *impl_;
    m.used = 0;
    m.has_sender = !sender.empty();
    double y = 0;
    if (m.has_sender) {
        if (sender != m.sender_text) {
            m.set_line(m.sender, sender, m.style.sender_size, m.style.sender_min_size);
            m.sender_text = sender;
        }
        y += m.sender.height + m.style.sender_gap;
    }
    bool fits = m.text_width > 0 && (!m.has_sender || m.sender.width <= m.text_width);
    for (const std::string& text : recipient) {
        LabelLine& line = m.next_line();
        m.set_line(line, text, m.style.recipient_size, m.style.recipient_min_size);
        line.y = y;
        y += line.height;
        fits = fits && line.width <= m.text_width;
    }
    if (!fits || y > m.text_height) {
        m.used = 0;
        m.has_sender = false;
        throw LabelFitError(record, m.sheet.name);
    }
}

void LabelTypesetter::draw(cairo_t* cr, double x, double y) const {
    const Impl& m = *impl_;
    x += m.padding;
    y += m.padding;
    if (m.has_sender) {
        cairo_move_to(cr, x, y);
        pango_cairo_show_layout(cr, m.sender.layout);
    }
    for (std::size_t i = 0; i < m.used; ++i) {
        const LabelLine& line = *m.lines[i];
        cairo_move_to(cr, x, y + line.y);
        pango_cairo_show_layout(cr, line.layout);
    }
}

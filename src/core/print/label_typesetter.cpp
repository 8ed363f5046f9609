#include "print/label_typesetter.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "export/label_export.h"
#include "system/utf8.h"

namespace {

std::string size_text(double size) {
    std::ostringstream out;
    out << size;
    return out.str();
}

std::string fit_error_message(const AddressRecord& record, const std::string& sheet_name, double least_size) {
    return "Die Adresse \"" + address_in_message(record) + "\" passt nicht auf ein Etikett \"" +
           shortened_utf8(sheet_name, message_field_length) + "\", auch nicht in " + size_text(least_size) + " pt.";
}

// Sizes are tried in steps of a tenth of a point.
constexpr double size_step = 0.1;
// Widths are measured at this size and scaled: unhinted type grows in
// proportion to its size.
constexpr double measuring_size = 10;
// The thin rule under the sender line, and its distance from the line.
constexpr double rule_width = 0.4;
constexpr double rule_gap = 1;

double floor_to_step(double size) { return std::floor(size / size_step + 1e-6) * size_step; }

std::size_t characters(const std::string& text) {
    std::size_t count = 0;
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

}  // namespace

double comfortable_size(const LabelSheet& sheet) {
    return std::clamp(floor_to_step(11.0 * sheet.label_height / mm(36)), 8.0, 12.0);
}

LabelFitError::LabelFitError(const AddressRecord& record, const std::string& sheet_name, double least_size)
    : PrintError(fit_error_message(record, sheet_name, least_size)), record_(record) {}

// One line of the label: its own layout, kept and reused for the next label.
struct LabelLine {
    PangoLayout* layout = nullptr;
    double y = 0;  // from the cell's top
    double width = 0;
    double height = 0;
    ~LabelLine() {
        if (layout) g_object_unref(layout);
    }
};

struct LabelTypesetter::Impl {
    const LabelSheet& sheet;
    LabelStyle style;
    double padding;
    double text_width;  // the narrowest room any cell has
    double max_size;
    PangoContext* context = nullptr;
    PangoFontDescription* font = nullptr;
    // The same family condensed, for what does not fit in its normal width.
    PangoFontDescription* narrow_font = nullptr;
    // The sender line is the same on every label: it is set once.
    LabelLine sender;
    std::string sender_text;
    double sender_size_ = 0;
    bool sender_fits = false;
    std::vector<std::unique_ptr<LabelLine>> lines;
    std::size_t used = 0;
    bool has_sender = false;
    double size = 0;

    Impl(const LabelSheet& sheet_, LabelStyle style_)
        : sheet(sheet_), style(std::move(style_)), padding(label_padding(sheet_)) {
        max_size = style.recipient_max_size > 0 ? style.recipient_max_size : comfortable_size(sheet);
        text_width = sheet.cells.empty() ? 0 : sheet.label_width;
        for (const LabelCell& cell : sheet.cells) {
            const auto [left, right] = horizontal_room(cell.x);
            text_width = std::min(text_width, right - left);
        }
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
        narrow_font = pango_font_description_copy(font);
        pango_font_description_set_stretch(narrow_font, PANGO_STRETCH_CONDENSED);
        sender.layout = pango_layout_new(context);
    }

    ~Impl() {
        lines.clear();
        g_object_unref(sender.layout);
        sender.layout = nullptr;
        pango_font_description_free(font);
        pango_font_description_free(narrow_font);
        g_object_unref(context);
    }

    // The left and right edge of the text in a cell whose left edge is at x.
    std::pair<double, double> horizontal_room(double x) const {
        double left = x + padding;
        double right = x + sheet.label_width - padding;
        if (!sheet.roll) {
            left = std::max(left, page_side_margin);
            right = std::min(right, sheet.page_width - page_side_margin);
        }
        return {left, right};
    }
    double text_top() const { return padding; }
    double text_bottom() const { return sheet.label_height - padding; }

    // Hands out the next spare line or adds one. The lines are held by pointer, so a reference
    // from an earlier call stays valid when the vector grows.
    LabelLine& next_line() {
        if (used == lines.size()) {
            auto line = std::make_unique<LabelLine>();
            line->layout = pango_layout_new(context);
            lines.push_back(std::move(line));
        }
        return *lines[used++];
    }

    // Measures the line at `points`. Widths stay far inside what Pango's
    // integers hold, since no line is longer than max_line_characters.
    void measure(LabelLine& line, double points, bool narrow) const {
        PangoFontDescription* face = narrow ? narrow_font : font;
        pango_font_description_set_size(face, static_cast<int>(std::lround(points * PANGO_SCALE)));
        pango_layout_set_font_description(line.layout, face);
        PangoRectangle ink;
        PangoRectangle logical;
        pango_layout_get_extents(line.layout, &ink, &logical);
        // Glyphs may reach a little past their advance: the ink must stay
        // inside too.
        const int right = std::max(logical.x + logical.width, ink.x + ink.width);
        line.width = static_cast<double>(right) / PANGO_SCALE;
        line.height = static_cast<double>(logical.height) / PANGO_SCALE;
    }

    static void take_text(LabelLine& line, const std::string& text) {
        const std::string valid = valid_utf8(text);
        pango_layout_set_text(line.layout, valid.data(), static_cast<int>(valid.size()));
    }

    // The sender at the largest size up to its most at which it fits the
    // width, condensed when the normal width does not fit; false when even
    // the least is too wide.
    bool set_sender(const std::string& text) {
        sender_size_ = 0;
        if (characters(text) > max_line_characters) return false;
        take_text(sender, text);
        return set_sender_in(false) || set_sender_in(true);
    }

    bool set_sender_in(bool narrow) {
        const double most = std::clamp(floor_to_step(max_size * 0.7), style.sender_min_size, style.sender_max_size);
        measure(sender, measuring_size, narrow);
        double points = most;
        if (sender.width > 0) points = std::min(most, floor_to_step(measuring_size * text_width / sender.width));
        for (; points >= style.sender_min_size - 1e-9; points -= size_step) {
            measure(sender, points, narrow);
            if (sender.width <= text_width) {
                sender_size_ = points;
                return true;
            }
        }
        return false;
    }

    double sender_bottom() const { return has_sender ? text_top() + sender.height + rule_gap + rule_width : 0; }
    double recipient_top() const { return has_sender ? sender_bottom() + style.sender_gap : text_top(); }

    // The recipient's lines at one size: the largest at which all fit, in
    // the normal width if they fit so, else condensed.
    bool set_recipient(const std::vector<std::string>& recipient) {
        const double room_height = text_bottom() - recipient_top();
        if (text_width <= 0 || room_height <= 0) return false;
        for (const std::string& text : recipient) {
            if (characters(text) > max_line_characters) return false;
        }
        for (const std::string& text : recipient) take_text(next_line(), text);
        return set_recipient_in(false, room_height) || set_recipient_in(true, room_height);
    }

    bool set_recipient_in(bool narrow, double room_height) {
        double points = max_size;
        double height = 0;
        for (std::size_t i = 0; i < used; ++i) {
            LabelLine& line = *lines[i];
            measure(line, measuring_size, narrow);
            if (line.width > 0) points = std::min(points, measuring_size * text_width / line.width);
            height += line.height;
        }
        if (height > 0) points = std::min(points, measuring_size * room_height / height);
        for (points = floor_to_step(points); points >= style.recipient_min_size - 1e-9; points -= size_step) {
            if (fits_at(points, room_height, narrow)) {
                size = points;
                place(room_height);
                return true;
            }
        }
        return false;
    }

    bool fits_at(double points, double room_height, bool narrow) {
        double height = 0;
        for (std::size_t i = 0; i < used; ++i) {
            measure(*lines[i], points, narrow);
            if (lines[i]->width > text_width) return false;
            height += lines[i]->height;
        }
        return height <= room_height;
    }

    // The block in the middle of the room below the sender.
    void place(double room_height) {
        double height = 0;
        for (std::size_t i = 0; i < used; ++i) height += lines[i]->height;
        double y = recipient_top() + (room_height - height) / 2;
        for (std::size_t i = 0; i < used; ++i) {
            lines[i]->y = y;
            y += lines[i]->height;
        }
    }
};

LabelTypesetter::LabelTypesetter(const LabelSheet& sheet, LabelStyle style)
    : impl_(std::make_unique<Impl>(sheet, std::move(style))) {}

LabelTypesetter::~LabelTypesetter() = default;

void LabelTypesetter::set(const std::string& sender, const std::vector<std::string>& recipient,
                          const AddressRecord& record) {
    Impl& m = *impl_;
    m.used = 0;
    m.size = 0;
    m.has_sender = !sender.empty();
    if (m.has_sender && (sender != m.sender_text || m.sender_size_ == 0)) {
        m.sender_text = sender;
        m.sender_fits = m.set_sender(sender);
    }
    if (m.has_sender && !m.sender_fits) {
        m.has_sender = false;
        throw SenderFitError("Die Absenderzeile \"" + shortened_utf8(sender, message_field_length) +
                             "\" passt nicht in eine Zeile eines Etiketts \"" +
                             shortened_utf8(m.sheet.name, message_field_length) + "\", auch nicht in " +
                             size_text(m.style.sender_min_size) +
                             " pt. Bitte den Absender in den Einstellungen kürzen oder ohne Absender drucken.");
    }
    if (!m.set_recipient(recipient)) {
        m.used = 0;
        m.has_sender = false;
        throw LabelFitError(record, m.sheet.name, m.style.recipient_min_size);
    }
}

void LabelTypesetter::draw(cairo_t* cr, double x, double y) const {
    const Impl& m = *impl_;
    const double left = m.horizontal_room(x).first;
    if (m.has_sender) {
        cairo_move_to(cr, left, y + m.text_top());
        pango_cairo_show_layout(cr, m.sender.layout);
        const double rule_y = y + m.text_top() + m.sender.height + rule_gap + rule_width / 2;
        cairo_save(cr);
        cairo_set_line_width(cr, rule_width);
        cairo_move_to(cr, left, rule_y);
        cairo_line_to(cr, left + m.sender.width, rule_y);
        cairo_stroke(cr);
        cairo_restore(cr);
    }
    for (std::size_t i = 0; i < m.used; ++i) {
        const LabelLine& line = *m.lines[i];
        cairo_move_to(cr, left, y + line.y);
        pango_cairo_show_layout(cr, line.layout);
    }
}

double LabelTypesetter::recipient_size() const { return impl_->size; }
double LabelTypesetter::sender_size() const { return impl_->has_sender ? impl_->sender_size_ : 0; }

std::vector<TextBox> LabelTypesetter::boxes(double x, double y) const {
    const Impl& m = *impl_;
    const double left = m.horizontal_room(x).first;
    std::vector<TextBox> result;
    if (m.has_sender) result.push_back({left, y + m.text_top(), m.sender.width, m.sender.height});
    for (std::size_t i = 0; i < m.used; ++i) {
        const LabelLine& line = *m.lines[i];
        result.push_back({left, y + line.y, line.width, line.height});
    }
    return result;
}

TextBox LabelTypesetter::text_area(double x, double y) const {
    const Impl& m = *impl_;
    return {m.horizontal_room(x).first, y + m.text_top(), m.text_width, m.text_bottom() - m.text_top()};
}

// The label typesetting against any text: the first byte picks the sheet,
// the second the options, the rest is the sender line and the address's
// company, name, street and postcode with town, separated by line breaks. A
// label is either refused as not fitting (LabelFitError, SenderFitError) or
// set in one size within the limits, with every line inside the room for
// text of every cell; then it is drawn. Nothing else may escape.

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "print/label_content.h"
#include "print/label_printout.h"
#include "print/label_typesetter.h"

namespace {

[[noreturn]] void fail(const char* what, double value) {
    std::fprintf(stderr, "label_typesetting_fuzz: %s (%g)\n", what, value);
    std::abort();
}

// The built-in sheets and one whose labels reach the paper's sides.
const std::vector<LabelSheet>& sheets() {
    static const std::vector<LabelSheet> all = [] {
        std::vector<LabelSheet> list = built_in_sheets();
        LabelSheet edge = list.front();
        edge.name = "Rand";
        edge.label_width = mm(30);
        edge.label_height = mm(15);
        edge.margin = mm(1);
        edge.cells = grid_cells(7, 1, 0, 0, mm(30), 0);
        list.push_back(edge);
        return list;
    }();
    return all;
}

std::vector<std::string> fields_of(std::string_view text) {
    std::vector<std::string> fields;
    while (fields.size() < 4) {
        const std::size_t end = text.find('\n');
        fields.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    if (fields.size() == 4) fields.emplace_back(text);
    return fields;
}

constexpr double slack = 1e-6;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const LabelSheet& sheet = sheets()[data[0] % sheets().size()];
    const std::uint8_t flags = data[1];
    std::vector<std::string> fields = fields_of(std::string_view(reinterpret_cast<const char*>(data + 2), size - 2));
    fields.resize(5);
    AddressRecord record = AddressRecord::object();
    record["record_id"] = 1;
    record["firma"] = fields[1];
    record["name"] = fields[2];
    record["strasse"] = fields[3];
    record["plzort"] = fields[4];
    SenderLines sender_lines;
    sender_lines.lines[0] = fields[0];
    const std::string sender = (flags & 1) ? sender_line(sender_lines) : std::string();

    LabelStyle style;
    if (flags & 2) style.recipient_max_size = 8 + (flags >> 4);
    LabelTypesetter typesetter(sheet, style);
    try {
        typesetter.set(sender, recipient_lines(record), record);
    } catch (const LabelFitError& error) {
        if (std::string_view(error.what()).size() > 2000) fail("message too long", 0);
        return 0;
    } catch (const SenderFitError& error) {
        if (std::string_view(error.what()).size() > 2000) fail("message too long", 0);
        return 0;
    }
    const double most = style.recipient_max_size > 0 ? style.recipient_max_size : comfortable_size(sheet);
    if (typesetter.recipient_size() < style.recipient_min_size - slack || typesetter.recipient_size() > most + slack) {
        fail("recipient size out of bounds", typesetter.recipient_size());
    }
    if (!sender.empty() && (typesetter.sender_size() < style.sender_min_size - slack ||
                            typesetter.sender_size() > style.sender_max_size + slack)) {
        fail("sender size out of bounds", typesetter.sender_size());
    }
    for (const LabelCell& cell : sheet.cells) {
        const TextBox room = typesetter.text_area(cell.x, cell.y);
        for (const TextBox& box : typesetter.boxes(cell.x, cell.y)) {
            if (box.x < room.x - slack || box.x + box.width > room.x + room.width + slack)
                fail("line too wide", box.width);
            if (box.y < room.y - slack || box.y + box.height > room.y + room.height + slack) {
                fail("line outside the label's height", box.y);
            }
        }
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 32);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, 64 / sheet.label_width, 32 / sheet.label_height);
    typesetter.draw(cr, 0, 0);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return 0;
}

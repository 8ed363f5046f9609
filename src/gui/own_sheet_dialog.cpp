/*
 * Lets the user type the measures of a label sheet and draws the empty sheet anew after every
 * change. One table of measures drives both the building of the entries and the reading back into
 * an OwnSheetDesign. Each write to a field's variable runs update_picture, which goes through
 * typed() and own_sheet() and ends in a picture or a message. save() takes the same two steps, but
 * writes the template file first and hands the sheet to the `saved` callback only when that has
 * worked.
 */
#include "own_sheet_dialog.h"

#include <cmath>

#include "dialog_buttons.h"
#include "print/label_printout.h"
#include "print/print_error.h"
#include "print_preview.h"
#include "settings/user_messages.h"
#include "system/disk.h"

namespace {

constexpr const char* dialog_title = "Eigener Bogen";
// 180 by 255 has the proportions of an upright A4 page: 0.706 against 210 / 297 = 0.707.
constexpr int picture_width = 180;
constexpr int picture_height = 255;

}  // namespace

// A field of a measure: a length in millimetres or a count.
struct OwnSheetMeasure {
    // Becomes the last part of the entry's Tk path and, with "_label" added, of its label's, so it
    // has to be unique in the form.
    const char* key;
    const char* text;
    // Exactly one of the two member pointers is set. The code tests only `count` and otherwise
    // goes through `length`, so a row with neither would follow a null pointer.
    double OwnSheetDesign::*length;
    int OwnSheetDesign::*count;
};

namespace {

// The order here is the order of the rows in the form and of the checks in typed(). Fields keep
// pointers into this array, which lasts as long as the program.
constexpr OwnSheetMeasure measures[] = {
    {"columns", "Spalten", nullptr, &OwnSheetDesign::columns},
    {"rows", "Zeilen", nullptr, &OwnSheetDesign::rows},
    {"width", "Breite eines Etiketts (mm)", &OwnSheetDesign::label_width, nullptr},
    {"height", "Höhe eines Etiketts (mm)", &OwnSheetDesign::label_height, nullptr},
    {"top", "Rand oben (mm)", &OwnSheetDesign::top, nullptr},
    {"left", "Rand links (mm)", &OwnSheetDesign::left, nullptr},
    {"pitch_x", "Abstand waagrecht, von Etikett zu Etikett (mm)", &OwnSheetDesign::pitch_x, nullptr},
    {"pitch_y", "Abstand senkrecht, von Etikett zu Etikett (mm)", &OwnSheetDesign::pitch_y, nullptr},
    {"radius", "Eckenradius (mm)", &OwnSheetDesign::corner_radius, nullptr},
};

}  // namespace

OwnSheetDialog::OwnSheetDialog(DialogOwner& parent, tk::Interp& root, std::function<void(LabelSheet)> saved,
                               std::string directory)
    : Window(parent, root), saved(std::move(saved)), directory(std::move(directory)), paper(root, "A4"), message(root) {
    refreshes_table_on_close = false;
    try {
        root.call("wm", "title", top, dialog_title);
        const OwnSheetDesign start;
        // The name is the one field without a measure; typed() tells it apart by that null
        // pointer.
        fields.push_back({"name", "Name (Marke und Artikel)", nullptr, std::make_unique<tk::TextVar>(root)});
        for (const OwnSheetMeasure& measure : measures) {
            const std::string value =
                measure.count ? std::to_string(start.*measure.count) : number_for_entry(start.*measure.length);
            fields.push_back({measure.key, measure.text, &measure, std::make_unique<tk::TextVar>(root, value)});
        }
        image_ = root.unique_name("own_sheet");
        root.call("image", "create", "photo", image_);

        const std::string form = top + ".fields";
        root.call("frame", form);
        root.call("grid", form, "-row", 0, "-column", 0, "-sticky", "nw", "-padx", 12, "-pady", 12);
        root.call("label", form + ".paper_label", "-text", "Papier", "-anchor", "w");
        std::vector<tk::Obj> papers(own_sheet_papers.begin(), own_sheet_papers.end());
        root.call("ttk::combobox", paper_choice(), "-state", "readonly", "-width", 8, "-values", tk::list(papers),
                  "-textvariable", paper.name());
        // One command serves all the traces. Tcl appends the variable's name, index and operation
        // to it, which the lambda ignores.
        const std::string update = command("Eigener Bogen", [this](tk::Args) { update_picture(); });
        int row = 0;
        for (const Field& field : fields) {
            root.call("label", form + "." + field.key + "_label", "-text", field.text, "-anchor", "w");
            root.call("entry", entry(field.key), "-width", field.key == "name" ? 26 : 8, "-textvariable",
                      field.value->name());
            root.call("grid", form + "." + field.key + "_label", "-row", row, "-column", 0, "-sticky", "w");
            root.call("grid", entry(field.key), "-row", row, "-column", 1, "-sticky", "w", "-padx", 6, "-pady", 1);
            root.call("trace", "add", "variable", field.value->name(), "write", update);
            ++row;
            // The paper's choice is no Field, so its row is slipped in here: name in row 0, paper
            // in row 1, "columns" in row 2.
            if (field.key == "name") {
                root.call("grid", form + ".paper_label", "-row", row, "-column", 0, "-sticky", "w");
                root.call("grid", paper_choice(), "-row", row, "-column", 1, "-sticky", "w", "-padx", 6, "-pady", 1);
                ++row;
            }
        }
        root.call("trace", "add", "variable", paper.name(), "write", update);

        root.call("label", picture_label(), "-image", image_, "-borderwidth", 1, "-relief", "sunken");
        root.call("grid", picture_label(), "-row", 0, "-column", 1, "-sticky", "n", "-padx", 12, "-pady", 12);
        root.call("label", message_label(), "-textvariable", message.name(), "-foreground", "firebrick", "-justify",
                  "left", "-anchor", "w", "-wraplength", 560);
        root.call("grid", message_label(), "-row", 1, "-column", 0, "-columnspan", 2, "-sticky", "ew", "-padx", 12);
        const std::string buttons = top + ".buttons";
        root.call("frame", buttons);
        root.call("grid", buttons, "-row", 2, "-column", 0, "-columnspan", 2, "-sticky", "ew", "-padx", 12, "-pady",
                  10);
        pack_save_and_cancel(root, buttons, command("Speichern", [this](tk::Args) { save(); }),
                             command("Abbrechen", [this](tk::Args) { close_window(); }));
        update_picture();
        root.call("focus", entry("name"));
    } catch (...) {
        // A constructor that throws gets no destructor call, so the window has to go here.
        destroy_toplevel();
        throw;
    }
}

OwnSheetDialog::~OwnSheetDialog() {
    destroy_toplevel();
    // An exception leaving a destructor would end the program, so a failing delete is swallowed.
    try {
        if (!image_.empty()) root.call("image", "delete", image_);
    } catch (const std::exception&) {
    }
}

// Reads the fields from the top and stops at the first that is wrong, with its message set.
// Success leaves the message alone, and whether the numbers make a possible sheet is left to
// own_sheet().
std::optional<OwnSheetDesign> OwnSheetDialog::typed() {
    OwnSheetDesign design;
    design.paper = paper.get();
    for (const Field& field : fields) {
        const std::string text = field.value->get();
        if (!field.measure) {
            design.name = text;
            continue;
        }
        const std::optional<double> number = typed_number(text);
        if (!number) {
            message.set(field.text + ": bitte eine Zahl eintragen, z. B. 70 oder 42,3.");
            return std::nullopt;
        }
        if (!field.measure->count) {
            design.*field.measure->length = *number;
        } else if (std::abs(*number) <= 1000 && *number == std::trunc(*number)) {
            // The limit of 1000 is tested before the cast, because a double outside the range of
            // int must not be converted. 3.0 becomes 3; 2.5 is refused, since trunc makes it 2.
            design.*field.measure->count = static_cast<int>(*number);
        } else {
            message.set(field.text + ": bitte eine ganze Zahl eintragen.");
            return std::nullopt;
        }
    }
    return design;
}

void OwnSheetDialog::update_picture() {
    message.set("");
    std::optional<OwnSheetDesign> design = typed();
    LabelSheet sheet;
    try {
        if (design) {
            // The picture does not need a name yet.
            if (design->name.find_first_not_of(" \t") == std::string::npos) design->name = "Bogen";
            sheet = own_sheet(*design);
            message.set(sheet.description);
        }
    } catch (const PrintError& error) {
        message.set(error.what());
        // From here a sheet that cannot be made is treated like a field that is no number: red
        // message, blank picture.
        design.reset();
    }
    // The sheet's description in black, what is wrong in red.
    root.call(message_label(), "configure", "-foreground", design ? "black" : "firebrick");
    if (!design) {
        root.call(image_, "blank");
        return;
    }
    LabelPrintOptions options;
    // Only the address is kept, so `sheet` has to live until the picture is rendered.
    options.sheet = &sheet;
    show_in_photo(root, image_, render_preview(LabelList{}, options, picture_width, picture_height));
}

void OwnSheetDialog::save() {
    if (closing()) return;
    const std::optional<OwnSheetDesign> design = typed();
    if (!design) return;
    try {
        // The file comes first: if writing it throws, the callback never hears of the sheet.
        save_own_template(*design, directory);
        saved(own_sheet(*design));
    } catch (const PrintError& error) {
        // Either error leaves the dialog open with everything typed still in it, so that it can be
        // corrected and saved again.
        message.set(error.what());
        root.call(message_label(), "configure", "-foreground", "firebrick");
        return;
    } catch (const FileError& error) {
        prompts().show_error(dialog_title, user_message(error), top);
        return;
    }
    close_window();
}

#pragma once
// "Eigener Bogen": a sheet of one's own measures with a live picture of it,
// saved as a template file that the print dialog and the label designer of
// the template collection both list.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialog.h"
#include "print/label_sheet.h"
#include "print/own_sheet.h"
#include "toolkit.h"

struct OwnSheetMeasure;

class OwnSheetDialog : public Window {
public:
    // `saved` gets the sheet once its file is written.
    OwnSheetDialog(DialogOwner& parent, tk::Interp& root, std::function<void(LabelSheet)> saved,
                   std::string directory = own_template_directory());
    ~OwnSheetDialog() override;

    // The entry of a field: "name", "columns", "rows", "width", "height",
    // "top", "left", "pitch_x", "pitch_y", "radius"; the paper's choice.
    std::string entry(const std::string& field) const { return top + ".fields." + field; }
    std::string paper_choice() const { return top + ".fields.paper"; }
    std::string picture_label() const { return top + ".picture"; }
    std::string message_label() const { return top + ".message"; }
    std::string save_button() const { return top + ".buttons.save"; }
    std::string cancel_button() const { return top + ".buttons.cancel"; }
    const std::string& picture_image() const { return image_; }

    void save();

private:
    // The measures typed, or nullopt (with the message set) when one is no number.
    std::optional<OwnSheetDesign> typed();
    void update_picture();

    std::function<void(LabelSheet)> saved;
    std::string directory;
    struct Field {
        std::string key;
        std::string text;
        const OwnSheetMeasure* measure;  // nullptr for the name
        std::unique_ptr<tk::TextVar> value;
    };
    std::vector<Field> fields;
    tk::TextVar paper, message;
    std::string image_;
};

#pragma once
// "Drucker einrichten": a test page for the chosen printer on plain paper,
// and what the user measured on it (the shift right and down, the scale),
// kept for that printer and applied to every job sent to it.

#include <functional>
#include <string>

#include "dialog.h"
#include "print/label_sheet.h"
#include "toolkit.h"

class Config;

class PrinterSetupDialog : public Window {
public:
    PrinterSetupDialog(DialogOwner& parent, tk::Interp& root, Config& config, std::string printer,
                       const LabelSheet& sheet);

    std::string right_entry() const { return top + ".values.right"; }
    std::string down_entry() const { return top + ".values.down"; }
    std::string scale_entry() const { return top + ".values.scale"; }
    std::string test_page_button() const { return top + ".test"; }
    std::string save_button() const { return top + ".buttons.save"; }
    std::string cancel_button() const { return top + ".buttons.cancel"; }
    std::string message_label() const { return top + ".message"; }

    void print_test_page();
    void save();

private:
    void build_layout();

    Config& config;
    std::string printer;
    const LabelSheet& sheet;
    tk::TextVar right, down, scale, message;
};

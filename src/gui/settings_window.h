/*
 * Declares the dialog that edits a Config through Tcl variables, with ok() as the one method that
 * writes back to it.
 */
#pragma once
// The settings: data and export directory and the four sender lines.

#include <memory>
#include <string>
#include <vector>

#include "dialog.h"
#include "toolkit.h"

class Config;

class SettingsWindow : public Window {
public:
    SettingsWindow(DialogOwner& parent, tk::Interp& root, Config& config);
    ~SettingsWindow() override;

    void load_config();
    void set_json_path(const std::string& initial_dir = "");
    void set_csv_path(const std::string& initial_dir = "");
    void ok();
    void cancel();

private:
    void build_layout();
    void place();
    std::string choose_directory(const std::string& initial_dir, const std::string& title);

    // Held by reference, so the Config must outlive the window.
    Config& config;
    tk::TextVar json_file, csv_file;
    std::vector<std::unique_ptr<tk::TextVar>> absender_line;
    // Empty until build_layout() has chosen the name, which tells the destructor that there is no
    // font to delete.
    std::string heading_font_;
};

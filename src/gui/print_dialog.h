#pragma once
// "Etiketten drucken": the sheet, the start position and the sender line, a
// preview of the first page, and the labels saved as a PDF or sent to a
// printer. It changes no address: closing it leaves the table as it is.

#include <memory>
#include <string>
#include <vector>

#include "dialog.h"
#include "print/cups_printing.h"
#include "print/label_content.h"
#include "print/label_printout.h"
#include "print/sheet_catalog.h"
#include "toolkit.h"

class Config;

inline constexpr const char* pdf_default_name = "quendal-adress-etiketten.pdf";

class PrintDialog : public Window {
public:
    // `labels`: what is printed, in the table's order. The PDF is offered in
    // `export_directory` first.
    PrintDialog(DialogOwner& parent, tk::Interp& root, Config& config, LabelList labels, std::string export_directory);
    ~PrintDialog() override;

    // The widgets, for the window tests.
    std::string search_entry() const { return top + ".left.search"; }
    std::string sheet_list() const { return top + ".left.sheets"; }
    std::string start_entry() const { return top + ".left.options.start"; }
    std::string sender_check() const { return top + ".left.options.sender"; }
    std::string note_label() const { return top + ".left.note"; }
    std::string preview_label() const { return top + ".preview"; }
    std::string count_label() const { return top + ".count"; }
    std::string printer_choice() const { return top + ".output.printer"; }
    std::string save_button() const { return top + ".output.save"; }
    std::string print_button() const { return top + ".output.print"; }
    std::string close_button() const { return top + ".output.close"; }
    std::string status_label() const { return top + ".status"; }
    const LabelSheet& sheet() const { return *sheet_; }
    const std::string& preview_image() const { return image_; }

    void choose_sheet(const LabelSheet& sheet);
    void save_pdf();
    void print();

private:
    void build_layout();
    void fill_sheet_list();
    void pick_listed_sheet();
    void find_printers();
    void update_preview();
    LabelPrintOptions options() const;
    void remember_choices();
    void place();

    Config& config;
    LabelList labels;
    std::string export_directory;
    SenderLines sender;
    const LabelSheet* sheet_ = nullptr;
    std::vector<const LabelSheet*> listed;  // the sheet list's lines
    std::vector<PrinterInfo> printers;
    tk::TextVar search, start, count_text, note, status, printer_name;
    tk::BoolVar print_sender;
    std::string image_;
};

// Every sheet the dialog offers, read once per program.
const SheetCatalog& print_sheet_catalog();

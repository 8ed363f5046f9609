#pragma once
// "Etiketten drucken": which addresses, the sheet, the used positions of the
// first sheet and the sender line, a preview of the first sheet, and the
// labels saved as a PDF or sent to a printer, with progress and a way to
// stop a long job. It changes no address: closing it leaves the table as it
// is. Its choices of sheet, sender and addresses are kept when they change.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialog.h"
#include "model/address_choice.h"
#include "print/cups_printing.h"
#include "print/label_content.h"
#include "print/label_printout.h"
#include "print/sheet_catalog.h"
#include "toolkit.h"

class Config;

inline constexpr const char* pdf_default_name = "quendal-adress-etiketten.pdf";

// What the main window shows when the dialog opens; `list` keeps the
// records that `screen` points to.
struct AddressesToPrint {
    std::shared_ptr<const AddressList> list;
    AddressesOnScreen screen;
};

class PrintDialog : public Window, private DialogOwner {
public:
    // The PDF is offered in `export_directory` first.
    PrintDialog(DialogOwner& parent, tk::Interp& root, Config& config, AddressesToPrint addresses,
                std::string export_directory);
    ~PrintDialog() override;

    // The widgets, for the window tests.
    std::string choice_button(AddressChoice which) const;
    std::string search_entry() const { return top + ".left.search"; }
    std::string sheet_list() const { return top + ".left.sheets"; }
    std::string found_label() const { return top + ".left.found"; }
    std::string chosen_label() const { return top + ".left.chosen"; }
    std::string own_sheet_button() const { return top + ".left.own"; }
    std::string note_label() const { return top + ".left.note"; }
    std::string start_entry() const { return top + ".left.options.start"; }
    std::string sender_check() const { return top + ".left.options.sender"; }
    std::string free_all_button() const { return top + ".left.options.free"; }
    std::string unfit_list() const { return top + ".left.unfit.list"; }
    std::string unfit_frame() const { return top + ".left.unfit"; }
    std::string preview_label() const { return top + ".right.preview"; }
    std::string count_label() const { return top + ".right.count"; }
    std::string printer_choice() const { return top + ".output.printer"; }
    std::string printer_setup_button() const { return top + ".output.setup"; }
    std::string save_button() const { return top + ".output.save"; }
    std::string print_button() const { return top + ".output.print"; }
    std::string close_button() const { return top + ".output.close"; }
    std::string progress_frame() const { return top + ".progress"; }
    std::string progress_label() const { return top + ".progress.text"; }
    std::string cancel_button() const { return top + ".progress.cancel"; }
    std::string status_label() const { return top + ".status"; }
    const LabelSheet& sheet() const { return *sheet_; }
    const std::string& preview_image() const { return image_; }
    // The used positions of the first sheet, from 1.
    std::vector<int> used_positions() const;

    void choose_sheet(const LabelSheet& chosen);
    void save_pdf();
    void print();

private:
    // DialogOwner, for the dialogs this one opens.
    void populate_table(bool) override {}
    bool table_built() const override { return false; }
    Saved save_shown_record(const std::string&, const AddressRecord&) override { return Saved::not_shown; }
    void dialog_gone() override;
    Prompts& prompts() override { return Window::prompts(); }

    void build_layout();
    void build_sheet_side(const std::string& left);
    void build_unfit_list();
    void build_output();
    void fill_sheet_list();
    void pick_listed_sheet();
    void find_printers();
    bool offer_remembered_positions();
    void start_typed();
    void show_start();
    void toggle_position(int x, int y);
    void free_all_positions();
    void take_choice();
    void update_state();
    void show_unfit();
    LabelPrintOptions options() const;
    void remember_choices();
    void place();
    void open_printer_setup();
    void open_own_sheet();
    void open_child(std::unique_ptr<Window> child);

    // Whether a job may start: asks what must be asked, says what stops it.
    bool job_may_start(const std::string& done);
    // Runs `work` with a progress bar when it has more than a few pages; the
    // bar's "Abbrechen" and closing the window stop it. Returns false when
    // it was stopped.
    template <class Work>
    bool run_job(CountSum pages, Work work);
    void show_job(bool running);
    bool job_goes_on(CountSum page, CountSum pages);
    void remember_free_positions();

    Config& config;
    AddressesToPrint addresses;
    std::string export_directory;
    SenderLines sender;
    const LabelSheet* sheet_ = nullptr;
    std::vector<const LabelSheet*> listed;  // the sheet list's lines
    std::vector<PrinterInfo> printers;
    std::vector<bool> used_;  // per cell of the first sheet
    bool showing_start_ = false;
    // What the dialog shows: the labels of the choice and which of them fit.
    LabelList labels_;
    std::string choice_problem_;  // why the choice makes no labels, "" when it does
    FitMemo fits_;
    FitCheck fit_;
    std::string problem_;  // why nothing can be printed now, "" when it can
    bool job_running_ = false;
    bool cancel_asked_ = false;
    tk::TextVar choice, search, start, count_text, note, status, printer_name, progress_text;
    tk::BoolVar print_sender;
    tk::IntVar progress_value;
    std::string image_;
    std::string stop_command_, close_command_;
    std::unique_ptr<Window> child_;  // the printer setup or own sheet dialog
};

// Every sheet the dialog offers, read once per program; a sheet of one's
// own is added when it is saved.
SheetCatalog& print_sheet_catalog();

#pragma once
// "Frankierliste exportieren": the labels of a choice of addresses (all
// active, the shown, the selected; each as often as its "Anzahl") as a
// list for Deutsche Post's Internetmarke or DHL's online franking, with
// what is amiss listed per address before anything is written. It changes
// no address: closing it leaves the table as it is.

#include <memory>
#include <optional>
#include <string>

#include "dialog.h"
#include "export/franking_list.h"
#include "model/address_choice.h"
#include "toolkit.h"

class Config;

class FrankingDialog final : public Window {
public:
    // `screen`: what the main window shows, its records kept alive by
    // `records`. The files are written into `export_directory`.
    FrankingDialog(DialogOwner& parent, tk::Interp& root, Config& config, AddressesOnScreen screen,
                   std::shared_ptr<const AddressList> records, std::string export_directory);
    ~FrankingDialog() override;

    // The widgets, for the window tests.
    std::string choice_button(AddressChoice choice) const;
    std::string format_button(FrankingFormat format) const;
    std::string product_choice() const { return top + ".format.product"; }
    std::string summary_label() const { return top + ".summary"; }
    std::string problem_list() const { return top + ".problems.list"; }
    std::string export_button() const { return top + ".buttons.export"; }
    std::string cancel_button() const { return top + ".buttons.cancel"; }

    void export_list();

private:
    void build_layout();
    void update_list();
    FrankingFormat format() const;

    AddressesOnScreen screen_;
    std::shared_ptr<const AddressList> records_;
    std::string export_directory_;
    SenderLines sender_;
    tk::IntVar choice_, format_;
    std::optional<FrankingList> list_;  // none while the choice cannot be listed
};

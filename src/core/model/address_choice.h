#pragma once
// Which addresses a print job or a franking list takes: every active one (the
// labels of "Export CSV"), the ones the table shows, or the ones selected in
// it. The window hands over what it shows when such a dialog opens.

#include <array>
#include <string_view>
#include <vector>

#include "export/label_list.h"
#include "record/address_record.h"

enum class AddressChoice { all_active, shown, selected };

inline constexpr std::array<AddressChoice, 3> address_choices = {AddressChoice::all_active, AddressChoice::shown,
                                                                 AddressChoice::selected};

// The choice as the dialogs offer it.
std::string_view address_choice_text(AddressChoice choice);

// What the main window shows, each list in the table's order.
struct AddressesOnScreen {
    std::vector<const AddressRecord*> all;       // every address, the rows hidden by filter or search too
    std::vector<const AddressRecord*> shown;     // the rows the filter and the search let through
    std::vector<const AddressRecord*> selected;  // the selected rows
};

// The labels of the choice, in the table's order: the active addresses of
// `all`, or every address shown or selected, each as often as its count.
// InvalidCountError names the first of them whose count is no whole number.
LabelList labels_of_choice(const AddressesOnScreen& screen, AddressChoice choice);

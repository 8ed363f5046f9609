/*
 * Turns a choice into its German text and into its labels, each by a switch over the same three
 * enumerators.
 */
#include "model/address_choice.h"

std::string_view address_choice_text(AddressChoice choice) {
    switch (choice) {
        case AddressChoice::all_active:
            return "Alle aktiven Adressen";
        case AddressChoice::shown:
            return "Die angezeigten Adressen";
        case AddressChoice::selected:
            return "Die ausgewählten Adressen";
    }
    // Only a value outside the enumerators gets here; without a default case, a compiler can warn
    // when a new choice is left out.
    return "";
}

LabelList labels_of_choice(const AddressesOnScreen& screen, AddressChoice choice) {
    switch (choice) {
        case AddressChoice::all_active:
            return collect_labels(screen.all);
        case AddressChoice::shown:
            return collect_labels_of_all(screen.shown);
        case AddressChoice::selected:
            return collect_labels_of_all(screen.selected);
    }
    return {};
}

// The main window's franking list command.
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "application.h"
#include "franking_dialog.h"
#include "model/address_choice.h"

// Collects three lists for the franking dialog: the addresses in shown_order, the table's rows,
// and the selected rows. The table yields ids, so a map leads from each id back to its record.
AddressesOnScreen Application::addresses_on_screen() {
    AddressesOnScreen screen;
    screen.all.assign(shown_order.begin(), shown_order.end());
    std::unordered_map<RecordId, const AddressRecord*> by_id;
    by_id.reserve(shown_order.size());
    for (const AddressRecord* record : shown_order) by_id.emplace(id_of(*record), record);
    const std::vector<RecordId> selected = table->selected_records();
    const std::unordered_set<RecordId> chosen(selected.begin(), selected.end());
    for (const tk::Obj& row : table->rows()) {
        const auto found = by_id.find(row.to_int(root->get()));
        // A row whose id is not in shown_order is left out of both lists.
        if (found == by_id.end()) continue;
        screen.shown.push_back(found->second);
        // Walking the rows keeps the table's order: rows 7, 3, 9 with 9 and 7 selected give 7, 9.
        if (chosen.contains(found->first)) screen.selected.push_back(found->second);
    }
    return screen;
}

FrankingDialog* Application::export_franking_list() {
    reap_dialogs();
    auto dialog =
        std::make_unique<FrankingDialog>(*this, *root, *config, addresses_on_screen(), address_list, csv_path);
    FrankingDialog* opened = dialog.get();
    // Copied beforehand, since the dialog may be freed once its window is gone; afterwards only
    // the path can tell whether `opened` is still valid.
    const std::string path = opened->path();
    dialogs.push_back(std::move(dialog));
    open_modal(*opened);
    return root->window_exists(path) ? opened : nullptr;
}

#pragma once
// "Frühere Stände": the backups of the address file, newest first, each with
// its date and time, its number of addresses and how many more or fewer
// that is than now. "Wiederherstellen" asks, then puts the chosen one in the
// file's place and closes, which refreshes the table; "Schließen" closes
// and leaves the table as it is.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "dialog.h"
#include "store/backup_restore.h"
#include "toolkit.h"

class BackupDialog final : public Window {
public:
    // Replaces the address file by the backup; throws when it cannot.
    using Restore = std::function<void(const Backup&)>;

    // `addresses_now`: the number of addresses the table holds.
    BackupDialog(DialogOwner& parent, tk::Interp& root, std::vector<BackupSummary> backups, std::size_t addresses_now,
                 Restore restore);
    ~BackupDialog() override;

    // The backup selected in the list, after the question.
    void restore_chosen();

private:
    // Its widgets, below `top`: ".note" above ".list", and ".buttons" with
    // ".restore" and ".close".
    void build_layout(std::size_t addresses_now);
    std::string list() const { return top + ".list"; }

    std::vector<BackupSummary> backups_;
    Restore restore_;
};

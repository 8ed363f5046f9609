// The main window's part in keeping addresses safe: "Frühere Stände…", the
// start with a damaged address file, and the files crashed writers left.
#include <memory>

#include "application.h"
#include "backup_dialog.h"
#include "settings/user_messages.h"
#include "store/address_file.h"
#include "store/backup_restore.h"
#include "system/atomic_file.h"

void Application::show_backups() {
    AddressFileBackups* backups = connector_->backups();
    if (!backups) return;
    open_dialog(std::make_unique<BackupDialog>(*this, *root, summarize_backups(backups->list(connector_->json_file())),
                                               book_->snapshot().list->size(), [this](const Backup& backup) {
                                                   book_->restore([&] { return restore_backup(*connector_, backup); });
                                                   show_snapshot();
                                               }));
}

void Application::first_display() {
    try {
        first_sort_after_start();
        return;
    } catch (const AddressFileError& damaged) {
        const std::string& file = connector_->json_file();
        AddressFileBackups* backups = connector_->backups();
        const std::optional<ReadableBackup> backup =
            backups ? newest_readable_backup(backups->list(file)) : std::nullopt;
        if (!backup) throw;  // the warning says how to mend the file
        const std::string kept_as = damaged_file_name(file, backups->clock().now());
        // The main window closed meanwhile is a "Nein" too.
        bool restore = false;
        root->unless_main_window_gone([&] {
            restore = prompts_->ask_yes_no("Adressdatei beschädigt",
                                           damaged_start_question(damaged.what(), *backup, kept_as), ".");
        });
        if (!restore) throw StartDeclined(damaged.what());
        restore_over_damaged(*connector_, *backup, kept_as);
    }
    first_sort_after_start();
}

std::string Application::start_failure_message(const std::exception& error) const {
    // Only a damaged address file without a backup that reads ends the start.
    if (dynamic_cast<const AddressFileError*>(&error))
        return damaged_start_without_backup(error.what(), connector_->json_file());
    return user_message(error);
}

void Application::remove_leftovers() {
    for (const std::string& file : {connector_->json_file(), config->config_file(), csv_file})
        remove_abandoned_temporaries(file);
}

// The main window's part in keeping addresses safe: "Frühere Stände…", the
// start with a damaged address file, and the files crashed writers left.
#include <memory>

#include "application.h"
#include "backup_dialog.h"
#include "message_boxes.h"
#include "settings/user_messages.h"
#include "store/address_file.h"
#include "store/backup_restore.h"
#include "system/atomic_file.h"

void Application::show_backups() {
    AddressFileBackups* backups = connector->backups();
    if (!backups) return;
    reap_dialogs();
    auto dialog = std::make_unique<BackupDialog>(*this, *root, summarize_backups(backups->list(connector->json_file())),
                                                 address_list->size(),
                                                 [this](const Backup& backup) { restore_backup(*connector, backup); });
    Window& opened = *dialog;
    dialogs.push_back(std::move(dialog));
    open_modal(opened);
}

void Application::first_display() {
    try {
        first_sort_after_start();
        return;
    } catch (const AddressFileError& damaged) {
        const std::string& file = connector->json_file();
        AddressFileBackups* backups = connector->backups();
        const std::optional<ReadableBackup> backup =
            backups ? newest_readable_backup(backups->list(file)) : std::nullopt;
        if (!backup) throw;  // the warning says how to mend the file
        const std::string kept_as = damaged_file_name(file, backups->clock().now());
        // The main window closed meanwhile is a "Nein" too.
        bool restore = false;
        root->unless_main_window_gone([&] {
            restore = ask_yes_no(*root, "Adressdatei beschädigt",
                                 damaged_start_question(damaged.what(), *backup, kept_as), ".");
        });
        if (!restore) throw StartDeclined(damaged.what());
        restore_over_damaged(*connector, *backup, kept_as);
    }
    first_sort_after_start();
}

std::string Application::start_failure_message(const std::exception& error) const {
    // Only a damaged address file without a backup that reads ends the start.
    if (dynamic_cast<const AddressFileError*>(&error))
        return damaged_start_without_backup(error.what(), connector->json_file());
    return user_message(error);
}

void Application::remove_leftovers() {
    for (const std::string& file : {connector->json_file(), config->config_file(), csv_file})
        remove_abandoned_temporaries(file);
}

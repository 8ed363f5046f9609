#pragma once
// Going back to a backup of the address file: the list of former states the
// user chooses from, the restore of one, and the start with a damaged
// address file, which offers the newest backup that reads. The texts the
// user reads about them are here too.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "store/address_backups.h"
#include "store/connector.h"
#include "system/disk.h"

// A backup as the list of former states shows it.
struct BackupSummary {
    Backup backup;
    std::optional<std::size_t> addresses;  // nullopt: it cannot be read as an address file
};
std::vector<BackupSummary> summarize_backups(const std::vector<Backup>& backups, Disk& disk = real_disk());

// "1 Adresse", "57 Adressen".
std::string addresses_text(std::size_t addresses);
// How a backup's number of addresses compares with the number now:
// "3 mehr", "2 weniger", "gleich viele".
std::string difference_text(std::size_t then, std::size_t now);

// The address file replaced by the backup in one rewrite, the file replaced
// backed up first (JSONConnector::restore). A backup that is gone or cannot
// be read throws FileError, one that is no usable address file
// AddressFileError; nothing is written then.
std::shared_ptr<const AddressList> restore_backup(JSONConnector& store, const Backup& backup, Disk& disk = real_disk());

// A backup that reads as an address file, with its text.
struct ReadableBackup {
    Backup backup;
    std::string text;
    std::size_t addresses = 0;
};
// The newest of `backups` (newest first) that reads; nullopt when none does.
std::optional<ReadableBackup> newest_readable_backup(const std::vector<Backup>& backups, Disk& disk = real_disk());

// The name a damaged address file keeps beside the restored one:
// "<file>.beschädigt-JJJJMMTT-HHMMSS" at `now`, with "-2", "-3" ... added
// when that name is taken.
std::string damaged_file_name(const std::string& address_file, BackupTime now, Disk& disk = real_disk());
// Renames the damaged address file to `kept_as` and restores `backup` in its
// place. When the restore fails, the damaged file gets its name back.
void restore_over_damaged(JSONConnector& store, const ReadableBackup& backup, const std::string& kept_as,
                          Disk& disk = real_disk());

// What the start asks when the address file is damaged: `damage`, the
// message that names the file and the damage, and the offer of `backup`.
std::string damaged_start_question(const std::string& damage, const ReadableBackup& backup, const std::string& kept_as);
// What it says when no backup reads: where the file is and how to mend it.
std::string damaged_start_without_backup(const std::string& damage, const std::string& address_file);

/*
 * Reads backups of the address file to list them, compare their sizes and restore one. For a
 * damaged address file, the newest backup that parses is found first, then a free name for the
 * damaged file; both go into the question for the user and into the restore, which renames before
 * it writes.
 */
#include "store/backup_restore.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "store/address_file.h"
#include "system/atomic_file.h"

namespace {

std::string backup_text(const Backup& backup, Disk& disk) {
    std::optional<std::string> text = read_file_if_exists(backup.path, disk);
    // A backup that has vanished becomes a FileError like an unreadable one, so callers handle
    // both in one catch.
    if (!text) throw FileError("read", backup.path, ENOENT);
    return std::move(*text);
}

}  // namespace

std::vector<BackupSummary> summarize_backups(const std::vector<Backup>& backups, Disk& disk) {
    std::vector<BackupSummary> summaries;
    summaries.reserve(backups.size());
    for (const Backup& backup : backups) {
        // Stays nullopt when the read fails or the text holds no complete list; the backup is
        // listed all the same.
        std::optional<std::size_t> addresses;
        try {
            addresses = count_address_records(backup_text(backup, disk));
        } catch (const FileError&) {
        }
        summaries.push_back({backup, addresses});
    }
    return summaries;
}

std::string addresses_text(std::size_t addresses) {
    return std::to_string(addresses) + (addresses == 1 ? " Adresse" : " Adressen");
}

std::string difference_text(std::size_t then, std::size_t now) {
    // The sizes are unsigned, so the smaller is taken from the larger: then 57 and now 60 gives "3
    // weniger".
    if (then == now) return "gleich viele";
    return then > now ? std::to_string(then - now) + " mehr" : std::to_string(now - then) + " weniger";
}

std::shared_ptr<const AddressList> restore_backup(JSONConnector& store, const Backup& backup, Disk& disk) {
    return store.restore(backup_text(backup, disk), backup.path);
}

std::optional<ReadableBackup> newest_readable_backup(const std::vector<Backup>& backups, Disk& disk) {
    for (const Backup& backup : backups) {
        try {
            std::string text = backup_text(backup, disk);
            // A full parse, not just a count, so a backup with an invalid record is passed over
            // for the next older one.
            const std::size_t addresses = parse_address_file(text, backup.path).size();
            return ReadableBackup{backup, std::move(text), addresses};
        } catch (const FileError&) {
        } catch (const AddressFileError&) {
        }
    }
    return std::nullopt;
}

std::string damaged_file_name(const std::string& address_file, BackupTime now, Disk& disk) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string name = address_file + ".beschädigt-" + stamp;
    std::string free = name;
    struct stat st;
    // Each try starts from `name`, so the suffixes run "-2", "-3" and do not pile up.
    for (int n = 2; disk.stat(free, st) == 0; ++n) free = name + "-" + std::to_string(n);
    return free;
}

void restore_over_damaged(JSONConnector& store, const ReadableBackup& backup, const std::string& kept_as, Disk& disk) {
    const std::string& address_file = store.json_file();
    // If this rename fails, the store has not been called and the damaged file is still in its
    // place.
    if (disk.rename(address_file, kept_as) != 0) throw FileError("write", kept_as, errno);
    try {
        store.restore(backup.text, backup.backup.path);
    } catch (...) {
        // Whatever the restore threw, the old name comes back first, then the same exception goes
        // on.
        disk.rename(kept_as, address_file);
        throw;
    }
}

std::string damaged_start_question(const std::string& damage, const ReadableBackup& backup,
                                   const std::string& kept_as) {
    return damage + "\n\nSoll der Stand vom " + backup_time_text(backup.backup.time) + " (" +
           addresses_text(backup.addresses) + ") wiederhergestellt werden? Die beschädigte Datei bleibt als " +
           kept_as + " erhalten.";
}

std::string damaged_start_without_backup(const std::string& damage, const std::string& address_file) {
    return damage + "\n\nEs gibt keine frühere Sicherung, die sich lesen lässt. Du kannst die Datei " + address_file +
           " mit einem Texteditor an der genannten Stelle korrigieren und das Programm dann neu starten.";
}

#pragma once
// The address file's automatic backups. Before a store replaces the file for
// the first time in a run, and then once ten minutes have passed since the
// last backup, the content that goes is kept: in the backup folder of its
// data directory, named by the date and time it was kept
// ("2024-06-01_14-05-09.json"). Folders and files are the user's alone
// (0700, 0600). Where the backup folder lies on the data directory's file
// system, a backup is a second name for the replaced file's old inode, which
// the replace leaves behind anyway, so no byte is copied; elsewhere it is a
// copy. The newest 20 stay, and the newest of each of the last 30 days; the
// others go. A backup that cannot be kept is noted on standard error and
// never stops the change.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "system/atomic_file.h"
#include "system/disk.h"

using BackupTime = std::chrono::system_clock::time_point;

// The time backups are named and kept by; tests set their own.
class BackupClock {
public:
    virtual ~BackupClock() = default;
    virtual BackupTime now() = 0;
};
BackupClock& system_clock_for_backups();

struct Backup {
    std::string path;
    BackupTime time;  // when it was kept, as its name says in local time
};

// Where the backup folders go: "quendal-adress-etiketten/Sicherungen" in
// $XDG_DATA_HOME when that is an absolute path, else in $HOME/.local/share;
// nullopt when neither is set.
std::optional<std::string> backup_root_from_environment();

class AddressFileBackups {
public:
    static constexpr std::chrono::minutes interval{10};
    static constexpr std::size_t newest_kept = 20;
    static constexpr int days_kept = 30;

    // `root` is asked at every use: the environment may change meanwhile.
    using Root = std::function<std::optional<std::string>()>;
    explicit AddressFileBackups(Root root = backup_root_from_environment,
                                BackupClock& clock = system_clock_for_backups(), Disk& disk = real_disk());
    ~AddressFileBackups();
    AddressFileBackups(const AddressFileBackups&) = delete;
    AddressFileBackups& operator=(const AddressFileBackups&) = delete;

    // The backups of `address_file`, newest first; none when its data
    // directory or the backup root is not there.
    std::vector<Backup> list(const std::string& address_file);
    // The folder they are in; nullopt as above.
    std::optional<std::string> folder_of(const std::string& address_file);

    enum class When {
        due,     // the first replace in a run, then once the interval has passed;
                 // a failed backup is noted and the file replaced all the same
        always,  // every replace; without the backup nothing is replaced
    };
    // What the store gives the writer that replaces `address_file`; null
    // when no backup is due.
    std::unique_ptr<ReplacedFileKeeper> keeper(const std::string& address_file, When when);

    // For the benchmark's comparison: a backup at every change, or none but
    // those asked for always.
    enum class Schedule { normal, every_change, never };
    void set_schedule(Schedule schedule) { schedule_ = schedule; }

    BackupClock& clock() { return clock_; }

private:
    class Keeper;
    std::string make_folder(const std::string& address_file);
    void kept(const std::string& address_file, BackupTime time, const std::string& folder) noexcept;
    void remove_old(const std::string& folder, BackupTime now);

    Root root_;
    BackupClock& clock_;
    Disk& disk_;
    Schedule schedule_ = Schedule::normal;
    std::map<std::string, BackupTime> last_kept_;  // in this run, by the address file's path
};

// The backups of every store of the program.
AddressFileBackups& automatic_backups();

// "3.6.2024 14:05": a backup's time as the user reads it, in local time.
std::string backup_time_text(BackupTime time);

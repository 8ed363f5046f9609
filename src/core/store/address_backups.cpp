#include "store/address_backups.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <set>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <utility>

#include "settings/file_names.h"
#include "store/file_fingerprint.h"

namespace {

class SystemClock final : public BackupClock {
public:
    BackupTime now() override { return std::chrono::system_clock::now(); }
};

// A backup's name taken apart: the local date and time it was kept, and its
// place among the backups of the same second (1 for the first).
struct BackupName {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, sequence = 1;
    auto key() const { return std::tie(year, month, day, hour, minute, second, sequence); }
};

struct NamedBackup {
    std::string file;
    BackupName name;
};

constexpr std::string_view backup_suffix = ".json";

std::tm local_time(BackupTime time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

BackupName name_at(BackupTime time, int sequence) {
    const std::tm local = local_time(time);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, sequence};
}

std::string file_name_of(const BackupName& name) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d_%02d-%02d-%02d", name.year, name.month, name.day, name.hour,
                  name.minute, name.second);
    std::string file = text;
    if (name.sequence > 1) file += "-" + std::to_string(name.sequence);
    return file + std::string(backup_suffix);
}

// The number the `count` digits at `at` make, or -1 when they are not all digits.
int number_at(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) return -1;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Only names this program gives count as backups: other files in the folder
// stay as they are.
std::optional<BackupName> parse_backup_name(std::string_view file) {
    if (!file.ends_with(backup_suffix)) return std::nullopt;
    file.remove_suffix(backup_suffix.size());
    constexpr std::size_t stamp = 19;  // "2024-06-01_14-05-09"
    if (file.size() < stamp || file[4] != '-' || file[7] != '-' || file[10] != '_' || file[13] != '-' ||
        file[16] != '-')
        return std::nullopt;
    BackupName name{number_at(file, 0, 4),
                    number_at(file, 5, 2),
                    number_at(file, 8, 2),
                    number_at(file, 11, 2),
                    number_at(file, 14, 2),
                    number_at(file, 17, 2),
                    1};
    if (file.size() > stamp) {
        const std::size_t digits = file.size() - stamp - 1;
        if (file[stamp] != '-' || digits < 1 || digits > 6) return std::nullopt;
        name.sequence = number_at(file, stamp + 1, digits);
        if (name.sequence < 2) return std::nullopt;
    }
    if (name.year < 0 || name.month < 1 || name.month > 12 || name.day < 1 || name.day > 31 || name.hour < 0 ||
        name.hour > 23 || name.minute < 0 || name.minute > 59 || name.second < 0 || name.second > 60)
        return std::nullopt;
    return name;
}

BackupTime time_of(const BackupName& name) {
    std::tm local{};
    local.tm_year = name.year - 1900;
    local.tm_mon = name.month - 1;
    local.tm_mday = name.day;
    local.tm_hour = name.hour;
    local.tm_min = name.minute;
    local.tm_sec = name.second;
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

// Days since 1 January 1970 of a date of the Gregorian calendar.
long days_of(int year, int month, int day) {
    const std::chrono::sys_days days = std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                                       std::chrono::day{static_cast<unsigned>(day)};
    return static_cast<long>(days.time_since_epoch().count());
}

// The backups in `folder`, newest first.
std::vector<NamedBackup> backups_in(Disk& disk, const std::string& folder) {
    std::vector<std::string> entries;
    if (disk.read_directory(folder, entries) != 0) return {};
    std::vector<NamedBackup> backups;
    for (std::string& file : entries) {
        if (const std::optional<BackupName> name = parse_backup_name(file)) backups.push_back({std::move(file), *name});
    }
    std::sort(backups.begin(), backups.end(),
              [](const NamedBackup& a, const NamedBackup& b) { return a.name.key() > b.name.key(); });
    return backups;
}

bool same_second(const BackupName& a, const BackupName& b) {
    return std::tie(a.year, a.month, a.day, a.hour, a.minute, a.second) ==
           std::tie(b.year, b.month, b.day, b.hour, b.minute, b.second);
}

// The data directory as one path, however the settings reach it.
std::optional<std::string> canonical_directory_of(const std::string& address_file) {
    char* real = ::realpath(directory_of(address_file).c_str(), nullptr);
    if (!real) return std::nullopt;
    std::string canonical = real;
    std::free(real);
    return canonical;
}

// Named after the data directory, so that a user looking for a backup by
// hand finds its folder, and told apart from folders of other directories of
// that name by a hash of the whole path.
std::string folder_name_of(const std::string& canonical_directory) {
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(fingerprint_of(canonical_directory).low));
    const std::string name = base_name_of(canonical_directory);
    return name.empty() ? hash : name + "-" + hash;
}

void copy_file(Disk& disk, const std::string& from, const std::string& to) {
    AtomicFileWriter copy(to, 0600, disk);
    if (!read_pieces_if_exists(
            from, [&](std::string_view piece) { copy.write(piece); }, disk))
        throw FileError("read", from, ENOENT);
    copy.commit();
}

void note_no_backup(const std::string& address_file, const char* why) {
    std::fprintf(stderr, "Note: no backup of %s was kept: %s\n", address_file.c_str(), why);
}

}  // namespace

BackupClock& system_clock_for_backups() {
    static SystemClock clock;
    return clock;
}

std::optional<std::string> backup_root_from_environment() {
    // An empty or relative value is to be ignored.
    if (const char* data_home = std::getenv("XDG_DATA_HOME"); data_home && data_home[0] == '/')
        return join_path(data_home, backups_directory_path);
    const char* home = std::getenv("HOME");
    if (!home) return std::nullopt;
    return join_path(join_path(home, ".local/share"), backups_directory_path);
}

// One replace of the address file: its old content kept before the rename,
// and the backup counted, or taken back, after it.
class AddressFileBackups::Keeper final : public ReplacedFileKeeper {
public:
    Keeper(AddressFileBackups& backups, std::string address_file, When when)
        : backups_(backups), address_file_(std::move(address_file)), when_(when) {}

    void before_replace(const std::string& replaced) override {
        try {
            keep(replaced);
        } catch (const std::exception& error) {
            if (when_ == When::always) throw;
            note_no_backup(address_file_, error.what());
        }
    }

    void after_replace(bool replaced) noexcept override {
        if (backup_.empty()) return;
        Disk& disk = backups_.disk_;
        if (!replaced) {
            // The file is as it was: no backup is due for it yet.
            disk.unlink(backup_);
            return;
        }
        // The old inode is the backup's alone now: only now may its mode change.
        if (linked_with_mode_ && *linked_with_mode_ != 0600) {
            const int fd = disk.open(backup_, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
            if (fd >= 0) {
                DescriptorCloser closer(disk, fd);
                disk.fchmod(fd, 0600);
            }
        }
        backups_.kept(address_file_, time_, folder_);
    }

private:
    void keep(const std::string& replaced) {
        Disk& disk = backups_.disk_;
        time_ = backups_.clock_.now();
        folder_ = backups_.make_folder(address_file_);
        BackupName name = name_at(time_, 1);
        // After the newest of the same second, also when the rotation has
        // removed the first ones of it: a name of its own that sorts last.
        for (const NamedBackup& kept : backups_in(disk, folder_)) {
            if (same_second(kept.name, name)) name.sequence = std::max(name.sequence, kept.name.sequence + 1);
        }
        struct stat st;
        for (;; ++name.sequence) {
            backup_ = join_path(folder_, file_name_of(name));
            if (disk.stat(backup_, st) != 0) break;
        }
        if (disk.stat(replaced, st) != 0) throw FileError("read", replaced, errno);
        // A file with other names too may be written in place under one of
        // them, which would change the backup with it: that one is copied.
        // The link needs no sync of its own: the rename that follows is made
        // and synced on the same file system, after it, and a journal
        // commits changes in their order.
        if (st.st_nlink == 1 && disk.link(replaced, backup_) == 0) {
            linked_with_mode_ = st.st_mode & 07777;
            return;
        }
        try {
            copy_file(disk, replaced, backup_);
        } catch (...) {
            backup_.clear();
            throw;
        }
    }

    AddressFileBackups& backups_;
    std::string address_file_;
    When when_;
    BackupTime time_;
    std::string folder_;
    std::string backup_;                      // the backup made, "" for none
    std::optional<mode_t> linked_with_mode_;  // a link's mode, which is the address file's
};

AddressFileBackups::AddressFileBackups(Root root, BackupClock& clock, Disk& disk)
    : root_(std::move(root)), clock_(clock), disk_(disk) {}

AddressFileBackups::~AddressFileBackups() = default;

std::optional<std::string> AddressFileBackups::folder_of(const std::string& address_file) {
    const std::optional<std::string> root = root_();
    if (!root) return std::nullopt;
    const std::optional<std::string> directory = canonical_directory_of(address_file);
    if (!directory) return std::nullopt;
    return join_path(*root, folder_name_of(*directory));
}

std::vector<Backup> AddressFileBackups::list(const std::string& address_file) {
    const std::optional<std::string> folder = folder_of(address_file);
    if (!folder) return {};
    std::vector<Backup> backups;
    for (const NamedBackup& backup : backups_in(disk_, *folder))
        backups.push_back({join_path(*folder, backup.file), time_of(backup.name)});
    return backups;
}

std::unique_ptr<ReplacedFileKeeper> AddressFileBackups::keeper(const std::string& address_file, When when) {
    if (when == When::due) {
        if (schedule_ == Schedule::never) return nullptr;
        const auto last = last_kept_.find(address_file);
        // A clock set back makes one due as well.
        if (schedule_ == Schedule::normal && last != last_kept_.end()) {
            const BackupTime now = clock_.now();
            if (now >= last->second && now - last->second < interval) return nullptr;
        }
    }
    return std::make_unique<Keeper>(*this, address_file, when);
}

std::string AddressFileBackups::make_folder(const std::string& address_file) {
    const std::optional<std::string> root = root_();
    if (!root) throw std::runtime_error("neither XDG_DATA_HOME nor HOME is set");
    const std::optional<std::string> directory = canonical_directory_of(address_file);
    if (!directory) throw FileError("read", directory_of(address_file), errno);
    std::string folder = join_path(*root, folder_name_of(*directory));
    if (const int error = create_directories(folder, disk_, 0700)) throw FileError("write", folder, error);
    return folder;
}

void AddressFileBackups::kept(const std::string& address_file, BackupTime time, const std::string& folder) noexcept {
    try {
        last_kept_[address_file] = time;
        remove_old(folder, time);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Note: old backups in %s were not removed: %s\n", folder.c_str(), error.what());
    }
}

void AddressFileBackups::remove_old(const std::string& folder, BackupTime now) {
    const BackupName today = name_at(now, 1);
    const long today_days = days_of(today.year, today.month, today.day);
    std::set<long> days_with_one;
    std::size_t place = 0;
    for (const NamedBackup& backup : backups_in(disk_, folder)) {
        const long age = today_days - days_of(backup.name.year, backup.name.month, backup.name.day);
        // The newest of each day is the first of that day seen.
        const bool newest_of_day = age >= 0 && age < days_kept && days_with_one.insert(age).second;
        if (place++ < newest_kept || newest_of_day) continue;
        disk_.unlink(join_path(folder, backup.file));
    }
}

AddressFileBackups& automatic_backups() {
    static AddressFileBackups backups;
    return backups;
}

std::string backup_time_text(BackupTime time) {
    const std::tm local = local_time(time);
    char text[32];
    std::snprintf(text, sizeof text, "%d.%d.%d %02d:%02d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900,
                  local.tm_hour, local.tm_min);
    return text;
}

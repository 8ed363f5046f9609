// The address file's backups: kept when a change replaces the file, as a
// second name of the file's old inode or as a copy, private, rotated by a
// clock the test sets, and restored.

#include "store/address_backups.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "faulty_disk.h"
#include "settings/config.h"
#include "store/backup_restore.h"
#include "store/connector.h"
#include "test_files.h"

namespace {

using Operation = FaultyDisk::Operation;

class FakeClock final : public BackupClock {
public:
    BackupTime now() override { return time; }
    BackupTime time;
};

// A moment of local time, in which the backups are named.
BackupTime local(int year, int month, int day, int hour = 12, int minute = 0, int second = 0) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

AddressRecord address(RecordId id, const std::string& name) {
    return {{"record_id", id}, {"aktiv", "x"},  {"firma", ""}, {"name", name},
            {"strasse", "S"},  {"plzort", "P"}, {"email", ""}, {"anzahl", "1"}};
}

std::string file_of(const std::vector<std::string>& names) {
    AddressList records;
    for (const std::string& name : names) records.push_back(address(static_cast<RecordId>(records.size()), name));
    return format_address_file(records);
}

ino_t inode_of(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) throw std::runtime_error("no " + path);
    return st.st_ino;
}

// A HOME with settings whose data directory is a directory of its own, and
// backups in a folder of the test's with a clock it sets.
struct Scene {
    Scene() {
        ::setenv("HOME", home.path().c_str(), 1);
        config = std::make_unique<Config>();
        config->set("json", "path", data.path());
        clock.time = local(2024, 6, 3, 9);
    }

    std::string file() const { return data.file(address_file_name); }
    std::string root() const { return home.file("backups"); }
    // The backups of one run, each with its own memory of the last backup.
    std::unique_ptr<AddressFileBackups> run(Disk& on) {
        return std::make_unique<AddressFileBackups>([this] { return std::optional<std::string>(root()); }, clock, on);
    }
    std::vector<std::string> contents(AddressFileBackups& of) const {
        std::vector<std::string> found;
        for (const Backup& backup : of.list(file())) found.push_back(read_text_file(backup.path));
        return found;
    }
    std::vector<std::string> contents() const { return contents(*backups); }
    // One change of the address file through a store with these backups.
    void change(const std::string& name, AddressFileBackups& through) const {
        JSONConnector store(*config, real_disk(), &through);
        store.update_record(address(0, name));
    }
    void change(const std::string& name) const { change(name, *backups); }

    TempDir home;
    TempDir data;
    std::unique_ptr<Config> config;
    FakeClock clock;
    FaultyDisk disk;  // the backups' disk
    std::unique_ptr<AddressFileBackups> backups = run(disk);
};

// Creating the file replaces nothing; the first replace of a run keeps what
// it replaces, and the next ones only once ten minutes have passed.
TEST(Backups, TheFirstReplaceOfARunKeepsTheOldContentThenOnlyEveryTenMinutes) {
    Scene s;
    JSONConnector store(*s.config, real_disk(), s.backups.get());
    AddressRecord first = address(0, "Anna");
    store.create_new(first);
    EXPECT_EQ(s.contents(), std::vector<std::string>{});
    const std::string one = read_text_file(s.file());

    AddressRecord second = address(0, "Ben");
    store.create_new(second);
    EXPECT_EQ(s.contents(), std::vector<std::string>{one});

    s.clock.time += std::chrono::minutes(9) + std::chrono::seconds(59);
    s.change("Clara");
    EXPECT_EQ(s.contents().size(), 1u) << "a backup before ten minutes have passed";
    const std::string before_ten_minutes = read_text_file(s.file());

    s.clock.time += std::chrono::seconds(1);
    s.change("Dora");
    EXPECT_EQ(s.contents(), (std::vector<std::string>{before_ten_minutes, one}));

    // A clock set back makes a backup due as well.
    s.clock.time -= std::chrono::hours(1);
    const std::string before_set_back = read_text_file(s.file());
    s.change("Emil");
    ASSERT_EQ(s.contents().size(), 3u);
    EXPECT_EQ(s.contents().back(), before_set_back) << "the oldest by its name";

    // The next run backs up at its first replace.
    const std::unique_ptr<AddressFileBackups> next_run = s.run(real_disk());
    const std::string before_next_run = read_text_file(s.file());
    s.clock.time += std::chrono::minutes(1);
    s.change("Fritz", *next_run);
    ASSERT_EQ(s.contents().size(), 4u);
    EXPECT_EQ(s.contents().at(2), before_next_run);
}

// A backup costs no copy where the backup folder can hold a second name of
// the replaced file's old inode; elsewhere, or where the file has another
// name that may be written in place, it is a copy. Either way it is the
// user's alone, and the address file keeps its own mode.
TEST(Backups, ABackupIsTheOldInodeWhereItCanBeElseACopy) {
    struct Case {
        const char* what;
        std::function<void(Scene&)> prepare;
        bool linked;
    };
    for (const Case& c : {
             Case{"the same file system", [](Scene&) {}, true},
             Case{"another file system", [](Scene& s) { s.disk.fail_every(Operation::link, EXDEV); }, false},
             Case{"a file with a second name",
                  [](Scene& s) { std::filesystem::create_hard_link(s.file(), s.data.file("zweiter Name.json")); },
                  false},
         }) {
        Scene s;
        const std::string old_content = file_of({"Anna", "Ben"});
        write_text_file(s.file(), old_content);
        ::chmod(s.file().c_str(), 0644);
        c.prepare(s);
        const ino_t old_inode = inode_of(s.file());

        s.change("Clara");
        const std::vector<Backup> kept = s.backups->list(s.file());
        ASSERT_EQ(kept.size(), 1u) << c.what;
        EXPECT_EQ(read_text_file(kept[0].path), old_content) << c.what;
        EXPECT_EQ(inode_of(kept[0].path) == old_inode, c.linked) << c.what;
        EXPECT_EQ(mode_of(kept[0].path), 0600u) << c.what;
        EXPECT_EQ(mode_of(s.file()), 0644u) << c.what;
        EXPECT_NE(read_text_file(s.file()).find("Clara"), std::string::npos) << c.what;
        if (path_exists(s.data.file("zweiter Name.json"))) {
            EXPECT_EQ(read_text_file(s.data.file("zweiter Name.json")), old_content) << "the other name";
        }
    }
}

// Below $XDG_DATA_HOME when that is an absolute path, else below HOME; one
// folder per data directory, named after it; the folders the user's alone,
// whatever the umask lets through.
TEST(Backups, TheFoldersAreBelowTheUsersDataDirectoryAndTheUsersAlone) {
    Scene s;
    struct Case {
        const char* what;
        std::optional<std::string> xdg_data_home;
        bool home_set;
        std::optional<std::string> expected;
    };
    const std::string h = s.home.path();
    const std::string below_home = h + "/.local/share/quendal-adress-etiketten/Sicherungen";
    for (const Case& c : {
             Case{"XDG_DATA_HOME", h + "/xdg", true, h + "/xdg/quendal-adress-etiketten/Sicherungen"},
             Case{"XDG_DATA_HOME without HOME", h + "/xdg", false, h + "/xdg/quendal-adress-etiketten/Sicherungen"},
             Case{"no XDG_DATA_HOME", std::nullopt, true, below_home},
             Case{"an empty one", "", true, below_home},
             Case{"a relative one", "xdg", true, below_home},
             Case{"neither", std::nullopt, false, std::nullopt},
         }) {
        if (c.xdg_data_home) {
            ::setenv("XDG_DATA_HOME", c.xdg_data_home->c_str(), 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
        if (!c.home_set) ::unsetenv("HOME");
        EXPECT_EQ(backup_root_from_environment(), c.expected) << c.what;
        ::setenv("HOME", h.c_str(), 1);
    }
    ::unsetenv("XDG_DATA_HOME");

    write_text_file(s.file(), file_of({"Anna"}));
    UmaskGuard mask(0);
    AddressFileBackups automatic{backup_root_from_environment, s.clock};
    s.change("Ben", automatic);
    const std::vector<Backup> kept = automatic.list(s.file());
    ASSERT_EQ(kept.size(), 1u);
    const std::filesystem::path folder = std::filesystem::path(kept[0].path).parent_path();
    EXPECT_EQ(folder.parent_path(), below_home);
    EXPECT_TRUE(folder.filename().string().starts_with(std::filesystem::path(s.data.path()).filename().string() + "-"))
        << folder;
    for (const std::filesystem::path& directory :
         {folder, folder.parent_path(), folder.parent_path().parent_path(), std::filesystem::path(h + "/.local")})
        EXPECT_EQ(mode_of(directory), 0700u) << directory;
    EXPECT_EQ(mode_of(kept[0].path), 0600u);

    // Another data directory has a folder of its own.
    TempDir other;
    s.config->set("json", "path", other.path());
    const std::string other_file = join_path(other.path(), address_file_name);
    write_text_file(other_file, file_of({"Zoe"}));
    s.change("Yvonne", automatic);
    const std::vector<Backup> others = automatic.list(other_file);
    ASSERT_EQ(others.size(), 1u);
    EXPECT_NE(std::filesystem::path(others[0].path).parent_path(), folder);
    EXPECT_EQ(read_text_file(others[0].path), file_of({"Zoe"}));
    EXPECT_EQ(automatic.list(s.file()).size(), 1u);
}

// Three changes a day for 45 days: the newest 20 backups stay, and the
// newest of each of the last 30 days; files of others in the folder too.
TEST(Backups, TheNewestTwentyStayAndTheNewestOfEachOfTheLastThirtyDays) {
    Scene s;
    write_text_file(s.file(), file_of({"Anna"}));
    const auto moment = [](int day, int hour) { return local(2024, 5, 1 + day, hour); };
    std::string folder;
    for (int day = 0; day < 45; ++day) {
        for (const int hour : {9, 12, 18}) {
            s.clock.time = moment(day, hour);
            s.change("Ben " + std::to_string(day) + " " + std::to_string(hour));
            if (folder.empty()) {
                folder = std::filesystem::path(s.backups->list(s.file()).at(0).path).parent_path();
                for (const char* name : {"notiz.txt", "2024-05-01_09-00-00.json~"})
                    write_text_file(folder + "/" + name, "des Benutzers");
            }
        }
    }
    // The last day is day 44; the newest 20 reach back to day 38 at noon.
    std::vector<BackupTime> expected;
    for (int day = 44; day >= 39; --day) {
        for (const int hour : {18, 12, 9}) expected.push_back(moment(day, hour));
    }
    expected.push_back(moment(38, 18));
    expected.push_back(moment(38, 12));
    for (int day = 37; day >= 44 - 29; --day) expected.push_back(moment(day, 18));

    std::vector<BackupTime> kept;
    for (const Backup& backup : s.backups->list(s.file())) kept.push_back(backup.time);
    EXPECT_EQ(kept, expected);
    EXPECT_TRUE(path_exists(folder + "/notiz.txt"));
    EXPECT_TRUE(path_exists(folder + "/2024-05-01_09-00-00.json~"));
}

// A backup that cannot be kept is noted on standard error and the change is
// written all the same; nothing was kept, so the next change tries again.
TEST(Backups, ABackupThatCannotBeKeptIsNotedAndTheChangeGoesOn) {
    struct Case {
        const char* what;
        std::function<void(Scene&)> break_once;
    };
    for (const Case& c : {
             Case{"a file where the folder would go", [](Scene& s) { write_text_file(s.root(), "eine Datei"); }},
             Case{"neither a link nor a copy can be made",
                  [](Scene& s) {
                      s.disk.fail(Operation::link, EXDEV);
                      s.disk.fail(Operation::mkostemps, ENOSPC);
                  }},
             Case{"no HOME", [](Scene&) { ::unsetenv("HOME"); }},
         }) {
        Scene s;
        write_text_file(s.file(), file_of({"Anna"}));
        AddressFileBackups run{
            [&s] { return std::getenv("HOME") ? std::optional<std::string>(s.root()) : std::nullopt; }, s.clock,
            s.disk};
        c.break_once(s);
        {
            CapturedStderr captured;
            s.change("Ben", run);
            EXPECT_TRUE(captured.text().starts_with("Note: no backup of " + s.file() + " was kept: "))
                << c.what << ": " << captured.text();
        }
        ::setenv("HOME", s.home.path().c_str(), 1);
        EXPECT_NE(read_text_file(s.file()).find("Ben"), std::string::npos) << c.what;
        EXPECT_EQ(s.contents(run), std::vector<std::string>{}) << c.what;
        std::filesystem::remove_all(s.root());  // mended
        const std::string before = read_text_file(s.file());
        s.change("Clara", run);
        EXPECT_EQ(s.contents(run), std::vector<std::string>{before}) << c.what;
    }
}

// A change that fails at its rename leaves the file as it was: the backup
// made for it goes again, and the next change is still the first.
TEST(Backups, AChangeThatFailsLeavesNoBackup) {
    Scene s;
    const std::string original = file_of({"Anna"});
    write_text_file(s.file(), original);
    FaultyDisk failing;
    failing.fail(Operation::rename, EIO, FaultyDisk::path_is(s.file()));
    JSONConnector store(*s.config, failing, s.backups.get());
    EXPECT_THROW(store.update_record(address(0, "Ben")), FileError);
    EXPECT_EQ(read_text_file(s.file()), original);
    EXPECT_EQ(s.contents(), std::vector<std::string>{});
    store.update_record(address(0, "Clara"));
    EXPECT_EQ(s.contents(), std::vector<std::string>{original});
}

// A restore keeps the file it replaces, however recent the last backup, and
// puts the backup's bytes in its place; the store then holds its records.
TEST(Backups, ARestoreBacksUpTheCurrentFileAndPutsTheBackupInItsPlace) {
    Scene s;
    const std::string original = file_of({"Anna", "Ben"});
    write_text_file(s.file(), original);
    s.change("Clara");
    s.clock.time += std::chrono::minutes(1);
    s.change("Dora");
    const std::string current = read_text_file(s.file());
    ASSERT_EQ(s.contents(), std::vector<std::string>{original});

    JSONConnector store(*s.config, real_disk(), s.backups.get());
    s.clock.time += std::chrono::minutes(1);
    restore_backup(store, s.backups->list(s.file()).at(0));
    EXPECT_EQ(read_text_file(s.file()), original);
    EXPECT_EQ(s.contents(), (std::vector<std::string>{current, original}));
    const AddressList records = store.get_all();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(text_of(records[1], "name"), "Ben");
}

// A restore writes nothing when the file it replaces cannot be kept first,
// or when the backup is gone or no address file.
TEST(Backups, ARestoreThatCannotKeepTheCurrentFileOrReadTheBackupWritesNothing) {
    Scene s;
    const std::string original = file_of({"Anna"});
    write_text_file(s.file(), original);
    s.change("Ben");
    const std::string current = read_text_file(s.file());
    const Backup backup = s.backups->list(s.file()).at(0);
    JSONConnector store(*s.config, real_disk(), s.backups.get());

    s.disk.fail(Operation::link, EXDEV);
    s.disk.fail(Operation::write, ENOSPC);
    EXPECT_THROW(restore_backup(store, backup), FileError);
    EXPECT_EQ(read_text_file(s.file()), current);
    EXPECT_EQ(s.contents(), std::vector<std::string>{original});

    write_text_file(backup.path, "[{\"record_id\": 0,");
    try {
        restore_backup(store, backup);
        ADD_FAILURE() << "a damaged backup was restored";
    } catch (const AddressFileError& error) {
        EXPECT_NE(std::string(error.what()).find(backup.path), std::string::npos) << error.what();
    }
    std::filesystem::remove(backup.path);
    EXPECT_THROW(restore_backup(store, backup), FileError);
    EXPECT_EQ(read_text_file(s.file()), current);
    EXPECT_EQ(s.contents(), std::vector<std::string>{});
}

// Two backups in the same second, as restores one after the other make
// them, both stay, the later one first.
TEST(Backups, BackupsOfTheSameSecondKeepNamesOfTheirOwn) {
    Scene s;
    write_text_file(s.file(), file_of({"Anna"}));
    JSONConnector store(*s.config, real_disk(), s.backups.get());
    const std::vector<std::string> versions = {file_of({"Ben"}), file_of({"Clara"}), file_of({"Dora"})};
    for (const std::string& version : versions) store.restore(version, "Test");
    EXPECT_EQ(s.contents(), (std::vector<std::string>{versions[1], versions[0], file_of({"Anna"})}));
}

// More of them than the rotation keeps: the ones it removed first do not
// give their names to later ones, which would sort before the backups kept.
TEST(Backups, BackupsOfTheSameSecondBeyondTheRotationStayInTheirOrder) {
    Scene s;
    write_text_file(s.file(), file_of({"Anna"}));
    JSONConnector store(*s.config, real_disk(), s.backups.get());
    std::vector<std::string> versions;
    for (int i = 0; i < 25; ++i) {
        versions.push_back(file_of({"Version " + std::to_string(i)}));
        store.restore(versions.back(), "Test");
    }
    // Anna and versions 0 to 23 were backed up; the newest twenty stay.
    const std::vector<std::string> expected(versions.rbegin() + 1, versions.rbegin() + 21);
    EXPECT_EQ(s.contents(), expected);
}

// At a start with a damaged address file: the newest backup that reads is
// offered, the damaged file keeps a name with the time, and the backup takes
// its place; a restore that fails gives the damaged file its name back.
TEST(Backups, ADamagedFileMakesWayForTheNewestBackupThatReads) {
    Scene s;
    write_text_file(s.file(), file_of({"Anna", "Ben"}));
    s.change("Clara");
    s.clock.time += std::chrono::minutes(10);
    s.change("Dora");
    const std::vector<Backup> kept = s.backups->list(s.file());
    ASSERT_EQ(kept.size(), 2u);
    write_text_file(kept[0].path, "kaputt");
    const std::string damaged = "[{\"record_id\": 0, \"name\": ";
    write_text_file(s.file(), damaged);

    const std::optional<ReadableBackup> offered = newest_readable_backup(kept);
    ASSERT_TRUE(offered.has_value());
    EXPECT_EQ(offered->backup.path, kept[1].path);
    EXPECT_EQ(offered->addresses, 2u);
    EXPECT_EQ(offered->text, file_of({"Anna", "Ben"}));

    const std::string kept_as = damaged_file_name(s.file(), local(2024, 6, 3, 9, 5, 7));
    EXPECT_EQ(kept_as, s.file() + ".beschädigt-20240603-090507");
    FaultyDisk failing;
    failing.fail_every(Operation::mkostemps, ENOSPC, FaultyDisk::temporary_of(s.file()));
    JSONConnector failing_store(*s.config, failing, s.backups.get());
    EXPECT_THROW(restore_over_damaged(failing_store, *offered, kept_as, failing), FileError);
    EXPECT_EQ(read_text_file(s.file()), damaged);
    EXPECT_FALSE(path_exists(kept_as));

    JSONConnector store(*s.config, real_disk(), s.backups.get());
    restore_over_damaged(store, *offered, kept_as);
    EXPECT_EQ(read_text_file(kept_as), damaged);
    EXPECT_EQ(read_text_file(s.file()), offered->text);
    EXPECT_EQ(store.get_all().size(), 2u);
    EXPECT_EQ(damaged_file_name(s.file(), local(2024, 6, 3, 9, 5, 7)), kept_as + "-2") << "a name already taken";

    for (const Backup& backup : kept) write_text_file(backup.path, "[");
    EXPECT_FALSE(newest_readable_backup(kept).has_value());
}

TEST(BackupTexts, AsTheUserReadsThem) {
    EXPECT_EQ(backup_time_text(local(2024, 6, 3, 9, 5, 7)), "3.6.2024 09:05");
    EXPECT_EQ(backup_time_text(local(2024, 12, 24, 18, 30)), "24.12.2024 18:30");
    EXPECT_EQ(addresses_text(1), "1 Adresse");
    EXPECT_EQ(addresses_text(57), "57 Adressen");
    EXPECT_EQ(addresses_text(0), "0 Adressen");
    EXPECT_EQ(difference_text(60, 57), "3 mehr");
    EXPECT_EQ(difference_text(55, 57), "2 weniger");
    EXPECT_EQ(difference_text(57, 57), "gleich viele");

    const ReadableBackup backup{{"/x/2024-06-03_09-05-07.json", local(2024, 6, 3, 9, 5, 7)}, "[]", 12};
    EXPECT_EQ(damaged_start_question("Die Adressdatei /d/a.json ist beschädigt: sie ist kaputt.", backup,
                                     "/d/a.json.beschädigt-20240604-100000"),
              "Die Adressdatei /d/a.json ist beschädigt: sie ist kaputt.\n\nSoll der Stand vom 3.6.2024 09:05 (12 "
              "Adressen) wiederhergestellt werden? Die beschädigte Datei bleibt als "
              "/d/a.json.beschädigt-20240604-100000 erhalten.");
    const std::string without = damaged_start_without_backup("Die Adressdatei /d/a.json ist beschädigt.", "/d/a.json");
    EXPECT_TRUE(without.starts_with("Die Adressdatei /d/a.json ist beschädigt.\n\n")) << without;
    EXPECT_NE(without.find("Du kannst die Datei /d/a.json mit einem Texteditor an der genannten Stelle korrigieren"),
              std::string::npos)
        << without;
}

// The list of former states counts each backup's addresses without reading
// them; one that holds no list, or is gone, cannot be restored.
TEST(Backups, TheListCountsEachBackupsAddresses) {
    Scene s;
    write_text_file(s.file(), file_of({"Anna", "Ben", "Clara"}));
    for (const char* name : {"Dora", "Emil", "Fritz"}) {
        s.change(name);
        s.clock.time += std::chrono::minutes(10);
    }
    const std::vector<Backup> kept = s.backups->list(s.file());
    ASSERT_EQ(kept.size(), 3u);
    write_text_file(kept[1].path, "{\"keine\": \"Liste\"}");
    std::filesystem::remove(kept[2].path);
    std::vector<std::optional<std::size_t>> counts;
    for (const BackupSummary& summary : summarize_backups(kept)) counts.push_back(summary.addresses);
    EXPECT_EQ(counts, (std::vector<std::optional<std::size_t>>{3, std::nullopt, std::nullopt}));
}

}  // namespace

// The lock on the data directory: one holder at a time, nothing written into
// the directory, the holder named, and the lock gone with its process.

#include "system/directory_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "faulty_disk.h"
#include "test_files.h"

// POSIX leaves it to the program to declare environ. The spawn test passes it on, so that the
// started program gets this process's environment.
extern char** environ;

namespace {

using State = DirectoryLock::State;

// A child process that takes the lock, reports that it holds it and then
// waits to be killed.
pid_t start_holder(const std::string& directory) {
    // The pipe is a handshake: the parent's read blocks until the child has tried for the lock, so
    // a caller that gets a pid back can count on the lock being held.
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        DirectoryLock lock(directory);
        const char state = lock.state() == State::held ? 'h' : 'x';
        if (write(ready[1], &state, 1) != 1) _exit(1);
        // The loop never leaves the scope of the lock, so its destructor never runs here. Only the
        // end of the process can release it.
        for (;;) pause();
    }
    // With the parent's copy of the write end closed, a child that dies before it reports gives
    // end of file here instead of a read that blocks forever.
    close(ready[1]);
    char state = 0;
    const bool held = read(ready[0], &state, 1) == 1 && state == 'h';
    close(ready[0]);
    if (!held) {
        ADD_FAILURE() << "the child could not take the lock";
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return -1;
    }
    return child;
}

// Waiting matters as much as the signal: once waitpid returns, the child has ended and its
// descriptors are closed, so a caller may try for the lock at once.
void kill_and_reap(pid_t child) {
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
}

TEST(DirectoryLock, OneHolderAtATimeAndNothingWrittenIntoTheDirectory) {
    TempDir dir;
    write_text_file(dir.file("quendal-adress-etiketten-verwaltung-v7.json"), "[]");
    const auto entries = entries_of(dir.path());
    {
        DirectoryLock first(dir.path());
        ASSERT_EQ(first.state(), State::held);
        // Another open of the directory, as a second copy would make.
        DirectoryLock second(dir.path() + "/");
        // A flock belongs to one open of the directory, not to the process, so a second open
        // conflicts even within the same process. The holder named is then this process itself.
        EXPECT_EQ(second.state(), State::taken);
        EXPECT_EQ(second.holder(), getpid());
        EXPECT_EQ(entries_of(dir.path()), entries);
    }
    DirectoryLock again(dir.path());
    EXPECT_EQ(again.state(), State::held);
    EXPECT_EQ(entries_of(dir.path()), entries);
}

TEST(DirectoryLock, AnEmptyPathIsTheWorkingDirectory) {
    TempDir dir;
    const auto working_directory = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    {
        DirectoryLock here("");
        EXPECT_EQ(here.state(), State::held);
        // That the same directory is taken under its full path shows that "" locked this one and
        // not some other.
        EXPECT_EQ(DirectoryLock(dir.path()).state(), State::taken);
    }
    // The working directory belongs to the whole process, so later tests would inherit it. The
    // checks above are EXPECTs, which do not return on failure, so this line is still reached.
    std::filesystem::current_path(working_directory);
}

TEST(DirectoryLock, ADirectoryThatIsNotThereNeedsNoLock) {
    TempDir dir;
    write_text_file(dir.file("a file"), "");
    // In turn: the last part is missing, a parent is missing, a regular file stands in the
    // directory's place, and a regular file stands where a parent should be.
    for (const std::string& path :
         {dir.file("missing"), dir.file("missing/deeper"), dir.file("a file"), dir.file("a file/below")}) {
        SCOPED_TRACE(path);
        DirectoryLock lock(path);
        EXPECT_EQ(lock.state(), State::no_directory);
        EXPECT_EQ(lock.holder(), std::nullopt);
    }
}

TEST(DirectoryLock, AnotherProcessIsNamedAndItsLockGoesWithItWhenKilled) {
    TempDir dir;
    const pid_t holder = start_holder(dir.path());
    ASSERT_GT(holder, 0);
    {
        DirectoryLock lock(dir.path());
        EXPECT_EQ(lock.state(), State::taken);
        EXPECT_EQ(lock.holder(), holder);
    }
    kill_and_reap(holder);
    DirectoryLock lock(dir.path());
    EXPECT_EQ(lock.state(), State::held);
    EXPECT_EQ(entries_of(dir.path()), std::set<std::string>{});
}

TEST(DirectoryLock, AProgramStartedByTheHolderDoesNotKeepTheLock) {
    TempDir dir;
    pid_t program = -1;
    {
        DirectoryLock lock(dir.path());
        ASSERT_EQ(lock.state(), State::held);
        // A flock lasts until it is unlocked or the last descriptor of that open is closed, and a
        // started program inherits each descriptor not marked close-on-exec. The spawn gets no
        // file actions that would close one, so the result depends on the lock alone. The 60
        // seconds keep the program running past the check.
        const char* argv[] = {"sleep", "60", nullptr};
        ASSERT_EQ(posix_spawnp(&program, "sleep", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    }
    // Released with its holder, although the program still runs.
    EXPECT_EQ(DirectoryLock(dir.path()).state(), State::held);
    kill_and_reap(program);
}

// Without read permission the directory cannot be opened for the lock. Root
// reads everything, so then a child process checks as the user nobody.
TEST(DirectoryLock, ADirectoryWithoutReadPermissionIsUnavailable) {
    TempDir dir;
    const std::string locked_out = dir.file("no read");
    std::filesystem::create_directory(locked_out);
    // Others need search permission on the parent. Without it the user nobody would be stopped
    // there, with the same EACCES, and the test would pass without reaching the unreadable
    // directory.
    ASSERT_EQ(chmod(dir.path().c_str(), 0711), 0);
    ASSERT_EQ(chmod(locked_out.c_str(), 0333), 0);
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0) {
            setfsuid(65534);
            // setfsuid reports no error, it only returns the previous id. A second call with the
            // invalid id -1 changes nothing and so reveals whether the first one took effect.
            if (setfsuid(static_cast<uid_t>(-1)) != 65534) _exit(2);
        }
        DirectoryLock lock(locked_out);
        // A failed EXPECT in the child would not reach the parent, so the result travels as the
        // exit status: 0 as expected, 1 a wrong state or error, 2 no change of user. _exit also
        // skips the rest of the test and its destructors in the child.
        _exit(lock.state() == State::unavailable && lock.error_number() == EACCES ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 2) << "could not act as the user nobody";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    chmod(locked_out.c_str(), 0755);
}

// Each way opening or locking the directory can fail.
TEST(DirectoryLock, FailuresGiveTheirState) {
    using Operation = FaultyDisk::Operation;
    struct Case {
        const char* what;
        Operation operation;
        int error;
        State state;
    };
    for (const Case& c : {Case{"no such directory", Operation::open, ENOENT, State::no_directory},
                          Case{"a file on the path", Operation::open, ENOTDIR, State::no_directory},
                          Case{"no read permission", Operation::open, EACCES, State::unavailable},
                          Case{"no descriptor left", Operation::open, EMFILE, State::unavailable},
                          Case{"a file system without locks", Operation::flock, ENOLCK, State::unavailable},
                          Case{"someone else holds it", Operation::flock, EWOULDBLOCK, State::taken},
                          // A signal during the attempt: it is tried again.
                          Case{"interrupted", Operation::flock, EINTR, State::held}}) {
        TempDir dir;
        FaultyDisk disk;
        // The fault is given once and for this path only. In the EINTR row the first flock fails
        // and the repeated one succeeds, so the state is held with one failure counted.
        disk.fail(c.operation, c.error, FaultyDisk::path_is(dir.path()));
        DirectoryLock lock(dir.path(), disk);
        EXPECT_EQ(lock.state(), c.state) << c.what;
        if (c.state == State::unavailable) {
            EXPECT_EQ(lock.error_number(), c.error) << c.what;
        }
        // This holds for the EWOULDBLOCK row too: the state is taken, but no process really has
        // the lock, so there is no one to name.
        EXPECT_EQ(lock.holder(), std::nullopt) << c.what;
        EXPECT_EQ(disk.failures(), 1) << c.what;
        // Only a held lock keeps another one off.
        EXPECT_EQ(DirectoryLock(dir.path()).state(), c.state == State::held ? State::taken : State::held) << c.what;
    }
}

// The lock is taken all the same when /proc/locks cannot say by whom.
TEST(DirectoryLock, AHolderThatCannotBeLookedUpIsNotNamed) {
    using Operation = FaultyDisk::Operation;
    TempDir dir;
    const pid_t holder = start_holder(dir.path());
    ASSERT_GT(holder, 0);
    for (const auto& [operation, error] : {std::pair{Operation::open, EACCES}, std::pair{Operation::read, EIO}}) {
        FaultyDisk disk;
        // Every attempt would fail, so the count of one below shows that the lookup gives up at
        // the first error. The state stays taken because the refused flock decides it, not the
        // lookup.
        disk.fail_every(operation, error, FaultyDisk::path_is("/proc/locks"));
        DirectoryLock lock(dir.path(), disk);
        EXPECT_EQ(lock.state(), State::taken) << strerrorname_np(error);
        EXPECT_EQ(lock.holder(), std::nullopt) << strerrorname_np(error);
        EXPECT_EQ(disk.failures(), 1) << strerrorname_np(error);
    }
    kill_and_reap(holder);
}

TEST(FlockHolder, FindsTheFlockOnThisFileOnly) {
    // /proc/locks prints the device numbers in hexadecimal and the inode in decimal, so this file
    // appears there as 103:2f:4711.
    const dev_t device = makedev(0x103, 0x2f);
    const ino_t inode = 4711;
    struct Case {
        std::string text;
        std::optional<pid_t> holder;
    };
    // Besides the matching line, the table covers a last line without a newline, other kinds of
    // lock on the same file, and malformed lines: a pid of "x", a line cut short and an empty one
    // must give no holder rather than an error.
    const std::vector<Case> cases = {
        {"1: FLOCK  ADVISORY  WRITE 1234 103:2f:4711 0 EOF\n", 1234},
        {"1: POSIX  ADVISORY  WRITE 99 103:2f:4711 0 EOF\n"
         "2: FLOCK  ADVISORY  WRITE 1234 103:2f:4711 0 EOF",
         1234},
        {"1: FLOCK  ADVISORY  WRITE 1234 103:2f:4712 0 EOF\n", std::nullopt},  // another inode
        {"1: FLOCK  ADVISORY  WRITE 1234 103:2e:4711 0 EOF\n", std::nullopt},  // another device
        {"1: FLOCK  ADVISORY  WRITE 1234 102:2f:4711 0 EOF\n", std::nullopt},
        {"1: OFDLCK ADVISORY  WRITE -1 103:2f:4711 0 EOF\n", std::nullopt},
        {"1: FLOCK  ADVISORY  WRITE 1234 103:2f:4711 0 EOF\n"
         "1: -> FLOCK  ADVISORY  WRITE 555 103:2f:4711 0 EOF\n",
         1234},  // a waiting request holds nothing
        {"1: -> FLOCK  ADVISORY  WRITE 555 103:2f:4711 0 EOF\n", std::nullopt},
        {"", std::nullopt},
        {"1: FLOCK  ADVISORY  WRITE x 103:2f:4711 0 EOF\n1: FLOCK\n\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(flock_holder(c.text, device, inode), c.holder);
    }
}

}  // namespace

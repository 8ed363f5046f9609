/*
 * Checks path joining, whole-file reading and atomic replacement against real files, with a new
 * TempDir for each test or case that touches the disk. The write tests compare contents,
 * permission bits and the directory's entries, so a temporary file left behind fails them as
 * surely as wrong bytes do. Subjects that need another user or a lowered process limit run in a
 * child. Expectations failing there would not reach the parent's test result, so the child's
 * verdict comes back as a string or an exit status.
 */
#include "atomic_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_files.h"

namespace {

// What a subject run in a child found wrong: "" when `failed` is false.
std::string check(bool failed, const std::string& what) { return failed ? what + "; " : std::string(); }

}  // namespace

TEST(JoinPath, JoinsWithExactlyOneSlash) {
    struct Case {
        std::string directory, name, expected;
    };
    // One slash is added unless the directory is empty or already ends in one. Slashes already
    // there are not collapsed ("a//" and "b" give "a//b"), and "~" stays literal.
    for (const Case& c : std::initializer_list<Case>{{"", "a.json", "a.json"},
                                                     {"dir", "a.json", "dir/a.json"},
                                                     {"dir/", "a.json", "dir/a.json"},
                                                     {"/", "a.json", "/a.json"},
                                                     {"~/data", "a.json", "~/data/a.json"},
                                                     {"a//", "b", "a//b"}}) {
        EXPECT_EQ(join_path(c.directory, c.name), c.expected) << "directory " << c.directory;
    }
}

TEST(FileErrorTest, MessageNamesActionPathAndReason) {
    // The error number is passed in rather than read from errno, and the action word becomes part
    // of the message.
    FileError error("write", "/x/y.json", ENOSPC);
    EXPECT_STREQ(error.what(), (std::string("Could not write file /x/y.json: ") + std::strerror(ENOSPC)).c_str());
    EXPECT_EQ(error.path(), "/x/y.json");
    EXPECT_EQ(error.error_number(), ENOSPC);
}

TEST(ReadFileIfExists, ReturnsTheBytesUnchanged) {
    TempDir dir;
    // The explicit length is needed because the text holds a NUL: without it the string would end
    // after "a". The bytes that are not valid UTF-8 and the "\r\n" must come back unconverted.
    std::string content("a\0b\r\n\xff\xfe \xc3\xa4", 10);
    write_text_file(dir.file("f"), content);
    EXPECT_EQ(read_file_if_exists(dir.file("f")), content);
    write_text_file(dir.file("empty"), "");
    // An empty file gives an empty string, which is distinct from the nullopt of a missing one.
    EXPECT_EQ(read_file_if_exists(dir.file("empty")), std::string());
}

TEST(ReadFileIfExists, MissingFileOrDirectoryGivesNothing) {
    TempDir dir;
    write_text_file(dir.file("plain"), "x");
    EXPECT_EQ(read_file_if_exists(dir.file("missing")), std::nullopt);
    EXPECT_EQ(read_file_if_exists(dir.file("no-dir/missing")), std::nullopt);
    // A file where a directory should be (ENOTDIR) counts as missing too.
    EXPECT_EQ(read_file_if_exists(dir.file("plain/missing")), std::nullopt);
}

TEST(ReadFileIfExists, DirectoryInTheFilesPlaceThrows) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("d"));
    try {
        // Something exists at this path, so it must be reported and not pass for a missing file.
        read_file_if_exists(dir.file("d"));
        FAIL() << "no FileError";
    } catch (const FileError& e) {
        EXPECT_EQ(e.error_number(), EISDIR);
        EXPECT_EQ(std::string(e.what()), "Could not read file " + dir.file("d") + ": " + std::strerror(EISDIR));
    }
}

TEST(ReadFileIfExists, UnreadableFileThrows) {
    TempDir dir;
    write_text_file(dir.file("secret"), "x");
    ::chmod(dir.file("secret").c_str(), 0);
    // Root bypasses permission bits, so mode 0 would not stop the read if the tests ran as root.
    hand_to_ordinary_user(dir.path());
    EXPECT_EQ(as_ordinary_user([&]() -> std::string {
                  try {
                      read_file_if_exists(dir.file("secret"));
                      return "no FileError";
                  } catch (const FileError& e) {
                      return check(e.error_number() != EACCES, std::string("error ") + e.what());
                  }
              }),
              "");
}

TEST(WriteFileAtomically, CreatesFileWithUmaskModeAndNoLeftovers) {
    TempDir dir;
    std::string big(1 << 20, 'q');
    // A NUL in the middle shows up any step that treats the content as a C string, since it would
    // cut the file at 12345 bytes.
    big[12345] = '\0';
    {
        // A new file gets 0666 less the umask: 0666 & ~027 = 0640. The 0600 that mkstemp gives a
        // temporary file must not survive.
        UmaskGuard mask(027);
        write_file_atomically(dir.file("new.json"), big);
    }
    EXPECT_EQ(read_text_file(dir.file("new.json")), big);
    EXPECT_EQ(mode_of(dir.file("new.json")), 0640u);
    EXPECT_EQ(entries_of(dir.path()), std::set<std::string>{"new.json"});

    UmaskGuard mask(0);
    write_file_atomically(dir.file("open.json"), "");
    EXPECT_EQ(mode_of(dir.file("open.json")), 0666u);
    EXPECT_EQ(read_text_file(dir.file("open.json")), "");
}

TEST(WriteFileAtomically, ReplacementKeepsThePermissionBits) {
    TempDir dir;
    UmaskGuard mask(022);
    // Longer than the new text, so overwriting in place without truncating would leave a visible
    // tail.
    write_text_file(dir.file("f"), "old content that is longer");
    ::chmod(dir.file("f").c_str(), 0604);
    write_file_atomically(dir.file("f"), "new");
    EXPECT_EQ(read_text_file(dir.file("f")), "new");
    // 0604 cannot come from the umask, which would give 0666 & ~022 = 0644, so it must have been
    // taken from the old file.
    EXPECT_EQ(mode_of(dir.file("f")), 0604u);
}

TEST(WriteFileAtomically, SymbolicLinksStayAndTheirTargetGetsTheContent) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("links"));
    std::filesystem::create_directories(dir.file("data"));
    write_text_file(dir.file("data/real.json"), "old");
    ::chmod(dir.file("data/real.json").c_str(), 0640);
    // A relative link in another directory, and a link to that link.
    std::filesystem::create_symlink("../data/real.json", dir.file("links/a.json"));
    std::filesystem::create_symlink("links/a.json", dir.file("b.json"));

    // Two links are followed, each relative to its own directory: b.json to links/a.json, then
    // "../data/real.json" from links, not from the directory of b.json.
    write_file_atomically(dir.file("b.json"), "new");

    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("b.json")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("links/a.json")));
    EXPECT_EQ(std::filesystem::read_symlink(dir.file("links/a.json")), "../data/real.json");
    EXPECT_EQ(read_text_file(dir.file("data/real.json")), "new");
    EXPECT_EQ(mode_of(dir.file("data/real.json")), 0640u);
    EXPECT_EQ(entries_of(dir.file("data")), std::set<std::string>{"real.json"});
    EXPECT_EQ(entries_of(dir.file("links")), std::set<std::string>{"a.json"});
}

TEST(WriteFileAtomically, DanglingLinkGetsItsTargetCreated) {
    TempDir dir;
    std::filesystem::create_symlink("target.json", dir.file("link.json"));
    // The target's name is resolved beside the link even though nothing exists there yet.
    write_file_atomically(dir.file("link.json"), "content");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.json")));
    EXPECT_EQ(read_text_file(dir.file("target.json")), "content");
}

TEST(WriteFileAtomically, FailuresThrowAndLeaveEverythingAsItWas) {
    struct Case {
        const char* what;
        std::string relative_path;
        int expected_errno;
    };
    for (const Case& c : {Case{"directory in the file's place", "dir", EISDIR},
                          Case{"missing directory", "missing/f.json", ENOENT},
                          Case{"file as directory", "plain/f.json", ENOTDIR},
                          Case{"link to a directory", "dirlink", EISDIR}}) {
        TempDir dir;
        std::filesystem::create_directory(dir.file("dir"));
        write_text_file(dir.file("dir/inside"), "kept");
        write_text_file(dir.file("plain"), "plain content");
        std::filesystem::create_directory_symlink("dir", dir.file("dirlink"));
        auto before = entries_of(dir.path());

        try {
            write_file_atomically(dir.file(c.relative_path), "new content");
            ADD_FAILURE() << c.what << ": no FileError";
        } catch (const FileError& e) {
            EXPECT_EQ(e.error_number(), c.expected_errno) << c.what;
            // The error names the path the caller gave, also for "dirlink", where the obstacle is
            // the directory behind the link.
            EXPECT_EQ(e.path(), dir.file(c.relative_path)) << c.what;
            EXPECT_EQ(std::string(e.what()), "Could not write file " + dir.file(c.relative_path) + ": " +
                                                 std::strerror(c.expected_errno))
                << c.what;
        }
        EXPECT_EQ(entries_of(dir.path()), before) << c.what;
        // Looks inside the directory too, where a temporary file made through "dirlink" would
        // land.
        EXPECT_EQ(entries_of(dir.file("dir")), std::set<std::string>{"inside"}) << c.what;
        EXPECT_EQ(read_text_file(dir.file("plain")), "plain content") << c.what;
    }
}

TEST(WriteFileAtomically, WriteBeyondTheFileSizeLimitKeepsTheOldFile) {
    TempDir dir;
    std::string path = dir.file("f.json");
    write_text_file(path, "old content");

    // The limit is set in a child because it applies to the whole process and an unprivileged
    // process cannot raise its hard limit again. The child leaves through _exit, so it runs no
    // destructor on the directory the parent still inspects and does not go on as a second test
    // runner. Status 0 means EFBIG was reported; 10 to 13 tell the other outcomes apart.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Without ignoring SIGXFSZ the kernel would kill the child instead of
        // failing the write with EFBIG.
        std::signal(SIGXFSZ, SIG_IGN);
        // Of the 100000 bytes only 4096 fit, so a write may first succeed in part and the next one
        // fail with EFBIG. The short count must not be taken for success.
        struct rlimit limit = {4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(10);
        try {
            write_file_atomically(path, std::string(100000, 'x'));
            ::_exit(11);
        } catch (const FileError& e) {
            ::_exit(e.error_number() == EFBIG ? 0 : 12);
        } catch (...) {
            ::_exit(13);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "child killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_text_file(path), "old content");
    EXPECT_EQ(entries_of(dir.path()), std::set<std::string>{"f.json"});
}

TEST(AtomicFileWriter, WritesBesideTheTargetAndOnlyCommitReplacesIt) {
    TempDir dir;
    std::string path = dir.file("f.json");
    write_text_file(path, "old");
    {
        AtomicFileWriter writer(path);
        writer.write("part one, ");
        // An empty piece between two others must change nothing.
        writer.write("");
        writer.write("part two");
        auto names = entries_of(dir.path());
        // An ASSERT, because names.begin() is dereferenced below and needs one entry left after
        // the erase.
        ASSERT_EQ(names.size(), 2u);
        names.erase("f.json");
        // rfind with position 0 is a prefix test: the temporary file sits in the target's own
        // directory as ".f.json" plus a suffix. A rename is atomic only within one file system.
        EXPECT_EQ(names.begin()->rfind(".f.json", 0), 0u) << *names.begin();
        EXPECT_EQ(read_text_file(path), "old");
        writer.commit();
    }
    EXPECT_EQ(read_text_file(path), "part one, part two");
    EXPECT_EQ(entries_of(dir.path()), std::set<std::string>{"f.json"});

    {
        // Destroyed without commit, the writer must remove its temporary file and leave the target
        // alone.
        AtomicFileWriter abandoned(path);
        abandoned.write("never committed");
    }
    EXPECT_EQ(read_text_file(path), "part one, part two");
    EXPECT_EQ(entries_of(dir.path()), std::set<std::string>{"f.json"});
}

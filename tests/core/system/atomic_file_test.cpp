/*
 * Tests path joining, the three ways of reading a file and the atomic writer, on real files in
 * temporary directories. A typical case sets up content, modes, owners or links, does one read or
 * write, then compares content, permission bits and the directory's entries, so that a leftover
 * temporary file shows as well as wrong content. Where permissions matter, the subject runs
 * through as_ordinary_user and returns its problems as text, which must be empty. FaultyDisk makes
 * chosen system calls fail on demand. Tests that give files or links to another user are skipped
 * without root.
 */
#include "system/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "faulty_disk.h"
#include "test_files.h"

namespace {

// What a subject run in a child found wrong: "" when `failed` is false.
std::string check(bool failed, const std::string& what) { return failed ? what + "; " : std::string(); }

}  // namespace

// A slash is added only when the directory is not empty and does not end in one. An empty
// directory gives the bare name, since "/a.json" would mean the root. Slashes already there stay,
// so "a//" gives "a//b", and "~" is not expanded.
TEST(JoinPath, JoinsWithExactlyOneSlash) {
    struct Case {
        std::string directory, name, expected;
    };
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
    // The action becomes the verb of the message. The error number is kept beside the text, so
    // that a caller can tell ENOSPC from other reasons without parsing what().
    FileError error("write", "/x/y.json", ENOSPC);
    EXPECT_STREQ(error.what(), (std::string("Could not write file /x/y.json: ") + std::strerror(ENOSPC)).c_str());
    EXPECT_EQ(error.path(), "/x/y.json");
    EXPECT_EQ(error.error_number(), ENOSPC);
}

// The file read in pieces, put together again; nullopt when it is not there.
std::optional<std::string> read_in_pieces(const std::string& path) {
    std::string content;
    // The piece is appended at once, as a string_view does not own its bytes. An empty file ends
    // as an empty string, which callers can tell from nullopt for a missing one.
    if (!read_pieces_if_exists(path, [&](std::string_view piece) { content += piece; })) return std::nullopt;
    return content;
}

// The file read in order to its end, as its reader sees the bytes; nullopt
// when it is not there.
std::optional<std::string> read_in_order(const std::string& path) {
    // Declared before the file, so that it outlives the callback that holds a reference to it.
    std::string seen;
    const auto file = open_in_order_if_exists(path, [&](std::string_view bytes) { seen += bytes; });
    if (!file) return std::nullopt;
    file->read_to_end();
    return seen;
}

TEST(ReadFileIfExists, ReturnsTheBytesUnchanged) {
    TempDir dir;
    // The length is given because the text holds a NUL byte: without it the string would end after
    // "a". Carriage return, bytes that are no UTF-8 and a two-byte character would each show a
    // conversion on the way.
    std::string content("a\0b\r\n\xff\xfe \xc3\xa4", 10);
    std::string large(3 * (1 << 20) + 17, 'x');  // several pieces and a rest
    // Marks every 4099th byte with a changing value (0, 83, 166, ...). In a text of nothing but
    // "x", pieces that were swapped or repeated could go unnoticed.
    for (std::size_t i = 0; i < large.size(); i += 4099) large[i] = static_cast<char>(i % 251);
    for (const std::string& text : {content, std::string(), large}) {
        write_text_file(dir.file("f"), text);
        EXPECT_EQ(read_file_if_exists(dir.file("f")), text);
        EXPECT_EQ(read_in_pieces(dir.file("f")), text);
        EXPECT_EQ(read_in_order(dir.file("f")), text);
    }
}

// What cannot be read: a file that is not there (also where a file stands in
// place of a directory) is nothing; anything else is an error with its
// reason. Read with an ordinary user's rights, which the file's mode binds.
TEST(ReadFileIfExists, WhatCannotBeReadIsNothingOrAnError) {
    struct Case {
        const char* what;
        std::string relative_path;
        int expected_errno;  // 0: nothing, no error
    };
    // ENOENT and ENOTDIR both count as "not there": "no-dir/missing" gives the first,
    // "plain/missing" the second. A directory does exist, so reading it has to be reported as
    // EISDIR and not as a missing file.
    for (const Case& c :
         {Case{"missing file", "missing", 0}, Case{"missing directory", "no-dir/missing", 0},
          Case{"file as directory", "plain/missing", 0}, Case{"directory in the file's place", "dir", EISDIR},
          Case{"link to a directory", "dirlink", EISDIR}, Case{"file without read permission", "secret", EACCES}}) {
        TempDir dir;
        write_text_file(dir.file("plain"), "x");
        std::filesystem::create_directory(dir.file("dir"));
        std::filesystem::create_directory_symlink("dir", dir.file("dirlink"));
        write_text_file(dir.file("secret"), "x");
        ::chmod(dir.file("secret").c_str(), 0);
        hand_to_ordinary_user(dir.path());
        const std::string path = dir.file(c.relative_path);
        // Every way of reading a file says the same.
        const std::function<std::optional<std::string>(const std::string&)> readers[] = {
            [](const std::string& file) { return read_file_if_exists(file); }, read_in_pieces, read_in_order};
        // Problems are collected as text because the subject runs in a child process, where a
        // failed EXPECT would not reach the parent's test result. One string holds the findings of
        // all three readers.
        EXPECT_EQ(as_ordinary_user([&]() -> std::string {
                      std::string problems;
                      for (const auto& read : readers) {
                          try {
                              const std::optional<std::string> content = read(path);
                              // With an errno expected, getting here is already a problem: a
                              // reader that returned "x" for "secret" would add both "no
                              // FileError" and the content. With 0 expected, only content is a
                              // problem, and nullopt adds nothing.
                              problems += check(c.expected_errno != 0, "no FileError") +
                                          check(content.has_value(), "read \"" + content.value_or("") + "\"");
                          } catch (const FileError& e) {
                              // This also catches an error where none was expected: the message
                              // would then have to end in the text for errno 0, which the message
                              // of a real failure does not.
                              problems += check(std::string(e.what()) != "Could not read file " + path + ": " +
                                                                             std::strerror(c.expected_errno),
                                                std::string("error ") + e.what());
                          }
                      }
                      return problems;
                  }),
                  "")
            << c.what;
    }
}

// A new file is private unless the caller asks for more, whatever the umask
// would let through.
TEST(WriteFileAtomically, CreatesAPrivateFileAndNoLeftovers) {
    TempDir dir;
    std::string big(1 << 20, 'q');
    // A NUL in the middle: content handled as a C string would be cut to 12345 bytes.
    big[12345] = '\0';
    {
        // This umask would turn 0666 into 0640. Finding 0600 shows that the default mode itself is
        // the narrow one.
        UmaskGuard mask(027);
        write_file_atomically(dir.file("new.json"), big);
    }
    EXPECT_EQ(read_text_file(dir.file("new.json")), big);
    EXPECT_EQ(mode_of(dir.file("new.json")), 0600u);
    EXPECT_EQ(entries_of(dir.path()), std::set<std::string>{"new.json"});

    // A umask of 0 takes nothing away, so here the writer alone keeps group and others out. The
    // empty content must still create a file, not be taken for nothing to do.
    UmaskGuard mask(0);
    write_file_atomically(dir.file("open.json"), "");
    EXPECT_EQ(mode_of(dir.file("open.json")), 0600u);
    EXPECT_EQ(read_text_file(dir.file("open.json")), "");
}

TEST(WriteFileAtomically, ReplacementKeepsThePermissionBits) {
    TempDir dir;
    UmaskGuard mask(022);
    // The old text is longer than the new on purpose: overwriting in place without truncating
    // would leave "new content that is longer".
    write_text_file(dir.file("f"), "old content that is longer");
    ::chmod(dir.file("f").c_str(), 0604);
    // Neither a default of 0600 nor 0666 less the umask (0644) gives 0604, so that mode can only
    // have been taken over from the replaced file.
    write_file_atomically(dir.file("f"), "new");
    EXPECT_EQ(read_text_file(dir.file("f")), "new");
    EXPECT_EQ(mode_of(dir.file("f")), 0604u);
}

TEST(WriteFileAtomically, NewFileGetsTheCallersModeLessTheUmask) {
    struct Case {
        mode_t umask, new_file_mode, expected;
    };
    // The expected mode is new_file_mode & ~umask: 0666 under 022 gives 0644, and 0660 under 027
    // gives 0640. The umask only removes bits, so 0600 under 022 stays 0600.
    for (const Case& c : {Case{022, 0600, 0600}, Case{022, 0666, 0644}, Case{077, 0666, 0600}, Case{0, 0640, 0640},
                          Case{027, 0660, 0640}}) {
        TempDir dir;
        UmaskGuard mask(c.umask);
        write_file_atomically(dir.file("new"), "content", c.new_file_mode);
        EXPECT_EQ(mode_of(dir.file("new")), c.expected)
            << std::oct << "umask " << c.umask << ", mode " << c.new_file_mode;
        // A replaced file keeps its own mode, whatever the caller gives.
        ::chmod(dir.file("new").c_str(), 0664);
        // None of the expected modes in the table is 0664, so a replacement that worked out its
        // mode like a new file would fail here in each case.
        write_file_atomically(dir.file("new"), "again", c.new_file_mode);
        EXPECT_EQ(mode_of(dir.file("new")), 0664u);
        EXPECT_EQ(read_text_file(dir.file("new")), "again");
    }
}

// The directory lets the user replace any file in it; the file's own mode
// decides, as for a direct write.
TEST(WriteFileAtomically, OnlyFilesTheUserMayWriteAreReplaced) {
    struct Case {
        mode_t mode;
        bool replaced;
    };
    // Only the owner's write bit decides. Mode 0200 allows writing but not reading and is still
    // replaced, so the writer must not depend on reading the old content.
    for (const Case& c : {Case{0444, false}, Case{0000, false}, Case{0200, true}, Case{0644, true}}) {
        TempDir dir;
        write_text_file(dir.file("f"), "old");
        ::chmod(dir.file("f").c_str(), c.mode);
        // Through a link as well: the target's mode counts, not the link's.
        std::filesystem::create_symlink("f", dir.file("link"));
        hand_to_ordinary_user(dir.path());
        const std::string result = as_ordinary_user([&]() -> std::string {
            std::string failures;
            // The link is written second, so a replaced file ends with "new from link". The first
            // write keeps the file's mode, so the second one meets the same c.mode.
            for (const std::string name : {"f", "link"}) {
                const std::string path = dir.file(name);
                try {
                    write_file_atomically(path, "new from " + name);
                    failures += check(!c.replaced, name + " was replaced");
                } catch (const FileError& e) {
                    failures += check(c.replaced, name + ": " + e.what());
                    // The message names the path the caller gave, also for the link, and not the
                    // target it leads to.
                    failures += check(std::string(e.what()) != "Could not write file " + path + ": Permission denied",
                                      std::string("message ") + e.what());
                }
            }
            return failures;
        });
        EXPECT_EQ(result, "") << std::oct << "mode " << c.mode;
        // Compared before the chmod below changes the mode for reading the content.
        EXPECT_EQ(mode_of(dir.file("f")), c.mode);
        ::chmod(dir.file("f").c_str(), 0600);  // so that a test run by an ordinary user can read it
        EXPECT_EQ(read_text_file(dir.file("f")), c.replaced ? "new from link" : "old") << std::oct << c.mode;
        EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link")));
        EXPECT_EQ(entries_of(dir.path()), (std::set<std::string>{"f", "link"})) << std::oct << c.mode;
    }
}

TEST(WriteFileAtomically, ReplacementKeepsOwnerAndGroup) {
    // Without root, chown to another user fails and the test could not set up its file.
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    TempDir dir;
    write_text_file(dir.file("f"), "old");
    ASSERT_EQ(::chown(dir.file("f").c_str(), 65534, 65534), 0);
    ::chmod(dir.file("f").c_str(), 0640);
    // The content arrives in a new file, which would belong to root, who runs this test. Owner and
    // group have to be carried over from the old one.
    write_file_atomically(dir.file("f"), "new");
    struct stat st;
    ASSERT_EQ(::stat(dir.file("f").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    // st_mode also holds the file type; the mask leaves the permission bits together with
    // set-user-ID, set-group-ID and sticky.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(read_text_file(dir.file("f")), "new");
}

// In a sticky directory that everybody may write (like /tmp), somebody else's
// link named like the file could aim the write at any file of the user's.
// Such a link is followed only when the user or the directory's owner made it.
TEST(WriteFileAtomically, LinksInSharedDirectoriesAreFollowedOnlyWhenTrusted) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
    const uid_t me = ::geteuid();
    const uid_t other = 65534;
    struct Case {
        const char* what;
        mode_t directory_mode;
        uid_t directory_owner, link_owner;
        bool target_exists, followed;
    };
    // A link is refused only when the directory is sticky, others may write to it, and the link
    // belongs to neither the user nor the directory's owner. 0777 lacks the sticky bit and 01755
    // lets only the owner write, so the same foreign link is followed in both. The dangling case
    // shows that the refusal does not depend on an existing target.
    for (const Case& c : {Case{"someone else's link", 01777, me, other, true, false},
                          Case{"someone else's dangling link", 01777, me, other, false, false},
                          Case{"the user's own link", 01777, other, me, true, true},
                          Case{"the directory owner's link", 01777, other, other, true, true},
                          Case{"directory not sticky", 0777, me, other, true, true},
                          Case{"only the owner writes the directory", 01755, me, other, true, true}}) {
        TempDir dir;
        std::filesystem::create_directory(dir.file("data"));
        if (c.target_exists) write_text_file(dir.file("data/real.csv"), "old");
        std::filesystem::create_directory(dir.file("shared"));
        std::filesystem::create_symlink("../data/real.csv", dir.file("shared/labels.csv"));
        // lchown changes the link itself. chown would follow it and change the target's owner, or
        // fail where the target is missing.
        ASSERT_EQ(::lchown(dir.file("shared/labels.csv").c_str(), c.link_owner, c.link_owner), 0);
        ASSERT_EQ(::chown(dir.file("shared").c_str(), c.directory_owner, c.directory_owner), 0);
        ASSERT_EQ(::chmod(dir.file("shared").c_str(), c.directory_mode), 0);

        const std::string path = dir.file("shared/labels.csv");
        try {
            write_file_atomically(path, "new");
            EXPECT_TRUE(c.followed) << c.what << ": followed";
        } catch (const FileError& e) {
            EXPECT_FALSE(c.followed) << c.what << ": " << e.what();
            EXPECT_EQ(std::string(e.what()), "Could not write file " + path + ": Permission denied") << c.what;
        }
        // Followed or refused, the link must still be a link with its old target: a rename onto
        // its own name would have put a plain file there.
        EXPECT_EQ(std::filesystem::read_symlink(path), "../data/real.csv") << c.what;
        EXPECT_EQ(entries_of(dir.file("shared")), std::set<std::string>{"labels.csv"}) << c.what;
        if (c.followed) {
            EXPECT_EQ(read_text_file(dir.file("data/real.csv")), "new") << c.what;
        } else if (c.target_exists) {
            EXPECT_EQ(read_text_file(dir.file("data/real.csv")), "old") << c.what;
        }
        // After a refused dangling link the directory must be empty, as the write may not create
        // the target either.
        EXPECT_EQ(entries_of(dir.file("data")),
                  c.followed || c.target_exists ? std::set<std::string>{"real.csv"} : std::set<std::string>{})
            << c.what;
    }
}

TEST(WriteFileAtomically, EveryLinkOnTheWayIsChecked) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
    TempDir dir;
    std::filesystem::create_directory(dir.file("shared"));
    write_text_file(dir.file("real.csv"), "old");
    // The user's own link in an ordinary directory leads to someone else's
    // link in the shared one.
    std::filesystem::create_symlink("../real.csv", dir.file("shared/theirs.csv"));
    ASSERT_EQ(::lchown(dir.file("shared/theirs.csv").c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(dir.file("shared").c_str(), 01777), 0);
    // The chain is mine.csv, shared/theirs.csv, real.csv. Checking only the first link would let
    // the write through, since the user made that one; the second has to be refused by the same
    // rule.
    std::filesystem::create_symlink("shared/theirs.csv", dir.file("mine.csv"));

    try {
        write_file_atomically(dir.file("mine.csv"), "new");
        ADD_FAILURE() << "no FileError";
    } catch (const FileError& e) {
        EXPECT_EQ(e.error_number(), EACCES);
        // The error keeps the path the caller gave, although the refusal comes from a link further
        // along.
        EXPECT_EQ(e.path(), dir.file("mine.csv"));
    }
    EXPECT_EQ(read_text_file(dir.file("real.csv")), "old");
    EXPECT_EQ(entries_of(dir.path()), (std::set<std::string>{"mine.csv", "real.csv", "shared"}));
    EXPECT_EQ(entries_of(dir.file("shared")), std::set<std::string>{"theirs.csv"});
}

// A directory without read permission takes the rename but cannot be opened
// to sync it. The file is written all the same, so that is no failure.
TEST(WriteFileAtomically, DirectoryThatCannotBeSyncedStillTakesTheWrite) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("d"));
    write_text_file(dir.file("d/old"), "old");
    hand_to_ordinary_user(dir.path());
    // 0333 leaves write and search but no read permission: entries can be created and renamed,
    // while opening the directory for reading fails.
    ASSERT_EQ(::chmod(dir.file("d").c_str(), 0333), 0);
    const std::string result = as_ordinary_user([&]() -> std::string {
        std::string failures;
        CapturedStderr captured;
        // One name replaces a file and the other creates one, as both renames change the directory
        // and both must report that it was not synced.
        for (const std::string name : {"old", "new"}) {
            const std::string path = dir.file("d/" + name);
            try {
                AtomicFileWriter writer(path);
                writer.write("written");
                writer.commit();
            } catch (const FileError& e) {
                failures += std::string("commit threw: ") + e.what() + "; ";
            }
            const std::string note =
                "Note: wrote file " + path + ", but its directory " + dir.file("d") + " could not be synced: ";
            // The note is searched for, not compared with the whole output, because the reason
            // follows it and the note for the other name may stand there too.
            failures += check(captured.text().find(note) == std::string::npos,
                              "no note for " + name + " on standard error, only \"" + captured.text() + "\"");
        }
        return failures;
    });
    ::chmod(dir.file("d").c_str(), 0700);
    EXPECT_EQ(result, "");
    // Listing the entries needs the read permission that the chmod above has given back.
    EXPECT_EQ(entries_of(dir.file("d")), (std::set<std::string>{"new", "old"}));
    EXPECT_EQ(read_text_file(dir.file("d/old")), "written");
    EXPECT_EQ(read_text_file(dir.file("d/new")), "written");
}

// Steps that a write does without needing them: when they fail, the file
// is written all the same, new with the mode the umask leaves, replaced
// with the mode it had.
TEST(WriteFileAtomically, StepsThatMayFailWithoutStoppingTheWrite) {
    using Operation = FaultyDisk::Operation;
    struct Case {
        const char* what;
        Operation operation;
        int error;
        // A function and not a finished PathTest, because the table is built before the temporary
        // directory exists: the paths are known only inside the loop.
        std::function<FaultyDisk::PathTest(const std::string& directory, const std::string& file)> on;
        bool for_new, for_replaced;  // whether a new file and a replaced one take the step
    };
    for (const Case& c : {
             Case{"locking the temporary file", Operation::flock, ENOLCK,
                  [](const std::string&, const std::string&file) { return FaultyDisk::temporary_of(file); }, true,
                  true},
             Case{"keeping owner and group", Operation::fchown, EPERM,
                  [](const std::string&, const std::string&file) { return FaultyDisk::temporary_of(file); }, false,
                  true},
             Case{"reading the umask", Operation::open, EACCES,
                  [](const std::string&, const std::string&) { return FaultyDisk::path_is("/proc/self/status"); }, true,
                  false},
             Case{"listing the directory for abandoned temporary files", Operation::read_directory, EACCES,
                  [](const std::string&directory, const std::string&) { return FaultyDisk::path_is(directory); }, true,
                  true},
         }) {
        for (const bool replaces : {false, true}) {
            TempDir dir;
            // 0666 less 027 gives 0640 for a new file, also when the umask could not be read from
            // /proc/self/status. A replaced file keeps 0604, so the two results cannot be mistaken
            // for each other.
            UmaskGuard mask(027);
            const std::string path = dir.file("f");
            if (replaces) {
                write_text_file(path, "old");
                ::chmod(path.c_str(), 0604);
            }
            FaultyDisk disk;
            disk.fail_every(c.operation, c.error, c.on(dir.path(), path));
            write_file_atomically(path, "new", 0666, disk);
            const std::string what = c.what + std::string(replaces ? ", replacing" : ", new");
            EXPECT_EQ(read_text_file(path), "new") << what;
            EXPECT_EQ(mode_of(path), replaces ? 0604u : 0640u) << what;
            EXPECT_EQ(entries_of(dir.path()), std::set<std::string>{"f"}) << what;
            // Without this a case would pass even if its fault never struck. It also shows which
            // steps are left out: a new file has no owner to keep, and a replaced one takes its
            // old mode, so the umask is not read.
            EXPECT_EQ(disk.failures() > 0, replaces ? c.for_replaced : c.for_new) << what;
        }
    }
}

// Following a link that cannot be read, or whose directory cannot be
// examined, fails: the write might otherwise go where it must not.
TEST(WriteFileAtomically, LinkThatCannotBeCheckedFailsTheWrite) {
    using Operation = FaultyDisk::Operation;
    struct Case {
        const char* what;
        Operation operation;
        int error, expected_error;
    };
    // A failed read of the link is passed on as EIO. When the directory cannot be examined,
    // whether the link may be followed stays unknown, and that counts as refused: EIO from stat
    // becomes EACCES.
    for (const Case& c : {Case{"reading the link", Operation::readlinkat, EIO, EIO},
                          Case{"examining its directory", Operation::stat, EIO, EACCES}}) {
        TempDir dir;
        write_text_file(dir.file("real.csv"), "old");
        std::filesystem::create_symlink("real.csv", dir.file("link.csv"));
        FaultyDisk disk;
        disk.fail_every(c.operation, c.error,
                        c.operation == Operation::stat ? FaultyDisk::path_is(dir.path())
                                                       : FaultyDisk::path_is(dir.file("link.csv")));
        try {
            write_file_atomically(dir.file("link.csv"), "new", 0666, disk);
            ADD_FAILURE() << c.what << ": no FileError";
        } catch (const FileError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Could not write file " + dir.file("link.csv") + ": " + std::strerror(c.expected_error))
                << c.what;
        }
        // Exactly one failure: the write gives up at the first one and does not try again or go on
        // without the check.
        EXPECT_EQ(disk.failures(), 1) << c.what;
        EXPECT_EQ(read_text_file(dir.file("real.csv")), "old") << c.what;
        EXPECT_EQ(std::filesystem::read_symlink(dir.file("link.csv")), "real.csv") << c.what;
        EXPECT_EQ(entries_of(dir.path()), (std::set<std::string>{"link.csv", "real.csv"})) << c.what;
    }
}

TEST(WriteFileAtomically, SymbolicLinksStayAndTheirTargetGetsTheContent) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("links"));
    std::filesystem::create_directories(dir.file("data"));
    write_text_file(dir.file("data/real.json"), "old");
    ::chmod(dir.file("data/real.json").c_str(), 0640);
    // A relative link in another directory, and a link to that link.
    std::filesystem::create_symlink("../data/real.json", dir.file("links/a.json"));
    // b.json leads to links/a.json, whose "../data/real.json" counts from links and so means
    // data/real.json. Resolved from the directory of b.json, it would point outside the temporary
    // directory.
    std::filesystem::create_symlink("links/a.json", dir.file("b.json"));

    write_file_atomically(dir.file("b.json"), "new");

    // Renaming onto the name given would turn the link into a plain file. Both links have to
    // survive, and the rename has to happen at the end of the chain.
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
    // The missing target is no error: the file is created under the target's name, as when writing
    // through the link directly.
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
    // A missing directory and a file in a directory's place, which the readers treat as nothing
    // there, are errors for a write, each with its own errno.
    for (const Case& c :
         {Case{"directory in the file's place", "dir", EISDIR}, Case{"missing directory", "missing/f.json", ENOENT},
          Case{"file as directory", "plain/f.json", ENOTDIR}, Case{"link to a directory", "dirlink", EISDIR}}) {
        TempDir dir;
        std::filesystem::create_directory(dir.file("dir"));
        write_text_file(dir.file("dir/inside"), "kept");
        write_text_file(dir.file("plain"), "plain content");
        std::filesystem::create_directory_symlink("dir", dir.file("dirlink"));
        // Taken after the setup, so that the comparison below finds a leftover temporary file as
        // well as a lost entry.
        auto before = entries_of(dir.path());

        try {
            write_file_atomically(dir.file(c.relative_path), "new content");
            ADD_FAILURE() << c.what << ": no FileError";
        } catch (const FileError& e) {
            EXPECT_EQ(e.error_number(), c.expected_errno) << c.what;
            EXPECT_EQ(e.path(), dir.file(c.relative_path)) << c.what;
            EXPECT_EQ(std::string(e.what()),
                      "Could not write file " + dir.file(c.relative_path) + ": " + std::strerror(c.expected_errno))
                << c.what;
        }
        EXPECT_EQ(entries_of(dir.path()), before) << c.what;
        EXPECT_EQ(entries_of(dir.file("dir")), std::set<std::string>{"inside"}) << c.what;
        EXPECT_EQ(read_text_file(dir.file("plain")), "plain content") << c.what;
    }
}

TEST(WriteFileAtomically, WriteBeyondTheFileSizeLimitKeepsTheOldFile) {
    TempDir dir;
    std::string path = dir.file("f.json");
    write_text_file(path, "old content");

    // The size limit holds for the whole process and would stay in force for later tests, so it is
    // set in a child.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Without ignoring SIGXFSZ the kernel would kill the child instead of
        // failing the write with EFBIG.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {4096, 4096};
        // Each way out has its own status, which the parent's EXPECT prints: 10 no limit set, 11
        // no error thrown, 12 another errno than EFBIG, 13 another exception. _exit leaves without
        // running destructors, so the child's copy of dir does not clean up what the parent still
        // needs.
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(10);
        try {
            // 100000 bytes against a limit of 4096, so the failure comes while the temporary file
            // is being written and the old file has not been touched.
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
    // The exit status means something only after a normal exit, so this has to be settled before
    // WEXITSTATUS is read.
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
        // An empty piece must neither end the file nor fail; the content below is the two parts
        // put together.
        writer.write("");
        writer.write("part two");
        auto names = entries_of(dir.path());
        // An ASSERT, because names.begin() is dereferenced below: with only f.json there, the set
        // would be empty after the erase.
        ASSERT_EQ(names.size(), 2u);
        names.erase("f.json");
        // rfind with position 0 can match only at the start, so this tests for a prefix: the
        // temporary name is a dot, the target's name and some ending. Lying in the same directory,
        // it can take the target's place by a rename.
        EXPECT_EQ(names.begin()->rfind(".f.json", 0), 0u) << *names.begin();
        EXPECT_EQ(read_text_file(path), "old");
        writer.commit();
    }
    EXPECT_EQ(read_text_file(path), "part one, part two");
    EXPECT_EQ(entries_of(dir.path()), std::set<std::string>{"f.json"});

    {
        // Leaving the block without commit must remove the temporary file and keep the content
        // committed before.
        AtomicFileWriter abandoned(path);
        abandoned.write("never committed");
    }
    EXPECT_EQ(read_text_file(path), "part one, part two");
    EXPECT_EQ(entries_of(dir.path()), std::set<std::string>{"f.json"});
}

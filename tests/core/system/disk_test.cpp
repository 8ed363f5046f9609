// The disk's whole-file read, its read of a file in order, and its creation
// of directories.

#include "system/disk.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "faulty_disk.h"
#include "test_files.h"

namespace {

using Operation = FaultyDisk::Operation;

TEST(ReadWholeFile, MissingFileOrDirectoryReadsAsUnopenedWithTheReason) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("d"));
    write_text_file(dir.file("plain"), "x");
    struct Case {
        std::string path;
        int open_error;
    };
    // ENOTDIR comes from using the regular file "plain" as a directory. On Linux a directory can
    // be opened for reading and only the read fails with EISDIR, yet it has to be reported through
    // open_error too, not as a FileError.
    for (const Case& c :
         {Case{dir.file("missing"), ENOENT}, Case{dir.file("plain/below"), ENOTDIR}, Case{dir.file("d"), EISDIR}}) {
        int open_error = 0;
        EXPECT_EQ(read_whole_file(c.path, open_error), std::nullopt) << c.path;
        EXPECT_EQ(open_error, c.open_error) << c.path;
    }
}

// A file larger than the first buffer, read through a disk that gets in the
// way without failing the read.
TEST(ReadWholeFile, InterruptedOrWithoutItsSizeTheFileIsReadWhole) {
    TempDir dir;
    // A file size that is no round number and a zero byte in the middle show that the text is
    // neither padded nor cut at the first NUL.
    std::string content(300000, 'q');
    content[150000] = '\0';
    write_text_file(dir.file("f"), content);
    struct Case {
        const char* what;
        Operation operation;
        int error;
        int nth;
    };
    for (const Case& c : {Case{"a signal during the first read", Operation::read, EINTR, 1},
                          Case{"a signal during a later read", Operation::read, EINTR, 2},
                          Case{"no size known", Operation::fstat, EIO, 1}}) {
        FaultyDisk disk;
        // Just the nth matching call fails, so a read repeated after EINTR gets through.
        disk.fail(c.operation, c.error, FaultyDisk::path_is(dir.file("f")), c.nth);
        int open_error = 0;
        EXPECT_EQ(read_whole_file(dir.file("f"), open_error, disk), content) << c.what;
        // Without this count a fault that was never reached would pass as a successful read.
        EXPECT_EQ(disk.failures(), 1) << c.what;
    }
}

TEST(ReadWholeFile, AFailingReadThrows) {
    TempDir dir;
    write_text_file(dir.file("f"), "content");
    // The 7 bytes fit in the first read. The second one, which would find the end of the file,
    // must throw as well, although the whole content has already arrived.
    for (const int nth : {1, 2}) {
        FaultyDisk disk;
        disk.fail(Operation::read, EIO, FaultyDisk::path_is(dir.file("f")), nth);
        int open_error = 0;
        try {
            read_whole_file(dir.file("f"), open_error, disk);
            ADD_FAILURE() << "no FileError";
        } catch (const FileError& e) {
            EXPECT_EQ(std::string(e.what()), "Could not read file " + dir.file("f") + ": " + std::strerror(EIO));
        }
    }
}

// Parts asked for in rising order come as the file holds them, across the
// end of a read and when larger than the buffer, and every byte read is seen
// once, in order, the bytes between the parts too.
TEST(FileReadInOrder, PartsComeAsTheFileHoldsThem) {
    TempDir dir;
    constexpr std::size_t mib = std::size_t{1} << 20;
    std::string content(3 * mib + 17, '\0');
    // The pattern repeats every 251 bytes, which does not divide 1 MiB, so bytes from the wrong
    // buffer show up: offset 0 holds 0, offset 1 MiB holds 149 * 7 % 251 = 39.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 % 251);
    write_text_file(dir.file("f"), content);
    struct Part {
        const char* what;
        std::size_t begin, end;
    };
    // The order matters: no part may begin before the one ahead of it, though it may overlap it.
    // The file ends 17 bytes after 3 MiB, so the part beyond the end yields 17 bytes and the last
    // one none.
    const std::vector<Part> parts = {
        {"the start", 0, 10},
        {"overlapping the part before", 5, 20},
        {"across the end of the first read", mib - 3, mib + 3},
        {"empty", mib + 100, mib + 100},
        {"larger than the buffer", mib + 200, 2 * mib + 300},
        {"beyond the end", 3 * mib, 3 * mib + 100},
        {"wholly after the end", 3 * mib + 100, 3 * mib + 200},
    };
    // Declared before the reader, whose callback appends to it, so that it outlives the reader.
    std::string seen;
    int open_error = 0;
    FileReadInOrder file(dir.file("f"), open_error, [&](std::string_view bytes) { seen += bytes; });
    ASSERT_TRUE(file.is_open());
    for (const Part& part : parts) {
        // substr clips a length that runs past the end but throws when the start lies past it,
        // hence the check.
        const std::string expected =
            part.begin < content.size() ? content.substr(part.begin, part.end - part.begin) : std::string();
        const std::string_view got = file.between(part.begin, part.end);
        EXPECT_TRUE(got == expected) << part.what << ": " << got.size() << " bytes instead of " << expected.size();
    }
    // The last part began at 3 MiB + 100, so 3 MiB lies behind it.
    EXPECT_THROW(file.between(3 * mib, 3 * mib + 1), std::logic_error) << "a part before the one asked for last";
    file.read_to_end();
    // Also shows that the refused call neither lost nor repeated bytes. Comparing inside
    // EXPECT_TRUE keeps a mismatch from printing megabytes.
    EXPECT_TRUE(seen == content) << seen.size() << " bytes seen of " << content.size();
}

TEST(FileReadInOrder, AFailingReadThrows) {
    TempDir dir;
    write_text_file(dir.file("f"), std::string(3 << 20, 'x'));
    // The reader is constructed outside the try block, so the error has to come from between() or
    // read_to_end(), whichever makes the nth read.
    for (const int nth : {1, 2}) {
        FaultyDisk disk;
        disk.fail(Operation::read, EIO, FaultyDisk::path_is(dir.file("f")), nth);
        int open_error = 0;
        FileReadInOrder file(
            dir.file("f"), open_error, [](std::string_view) {}, disk);
        try {
            file.between(0, 10);
            file.read_to_end();
            ADD_FAILURE() << "no FileError";
        } catch (const FileError& e) {
            EXPECT_EQ(std::string(e.what()), "Could not read file " + dir.file("f") + ": " + std::strerror(EIO));
        }
    }
}

// What is below `root`: each path with "/" for a directory, "@" and the
// target for a link, else its content.
std::map<std::string, std::string> tree_of(const std::string& root) {
    std::map<std::string, std::string> tree;
    // The iterator does not descend into linked directories, so a link is one entry and its
    // target's content is not listed twice.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string relative = entry.path().lexically_relative(root);
        // Links are tested first because is_directory() follows them: a link to a directory would
        // be recorded as "/", and a dangling one would be read as a file.
        if (entry.is_symlink()) {
            tree[relative] = "@" + std::filesystem::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            tree[relative] = "/";
        } else {
            tree[relative] = read_text_file(entry.path());
        }
    }
    return tree;
}

// The settings directory is created as std::filesystem::create_directories
// creates it: the same directories, the same errors.
TEST(CreateDirectories, DoesWhatStdFilesystemDoes) {
    for (const std::string path : {"a/b/c", "dir", "dir/x/y", "file", "file/x", "link/x", "link", "dangling",
                                   "dangling/x", "a/./b/.", "a/../b", "a/b/", "a//b", "dir/../a/b"}) {
        for (const bool relative : {false, true}) {
            // The standard function works in the first tree, the tested one in the second, both
            // starting out the same.
            TempDir trees[2];
            for (const TempDir& tree : trees) {
                std::filesystem::create_directory(tree.file("dir"));
                write_text_file(tree.file("file"), "in the way");
                // The target is relative to the link's own directory, so each link stays within
                // its tree and both read back as "@dir".
                std::filesystem::create_directory_symlink("dir", tree.file("link"));
                std::filesystem::create_symlink("nowhere", tree.file("dangling"));
            }
            // The working directory belongs to the whole process. It is put back before the
            // temporary trees go away and before later tests run.
            const auto working_directory = std::filesystem::current_path();
            std::error_code expected;
            std::filesystem::current_path(trees[0].path());
            std::filesystem::create_directories(relative ? path : trees[0].file(path), expected);
            std::filesystem::current_path(trees[1].path());
            const int error = create_directories(relative ? path : trees[1].file(path));
            std::filesystem::current_path(working_directory);

            EXPECT_EQ(error, expected.value()) << path << (relative ? " (relative): " : ": ") << expected.message();
            // Compared after errors too: directories made before the failing component must match
            // as well.
            EXPECT_EQ(tree_of(trees[1].path()), tree_of(trees[0].path())) << path;
        }
    }
}

}  // namespace

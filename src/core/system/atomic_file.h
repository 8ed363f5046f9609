#pragma once
// Whole-file reads and replace-by-rename writes. A file written here is either
// the complete new content or the old file untouched, whatever happens during
// the write (a full disk, a crash, a kill).

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "system/disk.h"

// The whole content, or nullopt when the file or a directory on its path does
// not exist. Any other failure (a directory in the file's place, no
// permission, a read error) throws FileError.
std::optional<std::string> read_file_if_exists(const std::string& path, Disk& disk = real_disk());
// The same file's content handed to `piece` a part at a time (read_file_in_pieces);
// false when the file or a directory on its path does not exist.
bool read_pieces_if_exists(const std::string& path, const std::function<void(std::string_view)>& piece,
                           Disk& disk = real_disk());
// The same file opened to be read in the order its parts are asked for
// (FileReadInOrder), each byte read going to `seen`; null when the file or
// a directory on its path does not exist. Any other failure throws FileError.
std::unique_ptr<FileReadInOrder> open_in_order_if_exists(const std::string& path, FileReadInOrder::Seen seen,
                                                         Disk& disk = real_disk());

// Told of the file that a commit() is about to replace, while its old
// content is still in place: the address file's backups are kept so.
class ReplacedFileKeeper {
public:
    virtual ~ReplacedFileKeeper() = default;
    // Right before the rename, with the regular file about to be replaced
    // (links followed). Throwing stops the commit there: nothing is replaced.
    virtual void before_replace(const std::string& replaced) = 0;
    // After the rename that followed before_replace(), or after it failed.
    virtual void after_replace(bool replaced) noexcept = 0;
};

// Writes into a temporary file beside `path`; commit() flushes it to disk and
// renames it over `path`. Destroyed without commit(), it removes the temporary
// file and leaves `path` as it was.
//
// It replaces only a regular file, or creates one. It refuses what a direct
// write would refuse, failing with that error before anything is written:
// - an existing file the user may not write (EACCES), though the directory
//   would let the rename replace it;
// - a device, FIFO or socket (ENXIO, as open() gives for a socket and for a
//   FIFO that no one reads), which a rename would turn into a regular file;
// - a symbolic link that open() would not follow with the kernel's
//   protection of shared directories on (fs.protected_symlinks), whatever the
//   system's setting: in a sticky, world-writable directory only a link of the
//   user's own or of the directory's owner is followed (EACCES otherwise).
// Any other symbolic link at `path` is followed, so the link stays and its
// target gets the new content. A replaced file keeps its mode (and its owner
// and group, as far as the user may give them); a new one gets
// `new_file_mode` less the umask, as open(O_CREAT) gives it.
//
// Once commit() has renamed the file into place the write has happened, and
// commit() does not throw after that: when the directory cannot be synced,
// which makes the rename itself survive a crash, that is noted on standard
// error. A successful commit() also removes the temporary files that writers
// killed before their rename left beside the file.
//
// A new file is private (0600) unless the caller gives another mode: the
// program's files hold people's addresses.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const std::string& path, mode_t new_file_mode = 0600, Disk& disk = real_disk());
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // `keeper` is told before commit() replaces an existing file.
    void keep_replaced_file(std::unique_ptr<ReplacedFileKeeper> keeper) { keeper_ = std::move(keeper); }
    void write(std::string_view data);
    void commit();

private:
    void rename_into_place();

    Disk& disk_;
    std::string path_;
    std::string target_;
    std::string temp_path_;
    int fd_ = -1;
    bool committed_ = false;
    std::unique_ptr<ReplacedFileKeeper> keeper_;
};

// Replaces the whole file with `content` through an AtomicFileWriter.
void write_file_atomically(const std::string& path, std::string_view content, mode_t new_file_mode = 0600,
                           Disk& disk = real_disk());

// Removes the temporary files that writers of `path` killed before their
// rename left beside it (each live writer holds a lock on its own); run at
// the start for each of the program's files. Links at `path` are followed
// as a writer follows them. Whatever fails only leaves a file there.
void remove_abandoned_temporaries(const std::string& path, Disk& disk = real_disk()) noexcept;

// The usual path join: "" + name gives name, "dir/" + name gives "dir/name",
// "dir" + name gives "dir/name".
std::string join_path(const std::string& directory, const std::string& name);
// The directory a path names its file in: "." for a bare name, "/" for a
// name in the root ("/a" gives "/", "a/b" gives "a").
std::string directory_of(const std::string& path);
// The last name of a path ("a/b" gives "b").
std::string base_name_of(const std::string& path);

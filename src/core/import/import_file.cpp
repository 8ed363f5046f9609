/*
 * Loads a file chosen for import into memory, tells vCard from CSV by its first characters, and
 * refuses decoded text that is really binary. Reading checks the kind and size of the opened file
 * before allocating, then reads until the end, because the size may change meanwhile. Failures
 * leave as ImportError with a German message.
 */
#include "import/import_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "import/import_error.h"
#include "import/text_decoding.h"
#include "system/ascii.h"

namespace {

std::string quoted(const std::filesystem::path& path) { return "\"" + path.string() + "\""; }

// Takes the error number as an argument because building the message may itself change errno.
[[noreturn]] void fail_to_read(const std::filesystem::path& path, int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            throw ImportError("Die Datei " + quoted(path) + " gibt es nicht.");
        case EACCES:
        case EPERM:
            throw ImportError("Du hast keine Berechtigung, die Datei " + quoted(path) + " zu lesen.");
        case EISDIR:
            throw ImportError(quoted(path) + " ist ein Ordner, keine Datei.");
        default:
            throw ImportError("Die Datei " + quoted(path) + " kann nicht gelesen werden (" + std::strerror(error) +
                              ").");
    }
}

[[noreturn]] void fail_too_large(const std::filesystem::path& path) {
    throw ImportError("Die Datei " + quoted(path) + " ist zu groß für einen Adressimport (mehr als " +
                      std::to_string(max_import_file_size / (std::size_t{1024} * 1024)) + " MB).");
}

// Owns the descriptor, so it is closed on every way out of the read, exceptions included. Copying
// is disabled because two owners would close the same number twice.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

bool is_line_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::string read_import_file(const std::filesystem::path& path) {
    // O_NONBLOCK: a FIFO chosen by mistake must not hang the program.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) fail_to_read(path, errno);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) fail_to_read(path, errno);
    // Opening a folder read-only succeeds, so it is recognised here and reported with the same
    // message as a failed read.
    if (S_ISDIR(status.st_mode)) fail_to_read(path, EISDIR);
    if (!S_ISREG(status.st_mode)) throw ImportError(quoted(path) + " ist keine gewöhnliche Datei.");
    if (static_cast<std::size_t>(status.st_size) > max_import_file_size) fail_too_large(path);

    std::string bytes;
    // The extra byte lets a file of unchanged size reach its end without enlarging the buffer. It
    // also keeps the buffer from starting at size 0, which doubling could never enlarge.
    bytes.resize(static_cast<std::size_t>(status.st_size) + 1);
    std::size_t used = 0;
    for (;;) {
        // The file may grow while it is read: take what is there, up to the limit.
        if (used == bytes.size()) {
            // A full buffer larger than the limit proves that the file is too large: exactly 64 MB
            // leaves one byte free and passes.
            if (bytes.size() > max_import_file_size) fail_too_large(path);
            bytes.resize(bytes.size() * 2);
        }
        const ssize_t got = ::read(file.get(), bytes.data() + used, bytes.size() - used);
        if (got < 0) {
            if (errno == EINTR) continue;
            fail_to_read(path, errno);
        }
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    bytes.resize(used);
    // Doubling can overshoot: a file of 40 MB that grows to 70 MB while being read fits into the
    // 80 MB buffer and is caught only here.
    if (used > max_import_file_size) fail_too_large(path);
    if (bytes.empty()) throw ImportError("Die Datei " + quoted(path) + " ist leer.");
    return bytes;
}

ImportFormat detect_import_format(std::string_view bytes) {
    std::string start;
    if (const char bom = utf16_bom(bytes)) {
        start = utf16_to_utf8(bytes.substr(2, 512), bom == 'B');
    } else {
        // 512 bytes are enough to see the first words; a character cut in half at the end does not
        // matter, as only the beginning is compared.
        start = bytes.substr(starts_with_utf8_bom(bytes) ? 3 : 0, 512);
    }
    std::string_view text = start;
    while (!text.empty() && is_line_blank(text.front())) text.remove_prefix(1);
    return starts_with_ascii_nocase(text, "begin:vcard") ? ImportFormat::vcard : ImportFormat::csv;
}

void require_text(std::string_view text) {
    // Has to run on decoded text: in UTF-16 bytes every ASCII letter comes with a zero byte.
    if (text.find('\0') != std::string_view::npos) {
        throw ImportError(
            "Die Datei ist keine Textdatei: Sie enthält Binärdaten. Importieren lassen sich CSV-Dateien "
            "und vCards; eine Excel-Arbeitsmappe speicherst du zuerst als CSV.");
    }
}

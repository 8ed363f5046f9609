/*
 * Words errors for the user in German and fits long paths into lines. user_message() chooses by
 * the exception's type; for a FileError, file_message() joins the path, the failed action and the
 * reason from reason_in_users_language(), and adds advice that depends on the error number and on
 * what the disk shows now. break_long_paths() works on any finished text and leaves the measuring
 * to its caller.
 */
#include "settings/user_messages.h"

#include <locale.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "settings/config.h"
#include "settings/file_names.h"
#include "settings/ini.h"
#include "system/atomic_file.h"
#include "system/disk.h"

namespace {

// stat() follows symbolic links, so a link to a directory counts as one. A path that cannot be
// examined counts as none.
bool is_directory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A device, FIFO or socket, which the program neither reads nor replaces.
bool is_special_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

std::string file_message(const FileError& error) {
    const std::string& path = error.path();
    const int number = error.error_number();
    const std::string reason = reason_in_users_language(number);
    const std::string directory = directory_of(path);
    // The error number alone does not tell whether the file or its directory is missing, so the
    // directory is looked up.
    const bool missing_directory = (number == ENOENT || number == ENOTDIR) && !is_directory(directory);

    if (error.is_directory_creation()) {
        return "Der Ordner für die Einstellungen " + path + " konnte nicht angelegt werden: " + reason +
               ". Prüfe, ob du in " + directory + " Ordner anlegen darfst.";
    }
    // Comes before the general text because the folder of the address file can be changed in the
    // settings, which the advice mentions. For other files a missing folder only adds a sentence
    // at the end.
    if (!error.is_read() && missing_directory && base_name_of(path) == address_file_name) {
        return "Der Datenordner " + directory +
               " existiert nicht. "
               "Lege ihn an oder wähle in den Einstellungen einen anderen Ordner.";
    }
    std::string text = "Die Datei " + path +
                       (error.is_read() ? " konnte nicht gelesen werden: " : " konnte nicht geschrieben werden: ") +
                       reason + ".";
    switch (number) {
        case EACCES:
        case EPERM:
            text += error.is_read() ? " Prüfe, ob du die Datei lesen darfst."
                                    : " Prüfe, ob du die Datei und ihren Ordner ändern darfst.";
            break;
        case ENOSPC:
        case EDQUOT:
            text += " Schaffe Platz auf dem Datenträger und versuche es noch einmal.";
            break;
        case EROFS:
            text += " Der Datenträger lässt sich nur lesen; wähle einen anderen Ordner.";
            break;
        case ENXIO:
            // ENXIO has other causes too, so the sentence is added only when the path proves to be
            // such a file.
            if (is_special_file(path))
                text += " Dort steht keine gewöhnliche Datei, sondern ein Gerät, eine Pipe oder ein Socket.";
            break;
        default:
            if (!error.is_read() && missing_directory) text += " Der Ordner " + directory + " existiert nicht.";
    }
    return text;
}

}  // namespace

std::string user_message(const std::exception& error) {
    if (const auto* file_error = dynamic_cast<const FileError*>(&error)) return file_message(*file_error);
    if (dynamic_cast<const IniError*>(&error)) {
        // The settings file names itself and the line; the user mends it by hand.
        return std::string(error.what()) + ". Korrigiere die Datei mit einem Texteditor.";
    }
    if (dynamic_cast<const HomeNotSet*>(&error)) {
        return "Die Umgebungsvariable HOME ist nicht gesetzt, deshalb findet das Programm seine Einstellungen "
               "nicht. Starte es aus deiner Sitzung heraus, in der HOME gesetzt ist.";
    }
    // Other exceptions, such as the std::invalid_argument of IniDocument, show their own text.
    return error.what();
}

std::string reason_in_users_language(int error_number) {
    // The messages of the user's locale, in UTF-8 whatever its character set.
    locale_t messages = newlocale(LC_MESSAGES_MASK, "", static_cast<locale_t>(nullptr));
    if (!messages) return std::strerror(error_number);
    // On success newlocale() takes over the old handle, which must not be used again; on failure
    // the old one stays valid. Either way one handle is left to free.
    if (locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", messages)) messages = utf8;
    // Copied into a string before freelocale(), since the returned text need not outlive the
    // locale.
    std::string text = strerror_l(error_number, messages);
    freelocale(messages);
    return text;
}

// If 8 characters fit, "/ab/cdef/gh" becomes "/ab/cdef", a line break and "/gh".
std::string break_long_paths(std::string_view text, const std::function<bool(std::string_view)>& fits) {
    std::string out;
    out.reserve(text.size() + 16);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of(" \n", start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view word = text.substr(start, end - start);
        // Take as many names of the path as fit on a line, then break before
        // the next "/"; a single name too long for a line stays whole.
        while (!fits(word)) {
            std::size_t cut = std::string_view::npos;
            // The search starts at 1 because a cut at the leading "/" would remove nothing and the
            // outer loop would never end.
            for (std::size_t slash = word.find('/', 1); slash != std::string_view::npos;
                 slash = word.find('/', slash + 1)) {
                // Once one part is too long, the longer ones are not tried; `cut` keeps the last
                // that fitted.
                if (!fits(word.substr(0, slash))) break;
                cut = slash;
            }
            if (cut == std::string_view::npos) cut = word.find('/', 1);  // a first name too long for a line
            if (cut == std::string_view::npos) break;
            out.append(word.substr(0, cut));
            out.push_back('\n');
            word.remove_prefix(cut);
        }
        out.append(word);
        // The blank or line end that closed the word is kept; the last word may have none.
        if (end < text.size()) out.push_back(text[end]);
        start = end + 1;
    }
    return out;
}

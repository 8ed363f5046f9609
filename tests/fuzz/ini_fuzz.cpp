// The settings file reader with interpolation. A file either reads or fails
// with IniError; whatever reads is written and read back to the same
// document, and every value that reads comes back unchanged through the
// escaping that Config::set applies.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "settings/ini.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "ini_fuzz: %s\n%s\n", what, detail.c_str());
    std::abort();
}

bool same_section(const IniSection& a, const IniSection& b) { return a.name == b.name && a.keys == b.keys; }

bool same_document(const IniDocument& a, const IniDocument& b) {
    if (!same_section(a.defaults(), b.defaults()) || a.sections().size() != b.sections().size()) return false;
    for (std::size_t i = 0; i < a.sections().size(); ++i) {
        if (!same_section(a.sections()[i], b.sections()[i])) return false;
    }
    return true;
}

// Reads every key of `section` (or DEFAULT); interpolation errors are the
// file's fault and fine, anything else escapes and is a finding.
void read_all(const IniDocument& doc, const IniSection& section) {
    for (const auto& [key, raw] : section.keys) {
        std::optional<std::string> value;
        try {
            value = doc.get(section.name, key);
        } catch (const IniError&) {
            continue;
        }
        if (!value) fail("listed key not found", section.name + " / " + key);

        // What Config::set stores for this text must give the text back.
        IniDocument copy;
        copy.add_section("s");
        copy.set_raw("s", "k", escape_percent(*value));
        std::optional<std::string> again;
        try {
            again = copy.get("s", "k");
        } catch (const IniError& e) {
            fail("escaped value does not interpolate", e.what());
        }
        if (again != value) fail("escaped value changed", *value);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    IniDocument doc;
    try {
        doc.read(text, "fuzz.ini");
    } catch (const IniError&) {
        return 0;
    }

    const std::string written = doc.write();
    IniDocument reread;
    try {
        reread.read(written, "written.ini");
    } catch (const IniError& e) {
        fail("written document does not read back", std::string(e.what()) + "\n--- written:\n" + written);
    }
    if (!same_document(doc, reread)) fail("written document reads back different", written);
    if (reread.write() != written) fail("second write differs", written);

    // Reading the same text again merges into what is there without error,
    // since a section seen in an earlier read is no repeated section.
    IniDocument twice = doc;
    try {
        twice.read(text, "again.ini");
    } catch (const IniError& e) {
        fail("second read of the same text fails", e.what());
    }
    if (!same_document(doc, twice)) fail("second read of the same text changes the document", written);

    read_all(doc, doc.defaults());
    for (const IniSection& section : doc.sections()) read_all(doc, section);
    return 0;
}

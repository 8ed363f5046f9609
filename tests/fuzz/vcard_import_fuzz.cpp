// The vCard reader on any bytes: it reads them or says why (ImportError),
// counts every card it reads or skips, and gives addresses whose texts are
// UTF-8.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "import/vcard_import.h"
#include "import_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    VcardFile file;
    try {
        file = read_vcards(bytes);
    } catch (const ImportError& error) {
        require_utf8(error.what(), "the reason is no UTF-8");
        return 0;
    }
    if (file.addresses.empty()) import_fuzz_fail("a file without cards read", "");
    if (file.without_end > file.addresses.size()) import_fuzz_fail("more cards without end than cards", "");
    require_utf8(file.summary(), "the summary is no UTF-8");
    check_addresses(file.addresses);
    return 0;
}

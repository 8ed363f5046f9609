/*
 * Each check here ends in import_fuzz_fail, which prints and aborts, so a finding looks like a
 * crash to whatever runs the target. check_addresses first looks at the parsed texts, then builds
 * from the same addresses twice, once with each value of without_address. An ImportError quietly
 * ends that one build; other exceptions leave the function.
 */
#pragma once
// What every import fuzz target checks of the addresses a reader gives:
// well-formed UTF-8 in every text, and a build into records that either
// works or says why.

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "import/import_builder.h"
#include "import/import_error.h"
#include "import/imported_address.h"
#include "system/utf8.h"

[[noreturn]] inline void import_fuzz_fail(const char* what, std::string_view detail) {
    // A string_view need not end in a zero byte, so the length is passed along.
    std::fprintf(stderr, "import fuzz: %s\n%.*s\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

inline void require_utf8(std::string_view text, const char* what) {
    if (find_invalid_utf8(text) != std::string_view::npos) import_fuzz_fail(what, text);
}

inline void check_addresses(const std::vector<ImportedAddress>& addresses) {
    for (const ImportedAddress& address : addresses) {
        for (ImportField field : import_fields) require_utf8(address[field], "a field is no UTF-8");
        require_utf8(address.address_from, "the address's origin is no UTF-8");
    }
    for (const bool without_address : {false, true}) {
        try {
            const ImportResult result = build_import(addresses, {}, {without_address});
            if (result.treatments.size() != addresses.size()) import_fuzz_fail("a treatment is missing", "");
            // Each address must be counted exactly once: of 5 addresses, 3 records, 1 already
            // present and 1 without name leave 0 without address.
            if (result.records.size() + result.already_present + result.without_name + result.without_address !=
                addresses.size()) {
                import_fuzz_fail("the counts do not add up", "");
            }
            for (const AddressRecord& record : result.records) require_utf8(record.dump(), "a record is no UTF-8");
            require_utf8(import_message(result), "the message is no UTF-8");
        } catch (const ImportError&) {
        }
    }
}

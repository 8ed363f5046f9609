// Running out of memory while a file is read for import: whichever
// allocation fails, the import says so in German, never "std::bad_alloc".

#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <string>

#include "failing_allocator.h"
#include "fixture_path.h"
#include "import/import_error.h"
#include "import/import_source.h"

namespace {

std::string fixture_file(const std::string& name) { return std::string(IMPORT_FIXTURES) + "/" + name; }

TEST(ImportMemoryTest, EveryFailedAllocationIsAnImportError) {
    for (const char* name : {"kunden_excel_cp1252.csv", "thunderbird_export.csv", "outlook_v21.vcf"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path path = fixture_file(name);
        bool failed_once = false;
        for (long successes = 0;; ++successes) {
            std::string refused;
            bool failed = false;
            {
                const failing_allocator::Armed armed(successes, failing_allocator::Mode::once);
                try {
                    read_import_source(path);
                } catch (const ImportError& error) {
                    refused = error.what();
                } catch (const std::bad_alloc&) {
                    refused = "std::bad_alloc";
                }
                failed = failing_allocator::failed_since_armed();
            }
            if (!failed) {
                EXPECT_EQ(refused, "");
                break;
            }
            failed_once = true;
            // A failure the code can do without (a sort's scratch room) leaves the import as it was.
            if (!refused.empty()) {
                EXPECT_EQ(refused, out_of_memory_error().what()) << "after " << successes << " allocations";
            }
        }
        EXPECT_TRUE(failed_once);
    }
}

}  // namespace

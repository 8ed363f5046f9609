// The start's memory reserve: the heap grows once by the reserve, the blocks
// taken while it lives come out of that memory, which is marked for huge
// pages, and once it ends the free top goes back and blocks of the file's size
// come from the heap.

#include "system/heap_reserve.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t mib = std::size_t{1} << 20;

std::uintptr_t heap_end() { return reinterpret_cast<std::uintptr_t>(::sbrk(0)); }

// AddressSanitizer, for one, brings its own malloc, which has no heap to
// grow and ignores glibc's settings.
bool glibc_malloc() { return mallopt(M_TOP_PAD, 128 * 1024) == 1; }

// The sizes of the mappings whose flags in /proc/self/smaps include "hg"
// (advised for huge pages).
std::vector<std::size_t> huge_page_advised_mappings() {
    std::ifstream smaps("/proc/self/smaps");
    std::vector<std::size_t> sizes;
    std::size_t size = 0;
    std::string line;
    while (std::getline(smaps, line)) {
        std::uintptr_t from = 0;
        std::uintptr_t to = 0;
        char dash = 0;
        std::istringstream fields(line);
        if (fields >> std::hex >> from >> dash >> to && dash == '-') {
            size = to - from;
        } else if (line.starts_with("VmFlags:") && (line + " ").find(" hg ") != std::string::npos) {
            sizes.push_back(size);
        }
    }
    return sizes;
}

class Blocks {
public:
    ~Blocks() { free_all(); }
    void take(std::size_t count, std::size_t size) {
        for (std::size_t i = 0; i < count; ++i) {
            void* block = std::malloc(size);
            ASSERT_NE(block, nullptr);
            static_cast<char*>(block)[0] = 1;
            blocks_.push_back(block);
        }
    }
    void free_all() {
        for (void* block : blocks_) std::free(block);
        blocks_.clear();
    }

private:
    std::vector<void*> blocks_;
};

TEST(HeapReserve, TheBlocksOfTheStartComeOutOfOneGrowthMarkedForHugePages) {
    if (!glibc_malloc()) GTEST_SKIP() << "malloc is not glibc's";
    if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage"))
        GTEST_SKIP() << "the kernel has no transparent huge pages";
    malloc_trim(0);  // whatever earlier tests left free
    Blocks blocks;
    Blocks taken_before;
    taken_before.take(1, 100 * 1024);
    const std::uintptr_t before = heap_end();
    HeapReserve reserve(64 * mib, mib);
    const std::uintptr_t grown = heap_end();
    // The heap's free top, which was there before, and the growth: the reserve.
    EXPECT_GE(mallinfo2().keepcost, 64 * mib);
    EXPECT_GE(grown - before, 60 * mib);

    // A block freed now lets glibc look at the free top, which stays.
    taken_before.free_all();
    EXPECT_EQ(heap_end(), grown) << "the reserve was given back";
    // 48 MiB in small blocks, with 8 MiB of larger ones freed between, fit in it.
    blocks.take(24 * 1024, 1024);
    Blocks freed_again;
    freed_again.take(32, 256 * 1024);
    freed_again.free_all();
    blocks.take(24 * 1024, 1024);
    EXPECT_EQ(heap_end(), grown) << "the heap grew again or gave memory back";

    ASSERT_GT(reserve.advised(), 56 * mib);
    const std::vector<std::size_t> advised = huge_page_advised_mappings();
    EXPECT_TRUE(
        std::any_of(advised.begin(), advised.end(), [&](std::size_t size) { return size >= reserve.advised(); }))
        << "no mapping of " << reserve.advised() << " bytes or more is advised for huge pages";
}

TEST(HeapReserve, ASmallReserveDoesNothing) {
    if (!glibc_malloc()) GTEST_SKIP() << "malloc is not glibc's";
    const std::uintptr_t before = heap_end();
    const HeapReserve reserve(3 * mib, mib);
    EXPECT_EQ(heap_end(), before);
    EXPECT_EQ(reserve.advised(), 0u);
}

TEST(HeapReserve, AfterwardsTheFreeTopGoesBackAndFileSizedBlocksComeFromTheHeap) {
    if (!glibc_malloc()) GTEST_SKIP() << "malloc is not glibc's";
    malloc_trim(0);  // whatever earlier tests left free
    Blocks taken_meanwhile;
    {
        const HeapReserve reserve(64 * mib, 4 * mib);
        // The start takes some of it, whatever the heap held before.
        for (int i = 0; i < 1000 && mallinfo2().keepcost > 48 * mib; ++i) taken_meanwhile.take(16, 64 * 1024);
        ASSERT_LE(mallinfo2().keepcost, 48 * mib);
    }
    // A block freed next to the free top lets glibc give back what lies above
    // twice its mmap threshold (16 MiB here).
    Blocks freed;
    freed.take(1, 256 * 1024);
    freed.free_all();
    EXPECT_LT(mallinfo2().keepcost, 16 * mib);

    // A block of the file's size comes from the heap, not from a mapping of
    // its own.
    const std::size_t mapped_before = mallinfo2().hblkhd;
    Blocks file_text;
    file_text.take(1, 4 * mib);
    EXPECT_EQ(mallinfo2().hblkhd, mapped_before);
}

}  // namespace

#include "system/heap_reserve.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr std::size_t huge_page = std::size_t{2} << 20;
constexpr std::size_t block = std::size_t{64} * 1024;  // below glibc's mmap threshold
// glibc's defaults (mallopt(3)): the heap grows by at least 128 KiB at a
// time, and glibc raises its mmap threshold up to 32 MiB as large blocks are
// freed.
constexpr int default_top_pad = 128 * 1024;
constexpr std::size_t highest_mmap_threshold = std::size_t{32} << 20;

std::uintptr_t address_of(const void* pointer) { return reinterpret_cast<std::uintptr_t>(pointer); }

// Takes blocks until the heap has grown (by the top pad set), then frees
// them: they join the grown free space at the top. `before` and `after`: the
// heap's end before and after (sbrk's failure value where it has none). Each
// block holds the address of the one taken before it, so that nothing else
// is allocated while the pad asks every growth for the whole reserve.
void grow_heap(void*& before, void*& after) {
    before = ::sbrk(0);
    // Enough blocks to use up every free block and the top first.
    const std::size_t most = mallinfo2().fordblks / block + 2;
    void* last = nullptr;
    for (std::size_t taken = 0; ::sbrk(0) == before && taken < most; ++taken) {
        void* next = std::malloc(block);
        if (!next) break;
        *static_cast<void**>(next) = last;
        last = next;
    }
    while (last) {
        void* earlier = *static_cast<void**>(last);
        std::free(last);
        last = earlier;
    }
    // Read after the frees, which may give some of the growth back.
    after = ::sbrk(0);
}

}  // namespace

HeapReserve::HeapReserve(std::size_t bytes, std::size_t largest_block)
    // Twice the block: a text written anew reserves somewhat more than the
    // file it replaces.
    : threshold_(std::clamp(2 * largest_block, std::size_t{default_top_pad}, highest_mmap_threshold)) {
    bytes = std::min<std::size_t>(bytes, INT_MAX);
    if (bytes < 2 * huge_page) return;
    // The one growth that follows takes at least `bytes` at once. The pad goes
    // back right after it, so that no later growth asks for that much.
    if (mallopt(M_TOP_PAD, static_cast<int>(bytes)) != 1) return;
    tuned_ = true;
    // Setting a pad stops glibc from raising its mmap threshold as large
    // blocks are freed. Set it where that would take it once texts of the
    // file's size had been freed: such blocks come from the heap, the
    // reserve's huge pages among them, and their pages are reused.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(threshold_));
    // While the reserve lives, freed blocks do not give the free top back:
    // glibc looks at it after every free of 64 KiB or more, and right after
    // the growth it is a little larger than the reserve.
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(std::min<std::size_t>(2 * std::max(bytes, threshold_), INT_MAX)));
    void* before = nullptr;
    void* after = nullptr;
    grow_heap(before, after);
    mallopt(M_TOP_PAD, default_top_pad);
    const auto failed = static_cast<std::uintptr_t>(-1);  // sbrk's
    if (address_of(before) == failed || address_of(after) == failed) return;
    // The whole huge pages of the new memory.
    const std::uintptr_t from = (address_of(before) + huge_page - 1) & ~(huge_page - 1);
    const std::uintptr_t to = address_of(after) & ~(huge_page - 1);
    if (to <= from) return;
    char* const first = static_cast<char*>(before) + (from - address_of(before));
    if (::madvise(first, to - from, MADV_HUGEPAGE) == 0) advised_ = to - from;
}

HeapReserve::~HeapReserve() {
    // From now on the free top goes back above twice the mmap threshold, as
    // with glibc's own tuning.
    if (tuned_) mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * threshold_));
}

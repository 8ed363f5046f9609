#pragma once
// The start's memory in huge pages, where the kernel gives them on request.
//
// The start fills fresh memory with many small blocks: the parsed address list
// and the table's rows. Taken a 4 KiB page at a time, the first touch of each
// page costs a fault, and at 100000 addresses those faults are about a third
// of the start. Grown at once and marked for huge pages (madvise
// MADV_HUGEPAGE, which the kernel's transparent huge pages honour when set to
// "madvise" or "always"), the same memory costs one fault per 2 MiB. Where the
// kernel gives no huge pages, the memory is simply there a little earlier.
//
// It sets glibc's malloc tuning for the whole process (mallopt): one reserve
// at a time, on the main thread, and not under a malloc of another kind (a
// sanitizer's), where it does nothing.

#include <cstddef>

class HeapReserve {
public:
    // Grows the heap by about `bytes` and marks that memory for huge pages,
    // then keeps it from being given back while this object lives. Does
    // nothing below 4 MiB. `largest_block`: the largest block the program
    // takes and frees again and again (the address file's text), which should
    // come from the heap, as glibc's own tuning would have it. The thresholds
    // set for it stay once the reserve ends, and glibc no longer adapts them.
    HeapReserve(std::size_t bytes, std::size_t largest_block);
    ~HeapReserve();
    HeapReserve(const HeapReserve&) = delete;
    HeapReserve& operator=(const HeapReserve&) = delete;

    // The bytes marked for huge pages (0: nothing marked).
    std::size_t advised() const { return advised_; }

private:
    std::size_t threshold_;  // glibc's mmap threshold from now on
    bool tuned_ = false;
    std::size_t advised_ = 0;
};

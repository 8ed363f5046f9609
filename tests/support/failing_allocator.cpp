/*
 * Replaces the global operator new and delete with versions built on malloc, posix_memalign and
 * free. The forms of new all go through allocate(), which first asks should_fail() whether this
 * request has to fail. That answer rests on the variables set by arm() and disarm(). The deletes
 * ignore them, so memory can be released while failures are armed.
 */
#include "failing_allocator.h"

#include <cstddef>
#include <cstdlib>
#include <exception>
#include <new>

namespace failing_allocator {
namespace {

bool armed = false;
long successes_left = 0;
Mode failure_mode = Mode::once;
bool failed = false;

bool should_fail() {
    // Destructors that run while an exception unwinds get their memory: the
    // JSON library allocates in its destructor, and a destructor that throws
    // ends the program.
    if (!armed || std::uncaught_exceptions() > 0) return false;
    // Armed with 2, two requests count this down to 0 and succeed, and the third fails. Requests
    // made during unwinding are not counted.
    if (successes_left > 0) {
        --successes_left;
        return false;
    }
    failed = true;
    // In the other mode the count stays at 0, so the next request fails as well.
    if (failure_mode == Mode::once) armed = false;
    return true;
}

}  // namespace

void arm(long successes, Mode mode) {
    successes_left = successes;
    failure_mode = mode;
    failed = false;
    armed = true;
}

// Leaves `failed` alone, so failed_since_armed() still answers after an Armed object is gone.
void disarm() { armed = false; }

bool failed_since_armed() { return failed; }

}  // namespace failing_allocator

namespace {

void* allocate(std::size_t size, std::size_t alignment = 0) {
    if (failing_allocator::should_fail()) throw std::bad_alloc();
    // malloc(0) may return null, which would look like exhausted memory below.
    if (size == 0) size = 1;
    void* memory = nullptr;
    // malloc already aligns for max_align_t, so only stricter requests need posix_memalign.
    if (alignment > alignof(std::max_align_t)) {
        if (posix_memalign(&memory, alignment, size) != 0) memory = nullptr;
    } else {
        memory = std::malloc(size);
    }
    if (!memory) throw std::bad_alloc();
    return memory;
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocate(size, static_cast<std::size_t>(alignment));
}
// Being noexcept, this form must turn the exception into null itself; one that escaped would end
// the program.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// free() takes memory from malloc and posix_memalign alike and accepts null, so no form below
// needs its size or alignment.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

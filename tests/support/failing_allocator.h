#pragma once
// A test seam for running out of memory: the executable that links
// failing_allocator.cpp gets a global operator new that can be armed to throw
// std::bad_alloc. Disarmed, it allocates like the standard one.

namespace failing_allocator {

enum class Mode {
    once,    // only the allocation after the successful ones fails
    always,  // it and every later one fail, until disarmed
};

// The next `successes` allocations succeed; then allocations fail as `mode` says.
void arm(long successes, Mode mode);
void disarm();
// Whether an allocation failed since the last arm().
bool failed_since_armed();

// Arms for the life of the object.
class Armed {
public:
    Armed(long successes, Mode mode) { arm(successes, mode); }
    ~Armed() { disarm(); }
    Armed(const Armed&) = delete;
    Armed& operator=(const Armed&) = delete;
};

}  // namespace failing_allocator

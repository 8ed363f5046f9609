#pragma once
// Waiting for what another process does (a program's exit, a print job, a
// service that starts): the condition is asked again and again until it holds
// or a deadline passes that no loaded machine reaches. The pauses between the
// questions only spare the processor; nothing relies on their length.

#include <chrono>
#include <functional>
#include <thread>

inline constexpr std::chrono::seconds generous_deadline{60};

// Whether `condition` held before `deadline` passed.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::steady_clock::duration deadline = generous_deadline) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

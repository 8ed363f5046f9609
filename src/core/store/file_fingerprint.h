#pragma once
// What tells one file content from another without keeping it: its size and
// a 128-bit hash of its bytes. Unlike a modification time it sees a change
// made within the same second that keeps the size.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

struct Fingerprint {
    std::size_t size = 0;
    std::uint64_t low = 0;
    std::uint64_t high = 0;

    bool operator==(const Fingerprint&) const = default;
};

Fingerprint fingerprint_of(std::string_view bytes);

// The fingerprint of bytes that come piece by piece, as a file is written.
class FingerprintBuilder {
public:
    FingerprintBuilder();
    ~FingerprintBuilder();
    FingerprintBuilder(const FingerprintBuilder&) = delete;
    FingerprintBuilder& operator=(const FingerprintBuilder&) = delete;

    void add(std::string_view bytes);
    Fingerprint finish() const;

private:
    struct State;
    std::unique_ptr<State> state_;
    std::size_t size_ = 0;
};

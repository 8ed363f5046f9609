/*
 * Hashes bytes with the 128-bit XXH3, either in one call or piece by piece through a streaming
 * state, and pairs the hash with the byte count. The same bytes give equal fingerprints both ways,
 * however they are cut into pieces.
 */
#include "store/file_fingerprint.h"

#include <xxhash.h>

#include <new>

struct FingerprintBuilder::State {
    XXH3_state_t* hash = XXH3_createState();
    ~State() { XXH3_freeState(hash); }
};

Fingerprint fingerprint_of(std::string_view bytes) {
    const XXH128_hash_t hash = XXH3_128bits(bytes.data(), bytes.size());
    return {bytes.size(), hash.low64, hash.high64};
}

FingerprintBuilder::FingerprintBuilder() : state_(std::make_unique<State>()) {
    if (!state_->hash) throw std::bad_alloc();
    XXH3_128bits_reset(state_->hash);
}

FingerprintBuilder::~FingerprintBuilder() = default;

void FingerprintBuilder::add(std::string_view bytes) {
    XXH3_128bits_update(state_->hash, bytes.data(), bytes.size());
    size_ += bytes.size();
}

Fingerprint FingerprintBuilder::finish() const {
    // Taking the digest leaves the state as it is, so more bytes may still be added afterwards.
    const XXH128_hash_t hash = XXH3_128bits_digest(state_->hash);
    return {size_, hash.low64, hash.high64};
}

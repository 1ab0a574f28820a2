/*
 * Turns a hash digest into a cache key's 32-bit words and back, and lets a cache result hold a
 * checked-out value. Moving a result hands over its cache, value and receipt and nulls them in the
 * source. Destroying or move-assigning over a result first returns its value to the cache through
 * Checkin.
 */
#include <PluginBase/ComputeCache/ComputeCacheBase.h>

#include <cstring>
#include <utility>

namespace nq {

ComputeCacheKey ComputeCacheKey::FromDigest(const HashDigest& digest) {
    ComputeCacheKey key;
    for (size_t i = 0; i < key.mWords.size(); ++i) {
        // Little-endian packing: digest bytes 01 02 03 04 become the word 0x04030201, and ToDigest
        // unpacks it byte by byte in the same order.
        key.mWords[i] = uint32_t(digest[i * 4]) | (uint32_t(digest[i * 4 + 1]) << 8) |
                        (uint32_t(digest[i * 4 + 2]) << 16) | (uint32_t(digest[i * 4 + 3]) << 24);
    }
    return key;
}

HashDigest ComputeCacheKey::ToDigest() const {
    HashDigest digest{};
    for (size_t i = 0; i < mWords.size(); ++i) {
        for (size_t b = 0; b < 4; ++b) {
            digest[i * 4 + b] = static_cast<uint8_t>(mWords[i] >> (8 * b));
        }
    }
    return digest;
}

ComputeCacheResultBase::ComputeCacheResultBase(ComputeCacheResultBase&& other) noexcept
    : mCache(std::exchange(other.mCache, nullptr)),
      mValue(std::exchange(other.mValue, nullptr)),
      mReceipt(std::exchange(other.mReceipt, nullptr)) {}

ComputeCacheResultBase& ComputeCacheResultBase::operator=(ComputeCacheResultBase&& other) noexcept {
    if (this != &other) {
        // The value held now is checked in before the other's is taken, so it is not dropped
        // without returning to the cache.
        Release();
        mCache = std::exchange(other.mCache, nullptr);
        mValue = std::exchange(other.mValue, nullptr);
        mReceipt = std::exchange(other.mReceipt, nullptr);
    }
    return *this;
}

ComputeCacheResultBase::~ComputeCacheResultBase() { Release(); }

void ComputeCacheResultBase::Release() noexcept {
    // Only a result that still holds both a receipt and a cache checks in; a moved-from or
    // released result has both null and does nothing.
    if (mReceipt && mCache) {
        try {
            mCache->Checkin(*this, mReceipt);
        } catch (...) {
            // A destructor never throws; a failed check-in leaves the value
            // to the cache, which still owns it.
        }
    }
    mReceipt = nullptr;
    mValue = nullptr;
    mCache = nullptr;
}

}  // namespace nq

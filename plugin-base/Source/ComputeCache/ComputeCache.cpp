/*
 * Caches computed values in memory, per registered class and per key built from the options. Each
 * class entry holds its creator, a mutex and its values keyed by hashed options. A lookup that
 * misses computes without holding the lock, then stores the result unless another thread stored
 * one first. Values stay until the cache is destroyed, so Checkin does nothing.
 */
#include <PluginBase/ComputeCache/ComputeCache.h>

namespace nq {

// Starts from a seed of 4 and folds in each key word: the word plus a constant, plus the seed
// shifted left by 6 and right by 2, xored into the seed. An empty key hashes to 4.
size_t ComputeCacheKeyHash::operator()(const ComputeCacheKey& key) const noexcept {
    uint64_t seed = 4;
    for (const uint32_t word : key.mWords) {
        const uint32_t h = word + 0x9E3779B9u;
        seed ^= static_cast<uint64_t>(h) + (seed << 6) + (seed >> 2);
    }
    return static_cast<size_t>(seed);
}

ComputeCache::ComputeCache(HasherPtr hasher) : mHasher(std::move(hasher)) {
    if (!mHasher) {
        NQ_THROW("The compute cache needs a hasher");
    }
    // With load factor 1 starting from 8 buckets, the table grows once classes outnumber buckets.
    mClasses.max_load_factor(1.0f);
    mClasses.rehash(8);
}

// Values are dropped first, while the hasher and creators still exist; then the hasher goes, then
// the class entries.
ComputeCache::~ComputeCache() {
    for (auto& [id, entry] : mClasses) {
        entry->mValues.clear();
    }
    mHasher.reset();
    mClasses.clear();
}

void ComputeCache::RegisterCacheable(std::unique_ptr<CacheableCreatorBase> creator) {
    if (!creator) {
        NQ_THROW("Cannot register a null cacheable creator");
    }
    const std::string cacheId = creator->GetCacheId();
    // Registering an id again keeps its entry and cached values and only swaps the creator.
    auto& entry = mClasses[cacheId];
    if (!entry) {
        entry = std::make_unique<ClassEntry>();
    }
    std::lock_guard lock(entry->mMutex);
    entry->mCreator = std::move(creator);
}

ComputeCache::ClassEntry* ComputeCache::FindClass(const std::string& cacheId) const {
    const auto found = mClasses.find(cacheId);
    return found == mClasses.end() ? nullptr : found->second.get();
}

ComputeCacheResultBase ComputeCache::DoComputeIfNeededAndCheckout(const std::string& cacheId,
                                                                  const CacheableOptionsBase& options) {
    ClassEntry* entry = FindClass(cacheId);
    if (!entry) {
        NQ_THROW("Failed to compute a cache of unregistered class {}", cacheId);
    }
    // The key is built outside the lock from the options alone.
    const ComputeCacheKey key = entry->mCreator->GenerateKey(*mHasher, options);
    {
        std::lock_guard lock(entry->mMutex);
        const auto found = entry->mValues.find(key);
        if (found != entry->mValues.end()) {
            CacheableBase* value = found->second.get();
            // The value pointer also serves as the receipt.
            return ComputeCacheResultBase(this, value, value);
        }
    }

    // Computing runs without the class lock, so other lookups in this class are not blocked
    // meanwhile; two threads that miss the same key may both compute.
    std::unique_ptr<CacheableBase> computed = entry->mCreator->Create(options);
    if (!computed) {
        NQ_THROW("The cache class {} computed no value", cacheId);
    }
    CacheableBase* value = nullptr;
    {
        std::lock_guard lock(entry->mMutex);
        // Another thread may have stored a value for this key while this one
        // computed: the first stored value wins, so every requester sees the
        // same object and a value handed out is never replaced.
        const auto [slot, inserted] = entry->mValues.try_emplace(key, std::move(computed));
        value = slot->second.get();
    }
    // A losing computation (still in `computed`) is destroyed here, outside
    // the lock, before anyone has seen it.
    return ComputeCacheResultBase(this, value, value);
}

bool ComputeCache::DoHasValue(const std::string& cacheId, const CacheableOptionsBase& options) {
    ClassEntry* entry = FindClass(cacheId);
    if (!entry) {
        NQ_THROW("Failed to compute a cache of unregistered class {}", cacheId);
    }
    const ComputeCacheKey key = entry->mCreator->GenerateKey(*mHasher, options);
    std::lock_guard lock(entry->mMutex);
    // Reports presence only; it never computes.
    return entry->mValues.contains(key);
}

void ComputeCache::Checkin(ComputeCacheResultBase& result, void* receipt) {
    // Values stay until the cache is destroyed.
}

}  // namespace nq

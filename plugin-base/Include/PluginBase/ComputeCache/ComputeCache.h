#pragma once

// The framework's own compute cache, used when the host offers none. Values
// are never evicted: they live until the cache is destroyed. Each class has
// its own mutex, held only while its value map is read or written; values
// are computed outside it. When two threads miss one key at once both
// compute, the first to store wins and the other's value is destroyed
// before it is handed out, so every requester of a key sees one value.
// Classes are registered before any request.

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include <PluginBase/ComputeCache/ComputeCacheBase.h>
#include <PluginBase/Misc/Fnv1aHash.h>

namespace nq {

struct ComputeCacheKeyHash {
    size_t operator()(const ComputeCacheKey& key) const noexcept;
};

class ComputeCache final : public ComputeCacheBase {
public:
    // The hasher digests the options into keys (CreateHasher by default).
    explicit ComputeCache(HasherPtr hasher = CreateHasher());
    ~ComputeCache() override;

    void RegisterCacheable(std::unique_ptr<CacheableCreatorBase> creator) override;
    ComputeCacheResultBase DoComputeIfNeededAndCheckout(const std::string& cacheId,
                                                        const CacheableOptionsBase& options) override;
    bool DoHasValue(const std::string& cacheId, const CacheableOptionsBase& options) override;
    void Checkin(ComputeCacheResultBase& result, void* receipt) override;

private:
    struct ClassEntry {
        std::mutex mMutex;
        std::unique_ptr<CacheableCreatorBase> mCreator;
        std::unordered_map<ComputeCacheKey, std::unique_ptr<CacheableBase>, ComputeCacheKeyHash> mValues;
    };

    ClassEntry* FindClass(const std::string& cacheId) const;

    std::unordered_map<std::string, std::unique_ptr<ClassEntry>, Fnv1aHash, std::equal_to<>> mClasses;
    HasherPtr mHasher;
};

}  // namespace nq

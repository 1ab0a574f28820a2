#pragma once

// The host's compute cache. The host decides when values are computed and
// evicted and coordinates threads: a second request for a key that is being
// computed waits for the first and receives the same value. A checked-out
// value stays valid until its receipt is checked in.
//
// Made at global setup and destroyed at global setdown, inside host calls:
// the suite is acquired and released through the running call's basic
// suite. Classes are registered once, before any request.

#include <memory>
#include <string>
#include <unordered_map>

#include <AE_ComputeCacheSuite.h>
#include <SPBasic.h>

#include <PluginBase/ComputeCache/ComputeCacheBase.h>
#include <PluginBase/Misc/Fnv1aHash.h>

namespace nq {

class ComputeCacheAE final : public ComputeCacheBase {
public:
    ComputeCacheAE();
    ~ComputeCacheAE() override;

    // True when the running host call offers the compute cache suite.
    static bool IsAvailable();

    void RegisterCacheable(std::unique_ptr<CacheableCreatorBase> creator) override;
    ComputeCacheResultBase DoComputeIfNeededAndCheckout(const std::string& cacheId,
                                                        const CacheableOptionsBase& options) override;
    bool DoHasValue(const std::string& cacheId, const CacheableOptionsBase& options) override;
    void Checkin(ComputeCacheResultBase& result, void* receipt) override;

    // What every request hands to the host and the host gives back to the
    // class's callbacks.
    struct Request {
        PF_InData* mInData;
        PF_OutData* mOutData;
        HasherBase* mHasher;
        const CacheableCreatorBase* mCreator;
        const CacheableOptionsBase* mOptions;
    };

private:
    const CacheableCreatorBase* FindCreator(const std::string& cacheId) const;

    const SPBasicSuite* mBasic = nullptr;
    AEGP_ComputeCacheSuite1* mComputeCache = nullptr;
    std::unordered_map<std::string, std::unique_ptr<CacheableCreatorBase>, Fnv1aHash, std::equal_to<>> mClasses;
    HasherPtr mHasher;
};

}  // namespace nq

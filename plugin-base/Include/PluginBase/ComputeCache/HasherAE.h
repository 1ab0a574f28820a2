#pragma once

// Cache keys from the host's own hash, so that keys follow the host's
// conventions. The suite is acquired through the running host call's basic
// suite, so a HasherAE is made, used and destroyed inside host calls.

#include <AE_HashSuite.h>

#include <PluginBase/ComputeCache/Hasher.h>

namespace nq {

class HasherAE final : public HasherBase {
public:
    class HasherStateAE;

    HasherAE();
    ~HasherAE() override;

    // True when the running host call offers the hash suite.
    static bool IsAvailable();

    StatePtr CreateState() override;

    HashDigest CreateHash(const void* ptr, uint32_t size) const;
    void MixHash(const void* ptr, uint32_t size, HashDigest& inOutKey) const;

private:
    const SPBasicSuite* mBasic = nullptr;
    AEGP_HashSuite1* mSuite = nullptr;
};

}  // namespace nq

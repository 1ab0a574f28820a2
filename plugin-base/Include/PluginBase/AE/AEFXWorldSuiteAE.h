#pragma once

// The host's world suite for the running host call: acquired by the
// constructor, released by the destructor. Reached through nq::WorldSuite(),
// which keeps one per call.

#include <AE_EffectSuites.h>

namespace nq::AEFX {

class WorldSuiteAE {
public:
    WorldSuiteAE();
    ~WorldSuiteAE();

    WorldSuiteAE(const WorldSuiteAE&) = delete;
    WorldSuiteAE& operator=(const WorldSuiteAE&) = delete;

    PF_WorldSuite2* GetSuite() const { return mWorldSuite; }

    // The host's pixel-format code of the world.
    PF_PixelFormat GetPixelFormat(const PF_EffectWorld* worldP) const;

private:
    PF_WorldSuite2* mWorldSuite = nullptr;
};

}  // namespace nq::AEFX

#pragma once

// The in-process host: owns the suites it offers (by name and version), the
// memory handles, the call monitor with its fault injection, and the basic
// suite through which plug-ins reach everything else.
//
// The host SDK's suite functions carry no host pointer, so they reach the
// host through Host::Current(): one Host may live in a process at a time.
// Effect instances (EffectInstance) are made over a Host and drive a plug-in.
//
// Adding a suite: give it a small class that fills the suite's function
// table from functions that reach the host through Host::Current(), keep the
// table in the Host (or the class) and register it in the constructor.

#include <NqHost/CallMonitor.h>
#include <NqHost/ComputeCacheStore.h>
#include <NqHost/HandleStore.h>
#include <NqHost/SuiteRegistry.h>
#include <NqHost/WorldStore.h>

#include <AE_ComputeCacheSuite.h>
#include <AE_EffectCB.h>
#include <AE_EffectCBSuites.h>
#include <AE_GeneralPlug.h>
#include <AE_EffectSuites.h>
#include <AE_HashSuite.h>
#include <SPBasic.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace nq::host {

class Host {
public:
    // Fails (std::logic_error) when another Host is alive.
    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // The live Host; std::logic_error when there is none.
    static Host& Current();

    SPBasicSuite* GetBasicSuite() { return &mBasicSuite; }
    PF_UtilCallbacks* GetUtilCallbacks() { return &mUtilCallbacks; }

    SuiteRegistry& Suites() { return mSuites; }
    HandleStore& Handles() { return mHandles; }
    CallMonitor& Calls() { return mCalls; }
    ComputeCacheStore& ComputeCache() { return mComputeCache; }
    WorldStore& Worlds() { return mWorlds; }

    // Blocks from the basic suite's AllocateBlock that are still live.
    int64_t LiveBlockCount() const { return mLiveBlocks.load(); }
    void AddLiveBlocks(int64_t delta) { mLiveBlocks += delta; }

    // Everything that a finished session must not leave behind: live
    // handles, unreleased suites, live blocks and recorded misuse. Empty when
    // clean.
    std::vector<std::string> TeardownProblems() const;

private:
    SuiteRegistry mSuites;
    HandleStore mHandles;
    CallMonitor mCalls;
    SPBasicSuite mBasicSuite{};
    PF_HandleSuite1 mHandleSuite{};
    AEGP_UtilitySuite3 mUtilitySuite{};
    PF_UtilCallbacks mUtilCallbacks{};
    ComputeCacheStore mComputeCache;
    WorldStore mWorlds;
    AEGP_ComputeCacheSuite1 mComputeCacheSuite{};
    AEGP_HashSuite1 mHashSuite{};
    PF_WorldSuite2 mWorldSuite{};
    std::atomic<int64_t> mLiveBlocks{0};
};

}  // namespace nq::host

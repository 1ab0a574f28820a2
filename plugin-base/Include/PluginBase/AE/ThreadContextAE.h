#pragma once

// The per-call thread context. EffectMain pushes one entry per host call on
// a thread-local stack and pops it on every way out; code anywhere below it
// reaches the call's host records and suites through the accessors, which
// read the top entry (host calls may nest on one thread: the innermost call
// is on top). Each accessor fails outside a host call.

#include <AEGP_SuiteHandler.h>
#include <AE_Effect.h>

#include <functional>
#include <memory>
#include <utility>

namespace nq {

namespace AEFX {
class WorldSuiteAE;
}

class ThreadContextAE {
public:
    using WorldSuiteOwner = std::unique_ptr<AEFX::WorldSuiteAE, std::function<void(AEFX::WorldSuiteAE*)>>;

    struct Entry {
        PF_InData* in_data = nullptr;
        PF_OutData* out_data = nullptr;
        PF_ParamDef** params = nullptr;
        PF_SmartRenderExtra* extra = nullptr;  // set only during SMART_RENDER
        bool scaleVectorParams = true;
        ThreadContextAE* suites = nullptr;
        WorldSuiteOwner worldSuite;
    };

    // Pushes the call's entry and clears the host message buffer.
    ThreadContextAE(int cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], void* extra);
    // Releases the call's world suite, pops the entry, then releases every
    // suite acquired through the call's suite handler.
    ~ThreadContextAE();

    ThreadContextAE(const ThreadContextAE&) = delete;
    ThreadContextAE& operator=(const ThreadContextAE&) = delete;

    AEGP_SuiteHandler& GetSuiteHandler() { return mSuites; }

private:
    AEGP_SuiteHandler mSuites;
};

PF_InData* InData();
PF_OutData* OutData();
// Null outside a host call or when the command has no parameters.
PF_ParamDef** GetParamsAE();
PF_SmartRenderExtra* SmartRenderExtra();
void SetSmartRenderExtraAE(PF_SmartRenderExtra* extra);
AEGP_SuiteHandler& AEGPSuites();
AEFX::WorldSuiteAE& WorldSuite();

// Factors turning a point parameter's host value into full-resolution units:
// x (and z) by the first, y by the second. {1, 1} where the host gives point
// values unscaled (USER_CHANGED_PARAM, events in the composition or layer
// window).
std::pair<double, double> AEGetDVecParamInvScale();

}  // namespace nq

#pragma once

// The per-call thread context. EffectMain makes one per host call; it puts
// the call's entry on top of its thread's stack of entries and takes it off
// on every way out. Code anywhere below it reaches the call's host records and
// suites through the accessors, which read the top entry (host calls may nest
// on one thread: the innermost call is on top). Each accessor fails outside a
// host call.
//
// The entries live in the contexts themselves, linked from a thread-local
// pointer: the thread keeps no object that needs destroying when it ends.
// (The Windows build's runtime frees a thread's thread-local storage before
// it runs the destructors of the thread's thread-local objects, so such an
// object would be destroyed after its memory went back to the heap.)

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
        Entry* outer = nullptr;  // the entry below this one on the thread's stack
    };

    // Puts the call's entry on top and clears the host message buffer.
    ThreadContextAE(int cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], void* extra);
    // Releases the call's world suite, takes the entry off the stack, then
    // releases every suite acquired through the call's suite handler.
    ~ThreadContextAE();

    ThreadContextAE(const ThreadContextAE&) = delete;
    ThreadContextAE& operator=(const ThreadContextAE&) = delete;

    AEGP_SuiteHandler& GetSuiteHandler() { return mSuites; }

private:
    AEGP_SuiteHandler mSuites;
    Entry mEntry;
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

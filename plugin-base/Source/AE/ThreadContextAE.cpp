/*
 * Keeps a per-thread stack of the host calls in progress. Free functions can then reach the
 * current call's in data, out data, parameters, suites and smart-render extra without passing them
 * around. Each ThreadContextAE pushes its entry on construction and unlinks it on destruction. The
 * accessors read the top entry and throw when the thread has none or the needed field is null. The
 * top entry also owns a lazily made world suite and records whether point parameters must be
 * scaled back from downsampled units.
 */
#include <PluginBase/AE/ThreadContextAE.h>

#include <PluginBase/AE/AEFXWorldSuiteAE.h>
#include <PluginBase/Exception.h>

#include <AE_EffectUI.h>

namespace nq {

namespace {

// The innermost call's entry on this thread; each entry links to the one
// below it. A plain pointer: see the header on thread-local objects.
thread_local ThreadContextAE::Entry* tTop = nullptr;

ThreadContextAE::Entry* Top() {
    return tTop;
}

// Point values of events in the composition and layer windows come in
// full-resolution units; every other window gets them downsampled.
bool EventScalesVectorParams(const void* extra) {
    // A missing event or context is treated like a window other than comp or layer, so scaling
    // applies.
    const auto* event = static_cast<const PF_EventExtra*>(extra);
    if (event == nullptr || event->contextH == nullptr || *event->contextH == nullptr) {
        return true;
    }
    const PF_WindowType type = (*event->contextH)->w_type;
    return type != PF_Window_COMP && type != PF_Window_LAYER;
}

// Inverts a downsample factor: 1/2 gives 2.0 and 1/1 gives 1.0. A zero numerator would divide by
// zero, so it throws.
double InverseFactor(const PF_RationalScale& scale) {
    if (scale.num == 0) {
        NQ_THROW_IN("nq::AEGetDVecParamInvScale", kErrInternalStructDamaged, "Invalid downsample factor {}/{}",
                    scale.num, scale.den);
    }
    return static_cast<double>(scale.den) / static_cast<double>(scale.num);
}

}  // namespace

ThreadContextAE::ThreadContextAE(int cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                                 void* extra)
    : mSuites(in_data != nullptr ? in_data->pica_basicP : nullptr) {
    mEntry.in_data = in_data;
    mEntry.out_data = out_data;
    mEntry.params = params;
    mEntry.suites = this;
    // Only event and user-changed-param commands set the scaling flag; other commands keep the
    // entry's default.
    if (cmd == PF_Cmd_EVENT) {
        mEntry.scaleVectorParams = EventScalesVectorParams(extra);
    } else if (cmd == PF_Cmd_USER_CHANGED_PARAM) {
        mEntry.scaleVectorParams = false;
    }
    // The new entry links over the previous top, so when a nested call on this thread ends, the
    // outer call's context is current again.
    mEntry.outer = tTop;
    tTop = &mEntry;
    if (out_data != nullptr) {
        // Each call starts with an empty return message, so only text this call sets is reported.
        out_data->return_msg[0] = 0;
    }
}

ThreadContextAE::~ThreadContextAE() {
    // The world suite's deleter catches its own failures; the suite goes
    // back through this call's records, so before the entry leaves the stack.
    mEntry.worldSuite.reset();
    // The entry is on top unless contexts end out of order: unlink it where
    // it is.
    for (Entry** link = &tTop; *link != nullptr; link = &(*link)->outer) {
        if (*link == &mEntry) {
            *link = mEntry.outer;
            break;
        }
    }
}

PF_InData* InData() {
    const ThreadContextAE::Entry* top = Top();
    if (top == nullptr || top->in_data == nullptr) {
        NQ_THROW_IN("nq::InData", kErrInternalStructDamaged, "Accessing 'in data' from non AE thread");
    }
    return top->in_data;
}

PF_OutData* OutData() {
    const ThreadContextAE::Entry* top = Top();
    if (top == nullptr || top->out_data == nullptr) {
        NQ_THROW_IN("nq::OutData", kErrInternalStructDamaged, "Accessing 'out data' from non AE thread");
    }
    return top->out_data;
}

// Unlike the other accessors, this returns null instead of throwing when no host call is active.
PF_ParamDef** GetParamsAE() {
    const ThreadContextAE::Entry* top = Top();
    return top == nullptr ? nullptr : top->params;
}

PF_SmartRenderExtra* SmartRenderExtra() {
    const ThreadContextAE::Entry* top = Top();
    if (top == nullptr || top->extra == nullptr) {
        NQ_THROW_IN("nq::SmartRenderExtra", kErrInternalStructDamaged,
                    "Accessing 'smart render extra' from non AE thread");
    }
    return top->extra;
}

// The extra is stored only on the top entry and is gone when that context ends.
void SetSmartRenderExtraAE(PF_SmartRenderExtra* extra) {
    ThreadContextAE::Entry* top = Top();
    if (top == nullptr) {
        NQ_THROW_IN("nq::SetSmartRenderExtraAE", kErrInternalStructDamaged,
                    "Accessing 'smart render extra' from non AE thread");
    }
    top->extra = extra;
}

AEGP_SuiteHandler& AEGPSuites() {
    const ThreadContextAE::Entry* top = Top();
    if (top == nullptr || top->suites == nullptr) {
        NQ_THROW_IN("nq::AEGPSuites", kErrInternalStructDamaged, "Accessing AEGP suites from non AE thread");
    }
    return top->suites->GetSuiteHandler();
}

// The world suite is made on first use for each entry and lives until that context's destructor
// resets it.
AEFX::WorldSuiteAE& WorldSuite() {
    ThreadContextAE::Entry* top = Top();
    if (top == nullptr) {
        NQ_THROW_IN("nq::WorldSuite", kErrInternalStructDamaged, "Accessing World suite from non AE thread");
    }
    if (!top->worldSuite) {
        top->worldSuite = ThreadContextAE::WorldSuiteOwner(new AEFX::WorldSuiteAE(),
                                                           [](AEFX::WorldSuiteAE* suite) { delete suite; });
    }
    return *top->worldSuite;
}

std::pair<double, double> AEGetDVecParamInvScale() {
    const ThreadContextAE::Entry* top = Top();
    if (top == nullptr || top->in_data == nullptr) {
        NQ_THROW_IN("nq::AEGetDVecParamInvScale", kErrInternalStructDamaged,
                    "Accessing 'AEGetDVecParamScale' from non AE thread");
    }
    // Without scaling both factors are 1, so point values pass through unchanged.
    if (!top->scaleVectorParams) {
        return {1.0, 1.0};
    }
    return {InverseFactor(top->in_data->downsample_x), InverseFactor(top->in_data->downsample_y)};
}

}  // namespace nq

#include <PluginBase/AE/ThreadContextAE.h>

#include <PluginBase/AE/AEFXWorldSuiteAE.h>
#include <PluginBase/Exception.h>

#include <AE_EffectUI.h>

#include <vector>

namespace nq {

namespace {

std::vector<ThreadContextAE::Entry>& Stack() {
    thread_local std::vector<ThreadContextAE::Entry> stack;
    return stack;
}

ThreadContextAE::Entry* Top() {
    auto& stack = Stack();
    return stack.empty() ? nullptr : &stack.back();
}

// Point values of events in the composition and layer windows come in
// full-resolution units; every other window gets them downsampled.
bool EventScalesVectorParams(const void* extra) {
    const auto* event = static_cast<const PF_EventExtra*>(extra);
    if (event == nullptr || event->contextH == nullptr || *event->contextH == nullptr) {
        return true;
    }
    const PF_WindowType type = (*event->contextH)->w_type;
    return type != PF_Window_COMP && type != PF_Window_LAYER;
}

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
    Entry& entry = Stack().emplace_back();
    entry.in_data = in_data;
    entry.out_data = out_data;
    entry.params = params;
    entry.suites = this;
    if (out_data != nullptr) {
        out_data->return_msg[0] = 0;
    }
    if (cmd == PF_Cmd_EVENT) {
        entry.scaleVectorParams = EventScalesVectorParams(extra);
    } else if (cmd == PF_Cmd_USER_CHANGED_PARAM) {
        entry.scaleVectorParams = false;
    }
}

ThreadContextAE::~ThreadContextAE() {
    auto& stack = Stack();
    if (!stack.empty()) {
        // The world suite's deleter catches its own failures.
        stack.back().worldSuite.reset();
        stack.pop_back();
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
    if (!top->scaleVectorParams) {
        return {1.0, 1.0};
    }
    return {InverseFactor(top->in_data->downsample_x), InverseFactor(top->in_data->downsample_y)};
}

}  // namespace nq

#include <NqHost/EffectInstance.h>

#include <AE_EffectUI.h>

#include <cstring>
#include <stdexcept>

namespace nq::host {

namespace {

// The calls running on this thread, innermost first: the plug-in may call
// the host, which calls the plug-in again, before a call returns.
struct RunningCall {
    const EffectInstance* instance;
    PointScale scale;
    const RunningCall* outer;
};

thread_local const RunningCall* tRunningCall = nullptr;

// Marks a call running on this thread for its duration, whichever way it
// ends.
class RunningCallScope {
public:
    RunningCallScope(const EffectInstance& instance, const PointScale& scale)
        : mCall{&instance, scale, tRunningCall} {
        tRunningCall = &mCall;
    }
    ~RunningCallScope() { tRunningCall = mCall.outer; }
    RunningCallScope(const RunningCallScope&) = delete;
    RunningCallScope& operator=(const RunningCallScope&) = delete;

private:
    RunningCall mCall;
};

bool HandsPointsDownsampled(PF_Cmd cmd, const void* extra) {
    if (cmd == PF_Cmd_USER_CHANGED_PARAM) {
        return false;
    }
    if (cmd != PF_Cmd_EVENT) {
        return true;
    }
    // An event without a window is not one of the composition or layer
    // window's, so its points come downsampled.
    const auto* event = static_cast<const PF_EventExtra*>(extra);
    if (event == nullptr || event->contextH == nullptr || *event->contextH == nullptr) {
        return true;
    }
    const PF_WindowType window = (*event->contextH)->w_type;
    return window != PF_Window_COMP && window != PF_Window_LAYER;
}

}  // namespace

EffectInstance::EffectInstance(Host& host, PF_EffectMainFunc entry) : mHost(host), mEntry(entry) {
    if (entry == nullptr) {
        throw std::invalid_argument("EffectInstance needs an entry point");
    }
    mSettings.appl_id = PF_APPL_ID_AFTER_EFFECTS;
    mSettings.version = {PF_PLUG_IN_VERSION, PF_PLUG_IN_SUBVERS};
    mSettings.quality = 1;
    mSettings.time_step = 1;
    mSettings.local_time_step = 1;
    mSettings.total_time = 250;
    mSettings.time_scale = 25;
    mSettings.width = 1920;
    mSettings.height = 1080;
    mSettings.extent_hint = {0, 0, 1920, 1080};
    mSettings.downsample_x = {1, 1};
    mSettings.downsample_y = {1, 1};
    mSettings.pixel_aspect_ratio = {1, 1};
    mSettings.shutter_angle = 180 << 16;
}

EffectInstance::~EffectInstance() = default;

EffectInstance& EffectInstance::FromEffectRef(PF_ProgPtr effectRef) {
    if (effectRef == nullptr) {
        throw std::invalid_argument("null effect reference");
    }
    return *reinterpret_cast<EffectInstance*>(effectRef);
}

PF_Handle EffectInstance::GetGlobalData() const {
    std::lock_guard lock(mMutex);
    return mGlobalData;
}

PF_Handle EffectInstance::GetSequenceData() const {
    std::lock_guard lock(mMutex);
    return mSequenceData;
}

PF_InData EffectInstance::Settings() const {
    std::lock_guard lock(mMutex);
    return mSettings;
}

PointScale EffectInstance::PointScaleOf(PF_Cmd cmd, const void* extra, const PF_InData& in) {
    if (!HandsPointsDownsampled(cmd, extra)) {
        return {};
    }
    return {in.downsample_x, in.downsample_y};
}

PointScale EffectInstance::RunningPointScale() const {
    for (const RunningCall* call = tRunningCall; call != nullptr; call = call->outer) {
        if (call->instance == this) {
            return call->scale;
        }
    }
    return {};
}

void EffectInstance::SetParamCount(A_long count) {
    std::lock_guard lock(mMutex);
    mSettings.num_params = count;
}

CallResult EffectInstance::Call(PF_Cmd cmd, PF_ParamDef* params[], PF_LayerDef* output, void* extra) {
    PF_InData in;
    PF_OutData out{};
    {
        std::lock_guard lock(mMutex);
        in = mSettings;
        in.global_data = cmd == PF_Cmd_GLOBAL_SETUP ? nullptr : mGlobalData;
        in.sequence_data = mSequenceData;
    }
    in.pica_basicP = mHost.GetBasicSuite();
    in.utils = mHost.GetUtilCallbacks();
    in.effect_ref = GetEffectRef();
    out.global_data = in.global_data;
    out.sequence_data = in.sequence_data;
    // A stale message from an earlier call must not survive unless the
    // plug-in clears the buffer itself.
    std::memset(out.return_msg, '#', sizeof(out.return_msg) - 1);

    CallResult result;
    {
        const RunningCallScope running(*this, PointScaleOf(cmd, extra, in));
        result.err = mEntry(cmd, &in, &out, params, output, extra);
    }
    out.return_msg[PF_MAX_EFFECT_MSG_LEN] = 0;
    result.message = out.return_msg;
    result.out = out;

    TakeSequenceData(cmd, in.sequence_data, out.sequence_data, result);
    Update(cmd, out, result.err);
    return result;
}

// The host owns the sequence data it hands in and every handle it is handed
// back ("new": any handle other than the one handed in). A failed command
// has taken nothing: the host disposes of a new handle it handed back, and
// the instance keeps its sequence data (Update). On success:
// - SEQUENCE_SETUP, SEQUENCE_FLATTEN: the handle handed back (none
//   included) becomes the instance's sequence data; flatten disposes of the
//   handle handed in itself.
// - SEQUENCE_RESETUP: the same, but the plug-in only reads the handle handed
//   in, so once it is replaced (by a new handle or by none) the host disposes
//   of it.
// - GET_FLATTENED_SEQUENCE_DATA: the bytes of a new handle handed back are
//   the result; the host disposes of that handle; the instance keeps its data.
// - SEQUENCE_SETDOWN: the plug-in disposes of the handle handed in; the
//   instance has no sequence data afterwards, so the host disposes of a new
//   handle handed back, and after a failed setdown of the one it handed in.
void EffectInstance::TakeSequenceData(PF_Cmd cmd, PF_Handle handedIn, PF_Handle handedBack, CallResult& result) {
    const bool ok = result.err == PF_Err_NONE;
    const bool isNew = handedBack != nullptr && handedBack != handedIn;
    bool freeHandedBack = isNew && !ok;
    bool freeHandedIn = false;
    switch (cmd) {
    case PF_Cmd_SEQUENCE_SETUP:
    case PF_Cmd_SEQUENCE_FLATTEN: break;
    case PF_Cmd_SEQUENCE_RESETUP: freeHandedIn = ok && handedBack != handedIn; break;
    case PF_Cmd_GET_FLATTENED_SEQUENCE_DATA:
        freeHandedBack = isNew;
        if (isNew && ok) {
            HandleStore& handles = mHost.Handles();
            const size_t size = handles.GetSize(handedBack);
            const auto* bytes = static_cast<const uint8_t*>(handles.Lock(handedBack));
            if (bytes != nullptr) {
                result.flattened.assign(bytes, bytes + size);
                handles.Unlock(handedBack);
            }
        }
        break;
    case PF_Cmd_SEQUENCE_SETDOWN:
        freeHandedBack = isNew;
        freeHandedIn = !ok;
        break;
    default: return;
    }
    if (freeHandedBack) {
        mHost.Handles().Dispose(handedBack);
    }
    if (freeHandedIn && handedIn != nullptr) {
        mHost.Handles().Dispose(handedIn);
    }
}

void EffectInstance::Update(PF_Cmd cmd, const PF_OutData& out, PF_Err err) {
    std::lock_guard lock(mMutex);
    switch (cmd) {
    case PF_Cmd_GLOBAL_SETUP:
        if (err == PF_Err_NONE) {
            mGlobalData = out.global_data;
        }
        break;
    case PF_Cmd_GLOBAL_SETDOWN: mGlobalData = nullptr; break;
    case PF_Cmd_SEQUENCE_SETUP:
    case PF_Cmd_SEQUENCE_RESETUP:
    case PF_Cmd_SEQUENCE_FLATTEN:
        if (err == PF_Err_NONE) {
            mSequenceData = out.sequence_data;
        }
        break;
    case PF_Cmd_SEQUENCE_SETDOWN: mSequenceData = nullptr; break;
    default: break;
    }
}

}  // namespace nq::host

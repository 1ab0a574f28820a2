#pragma once

// One effect instance driven through its plug-in's EffectMain, as the host
// application drives it: for every command it builds fresh in_data and
// out_data from the instance's settings, passes the global and sequence data
// it keeps between calls, and reads back the result, the message buffer and
// the flags. Calls may come from several threads at once; each call has its
// own records. The sequence data it hands in and the handles it is handed
// back stay the host's: after a successful SEQUENCE_RESETUP that replaces
// the handle handed in (by a new one or by none), the host disposes of the
// one it handed in (the plug-in only reads it), as after a failed
// SEQUENCE_SETDOWN; a new handle that a failed command, the flattened-data
// request or SEQUENCE_SETDOWN hands back is disposed of (TakeSequenceData in
// the source has every case).

#include <NqHost/Host.h>

#include <AE_Effect.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace nq::host {

struct CallResult {
    PF_Err err = PF_Err_NONE;
    std::string message;  // out_data->return_msg
    PF_OutData out{};     // out_data as the plug-in left it
    // GET_FLATTENED_SEQUENCE_DATA: the bytes of the handle the plug-in
    // returned; the host disposes of that handle.
    std::vector<uint8_t> flattened;

    bool DisplaysError() const { return (out.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE) != 0; }
};

// The factors by which a call hands point-parameter values. The host keeps
// points in full-resolution pixels of the layer and hands them downsampled
// (x and a 3-D point's z times in_data's downsample_x, y times downsample_y)
// to every command but PF_Cmd_USER_CHANGED_PARAM and custom-UI events
// (PF_Cmd_EVENT) in the composition and layer windows, which get them at
// full resolution.
struct PointScale {
    PF_RationalScale x{1, 1};
    PF_RationalScale y{1, 1};

    bool IsFull() const { return x.num == static_cast<A_long>(x.den) && y.num == static_cast<A_long>(y.den); }
};

class EffectInstance {
public:
    EffectInstance(Host& host, PF_EffectMainFunc entry);
    ~EffectInstance();
    EffectInstance(const EffectInstance&) = delete;
    EffectInstance& operator=(const EffectInstance&) = delete;

    CallResult Call(PF_Cmd cmd, PF_ParamDef* params[] = nullptr, PF_LayerDef* output = nullptr,
                    void* extra = nullptr);

    // The settings every call's in_data starts from (times, sizes,
    // downsampling, application id). The records' own fields (global and
    // sequence data, callbacks, basic suite, effect reference) are filled by
    // Call. Change it between calls, not during one; while calls may run,
    // read it through Settings and change the parameter count through
    // SetParamCount.
    PF_InData& InDataSettings() { return mSettings; }
    // A copy of the settings, taken under the instance's lock.
    PF_InData Settings() const;
    // Sets num_params of the settings under the instance's lock, so that a
    // parameter store may keep it current while other threads start calls.
    void SetParamCount(A_long count);

    // The point scale of command `cmd` with its `extra` (PF_EventExtra for
    // PF_Cmd_EVENT) under the downsampling of `in`.
    static PointScale PointScaleOf(PF_Cmd cmd, const void* extra, const PF_InData& in);
    // The point scale of this instance's innermost call running on the
    // calling thread (what PF_CHECKOUT_PARAM hands); full resolution outside
    // any call of this instance.
    PointScale RunningPointScale() const;

    PF_Handle GetGlobalData() const;
    PF_Handle GetSequenceData() const;

    // The instance whose in_data carried `effectRef`.
    static EffectInstance& FromEffectRef(PF_ProgPtr effectRef);
    PF_ProgPtr GetEffectRef() { return reinterpret_cast<PF_ProgPtr>(this); }

    Host& GetHost() { return mHost; }

private:
    // Disposes of the sequence-data handles that command `cmd` left to
    // nobody and copies the flattened bytes into `result`.
    void TakeSequenceData(PF_Cmd cmd, PF_Handle handedIn, PF_Handle handedBack, CallResult& result);
    void Update(PF_Cmd cmd, const PF_OutData& out, PF_Err err);

    Host& mHost;
    PF_EffectMainFunc mEntry;
    PF_InData mSettings{};
    mutable std::mutex mMutex;
    PF_Handle mGlobalData = nullptr;
    PF_Handle mSequenceData = nullptr;
};

}  // namespace nq::host

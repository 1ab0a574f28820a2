#pragma once

// The parameters of one effect instance, kept as the host application keeps
// them: the definitions the plug-in made through PF_ADD_PARAM at parameter
// setup (parameter 0, the input layer, is the host's own), a static value
// per parameter and keyframes by time.
//
// - Values between keyframes: numbers (sliders, angles, colours, points) are
//   interpolated linearly; arbitrary data through the plug-in's own
//   interpolation; everything else (popups, checkboxes, layers, buttons)
//   holds the earlier key's value.
// - Arbitrary-data parameters are kept by an ArbParam each, made once
//   parameter setup has returned: it takes over the definition's default
//   handle, and every handle of the value and its keyframes is made and
//   released through the plug-in's callbacks. A call's parameter array and
//   every checkout get a handle of their own (a copy, or the interpolation at
//   that time), disposed of when the call returns or at check-in; a handle the
//   plug-in flagged as changed replaces the value instead. Release these
//   parameters (Release) before the plug-in's global setdown.
// - Times: keys of ordinary parameters are kept in seconds; ArbParam keeps
//   its keys in ticks of 1/kArbTicksPerSecond seconds, and ArbTime is the one
//   conversion into them.
// - Call builds the call's parameter array at in_data's current time and,
//   after the call, writes back every record the plug-in flagged with
//   PF_ChangeFlag_CHANGED_VALUE (as a keyframe at that time when the
//   parameter is keyframed, else as its static value).
// - The instance's PF_CHECKOUT_PARAM / PF_CHECKIN_PARAM reach the store at
//   any time during a call; checkouts and checkins must balance.
// - Point values are kept in full-resolution pixels of the layer. The call's
//   parameter array and its checkouts hand them in the call's units
//   (PointScale: downsampled in every command but USER_CHANGED_PARAM and
//   events in the composition and layer windows); a point the plug-in
//   changes is stored back at full resolution, and a coordinate it leaves as
//   handed keeps its stored value exactly.
// - "PF Param Utils Suite" version 3: PF_UpdateParamUI is recorded and its
//   flags are applied to the definition.
//
// The callbacks and the suite run as the host's named calls
// (detail::SuiteCall: "PF_ADD_PARAM", "PF_REGISTER_UI", "PF_CHECKOUT_PARAM",
// "PF_CHECKIN_PARAM", "PF_UpdateParamUI"), so each is counted and can be made
// to fail; the entry points below are what those calls run. Thread-safe.

#include <NqHost/ArbParam.h>
#include <NqHost/EffectInstance.h>

#include <AE_Effect.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace nq::host {

class ParamStore {
public:
    struct UIUpdate {
        PF_ParamIndex index;
        PF_ParamUIFlags uiFlags;
        PF_ParamFlags flags;
        std::string name;
    };

    // Installs the interaction callbacks in the instance's in_data settings
    // and offers the parameter-utility suite through the instance's host.
    explicit ParamStore(EffectInstance& instance);
    ~ParamStore();
    ParamStore(const ParamStore&) = delete;
    ParamStore& operator=(const ParamStore&) = delete;

    // Ticks per second of arbitrary-data keys: a whole number of ticks per
    // frame at 24, 25, 30, 50 and 60 frames per second and at their
    // 1000/1001 rates.
    static constexpr A_long kArbTicksPerSecond = 120000;
    // A host time in arbitrary-data ticks, to the nearest tick. Throws
    // std::invalid_argument without a scale and std::out_of_range past the
    // ticks' range.
    static A_long ArbTime(A_long time, A_u_long scale);

    // Runs PF_Cmd_PARAMS_SETUP on a fresh set holding only the input layer,
    // then adopts the arbitrary-data parameters it defined (also after a
    // failed setup, so that their default handles are released).
    CallResult Setup();
    // Back to the input layer alone; arbitrary-data handles are disposed of
    // through the plug-in.
    void Release();
    // Runs a command with the parameter array at the current time, then
    // writes back changed values. Throws std::invalid_argument, calling
    // nothing, when the command hands points downsampled and a downsample
    // factor of the settings is not a fraction in (0, 1].
    CallResult Call(PF_Cmd cmd, PF_LayerDef* output = nullptr, void* extra = nullptr);

    int32_t Count() const;
    // The definition as the plug-in made it, with UI updates applied. A
    // popup's item names stay readable (u.pd.u.namesptr) while the store
    // holds the parameter.
    PF_ParamDef Definition(PF_ParamIndex index) const;

    void SetValue(PF_ParamIndex index, const PF_ParamDefUnion& value);
    void SetKeyframe(PF_ParamIndex index, A_long time, A_u_long scale, const PF_ParamDefUnion& value);
    void ClearKeyframes(PF_ParamIndex index);
    size_t KeyframeCount(PF_ParamIndex index) const;
    // The record at a time, as a checkout gives it. Not for arbitrary data,
    // whose handles have owners: read those through Arbitrary.
    PF_ParamDef ValueAt(PF_ParamIndex index, A_long time, A_u_long scale) const;
    // The arbitrary-data parameter at index (std::invalid_argument for any
    // other kind). Its times are ArbTime ticks. SetValue and SetKeyframe of
    // the store hand the union's arb_d.value handle over to it.
    ArbParam& Arbitrary(PF_ParamIndex index);

    int64_t OutstandingCheckouts() const;
    std::vector<UIUpdate> UIUpdates() const;
    // Unbalanced checkouts and checkins of records never checked out.
    std::vector<std::string> Problems() const;
    // The custom-UI events the effect registered at parameter setup (0: none).
    A_long CustomUIEvents() const;

    // Entry points of the host callbacks and the suite.
    PF_Err AddParam(PF_ParamIndex index, const PF_ParamDef* def);
    PF_Err RegisterUI(const PF_CustomUIInfo* info);
    PF_Err Checkout(PF_ParamIndex index, A_long time, A_long step, A_u_long scale, PF_ParamDef* param);
    PF_Err Checkin(PF_ParamDef* param);
    PF_Err UpdateParamUI(PF_ParamIndex index, const PF_ParamDef* def);

    static ParamStore& FromEffectRef(PF_ProgPtr effectRef);

private:
    struct Param {
        PF_ParamDef def;                           // definition and static value
        std::map<double, PF_ParamDefUnion> keys;  // by time in seconds
        std::unique_ptr<ArbParam> arb;            // arbitrary data: value and keys
        // The popup's item names ("A|B|C"), copied at PF_ADD_PARAM as the
        // plug-in's text lives only for the call; def points into it.
        std::unique_ptr<std::string> popupNames;
    };

    PF_ParamDef ValueAtLocked(PF_ParamIndex index, double seconds) const;
    void CheckIndexLocked(PF_ParamIndex index) const;
    ArbParam* ArbitraryLocked(PF_ParamIndex index) const;
    void AdoptArbitraryData();

    EffectInstance& mInstance;
    mutable std::mutex mMutex;
    std::vector<Param> mParams;
    // Checked-out records and the parameter each belongs to.
    std::multimap<const PF_ParamDef*, PF_ParamIndex> mCheckedOut;
    std::vector<UIUpdate> mUIUpdates;
    std::vector<std::string> mProblems;
    A_long mCustomUIEvents = 0;
};

}  // namespace nq::host

#pragma once

// One arbitrary-data parameter of an effect instance, kept as the host
// application keeps it: the default handle from the definition, the static
// value, and keyframes by time, all handles made and released only through
// the plug-in's callbacks (ArbCallbacks).
//
// - Checkout hands the parameter array a copy of the value at a time
//   (between keyframes, interpolated); Checkin disposes of it.
// - SetValue takes a value the plug-in changed: it is compared with the
//   current one and, when different, replaces it (the old one is disposed
//   of); an equal value is disposed of.
// - Save flattens every handle; Load unflattens into a fresh set and only
//   then replaces the old one. CopyText prints, PasteText scans.
// A failed callback leaves the parameter as it was and throws ArbCallError;
// handles made before the failure are disposed of.
//
// Thread-safe: one mutex guards the handles; callbacks run under it.

#include <NqHost/ArbCallbacks.h>

#include <AE_Effect.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace nq::host {

class ArbParam {
public:
    // Flattened form of the parameter: the static value and the keyframes.
    struct Saved {
        std::vector<uint8_t> value;
        std::map<A_long, std::vector<uint8_t>> keyframes;
    };

    // Takes over the definition's default handle (def.dephault) and makes
    // the static value a copy of it.
    ArbParam(EffectInstance& instance, PF_ParamIndex index, const PF_ArbitraryDef& def);
    // Disposes of every handle through the plug-in.
    ~ArbParam();
    ArbParam(const ArbParam&) = delete;
    ArbParam& operator=(const ArbParam&) = delete;

    // A new handle holding the value at `time` (the static value without
    // keyframes); the caller owns it and returns it with Checkin.
    PF_ArbitraryH Checkout(A_long time);
    void Checkin(PF_ArbitraryH handle);

    // Takes ownership of `value`; true when it differed and replaced the
    // current value (the keyframe at `time` when there are keyframes).
    bool SetValue(PF_ArbitraryH value, A_long time = 0);
    // Takes ownership of `value` as the keyframe at `time` (replacing one
    // there).
    void SetKeyframe(A_long time, PF_ArbitraryH value);
    void RemoveKeyframes();
    size_t GetKeyframeCount() const;

    // The default handle from the definition (owned by this parameter).
    PF_ArbitraryH GetDefault() const { return mDefault; }

    Saved Save() const;
    void Load(const Saved& saved);

    // The printed text of the value at `time`.
    std::string CopyText(A_long time);
    // Scans the text and sets it as the value at `time`; true when it changed.
    bool PasteText(std::string_view text, A_long time = 0);

    const ArbCallbacks& Callbacks() const { return mCallbacks; }

private:
    PF_ArbitraryH ValueAt(A_long time) const;
    void DisposeQuietly(PF_ArbitraryH handle) const noexcept;

    ArbCallbacks mCallbacks;
    mutable std::mutex mMutex;
    PF_ArbitraryH mDefault = nullptr;
    PF_ArbitraryH mValue = nullptr;
    std::map<A_long, PF_ArbitraryH> mKeyframes;
};

}  // namespace nq::host

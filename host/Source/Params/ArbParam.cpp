/*
 * Holds one arbitrary-data parameter as plug-in handles: a default, a current value and keyframes
 * by time, all disposed of through ArbCallbacks. Reads give the caller a fresh copy or
 * interpolation to check back in, and writes take ownership of the handle passed. HandleBatch
 * disposes of handles gathered partway through when a callback throws, and Release hands them over
 * once the operation commits. Most members lock mMutex; Checkin, and the scan in PasteText, run
 * without it.
 */
#include <NqHost/ArbParam.h>

#include <iterator>
#include <utility>

namespace nq::host {

namespace {

// Disposes of the handles it holds unless released: a partly built set of
// handles goes when a later callback fails.
class HandleBatch {
public:
    explicit HandleBatch(const ArbCallbacks& callbacks) : mCallbacks(callbacks) {}
    // A destructor must not throw, so each dispose failure is swallowed and the remaining handles
    // are still tried.
    ~HandleBatch() {
        for (PF_ArbitraryH handle : mHandles) {
            try {
                mCallbacks.Dispose(handle);
            } catch (...) {
                // The handle stays live and shows in the host's teardown report.
            }
        }
    }
    HandleBatch(const HandleBatch&) = delete;
    HandleBatch& operator=(const HandleBatch&) = delete;

    PF_ArbitraryH Add(PF_ArbitraryH handle) {
        mHandles.push_back(handle);
        return handle;
    }
    void Release() { mHandles.clear(); }

private:
    const ArbCallbacks& mCallbacks;
    std::vector<PF_ArbitraryH> mHandles;
};

}  // namespace

// Takes ownership of def.dephault; the current value starts as a copy of it.
ArbParam::ArbParam(EffectInstance& instance, PF_ParamIndex index, const PF_ArbitraryDef& def)
    : mCallbacks(instance, index, def.refconPV), mDefault(def.dephault) {
    try {
        mValue = mCallbacks.Copy(mDefault);
    } catch (...) {
        // The default is already owned here, so it is disposed of before rethrowing; the caller
        // must not dispose of it again.
        DisposeQuietly(mDefault);
        throw;
    }
}

ArbParam::~ArbParam() {
    for (const auto& [time, handle] : mKeyframes) {
        DisposeQuietly(handle);
    }
    DisposeQuietly(mValue);
    DisposeQuietly(mDefault);
}

void ArbParam::DisposeQuietly(PF_ArbitraryH handle) const noexcept {
    if (handle == nullptr) {
        return;
    }
    try {
        mCallbacks.Dispose(handle);
    } catch (...) {
        // Left live: the host's teardown report names it.
    }
}

// mValue is used only when there are no keyframes. Example with keyframes at 10 and 20: time 5
// copies the one at 10, time 10 copies 10, time 25 copies 20, and time 15 interpolates with t =
// 0.5.
PF_ArbitraryH ArbParam::ValueAt(A_long time) const {
    if (mKeyframes.empty()) {
        return mCallbacks.Copy(mValue);
    }
    const auto after = mKeyframes.upper_bound(time);
    if (after == mKeyframes.begin()) {
        return mCallbacks.Copy(after->second);
    }
    const auto before = std::prev(after);
    if (after == mKeyframes.end() || before->first == time) {
        return mCallbacks.Copy(before->second);
    }
    // Here before->first < time < after->first, so t lies strictly between 0 and 1.
    const double t = static_cast<double>(time - before->first) / static_cast<double>(after->first - before->first);
    return mCallbacks.Interpolate(t, before->second, after->second);
}

PF_ArbitraryH ArbParam::Checkout(A_long time) {
    std::lock_guard lock(mMutex);
    return ValueAt(time);
}

void ArbParam::Checkin(PF_ArbitraryH handle) {
    mCallbacks.Dispose(handle);
}

// Takes ownership of value in every case and returns whether the stored value changed.
bool ArbParam::SetValue(PF_ArbitraryH value, A_long time) {
    std::lock_guard lock(mMutex);
    HandleBatch incoming(mCallbacks);
    incoming.Add(value);
    PF_ArbitraryH* slot = &mValue;
    // With keyframes present, the write targets the keyframe at that time and mValue is left
    // alone.
    if (!mKeyframes.empty()) {
        const auto found = mKeyframes.find(time);
        if (found == mKeyframes.end()) {
            // A change between keyframes adds one at that time.
            incoming.Release();
            mKeyframes.emplace(time, value);
            return true;
        }
        slot = &found->second;
    }
    // If Compare throws, the batch disposes of value and the stored handle is unchanged.
    if (mCallbacks.Compare(*slot, value) == PF_ArbCompare_EQUAL) {
        return false;  // the batch disposes of the equal value
    }
    // Released before the exchange so the batch cannot dispose of the now-stored value; if
    // disposing of the old value throws, the new one is already in place.
    incoming.Release();
    PF_ArbitraryH old = std::exchange(*slot, value);
    mCallbacks.Dispose(old);
    return true;
}

void ArbParam::SetKeyframe(A_long time, PF_ArbitraryH value) {
    std::lock_guard lock(mMutex);
    // A new key takes ownership; replacing disposes of the old handle after the new one is stored.
    auto [it, inserted] = mKeyframes.try_emplace(time, value);
    if (!inserted) {
        PF_ArbitraryH old = std::exchange(it->second, value);
        mCallbacks.Dispose(old);
    }
}

void ArbParam::RemoveKeyframes() {
    std::lock_guard lock(mMutex);
    // Moved out first so mKeyframes is empty before any dispose callback runs, and clear makes its
    // moved-from state definite.
    std::map<A_long, PF_ArbitraryH> keyframes = std::move(mKeyframes);
    mKeyframes.clear();
    for (const auto& [time, handle] : keyframes) {
        DisposeQuietly(handle);
    }
}

size_t ArbParam::GetKeyframeCount() const {
    std::lock_guard lock(mMutex);
    return mKeyframes.size();
}

// Flattens the value and every keyframe; the default is not saved.
ArbParam::Saved ArbParam::Save() const {
    std::lock_guard lock(mMutex);
    Saved saved;
    saved.value = mCallbacks.Flatten(mValue);
    for (const auto& [time, handle] : mKeyframes) {
        saved.keyframes.emplace(time, mCallbacks.Flatten(handle));
    }
    return saved;
}

// Unflattens everything before touching state, so a failing callback leaves the parameter as it
// was while the batch disposes of the partial results. After the swaps, the locals hold the old
// value and keyframes, which are disposed of quietly.
void ArbParam::Load(const Saved& saved) {
    std::lock_guard lock(mMutex);
    HandleBatch loaded(mCallbacks);
    PF_ArbitraryH value = loaded.Add(mCallbacks.Unflatten(saved.value));
    std::map<A_long, PF_ArbitraryH> keyframes;
    for (const auto& [time, bytes] : saved.keyframes) {
        keyframes.emplace(time, loaded.Add(mCallbacks.Unflatten(bytes)));
    }
    loaded.Release();
    std::swap(mValue, value);
    std::swap(mKeyframes, keyframes);
    DisposeQuietly(value);
    for (const auto& [time, handle] : keyframes) {
        DisposeQuietly(handle);
    }
}

std::string ArbParam::CopyText(A_long time) {
    std::lock_guard lock(mMutex);
    HandleBatch batch(mCallbacks);
    // The batch disposes of the copy once Print returns or throws.
    return mCallbacks.Print(batch.Add(ValueAt(time)));
}

bool ArbParam::PasteText(std::string_view text, A_long time) {
    // Scan runs outside the lock, and SetValue then owns the scanned handle.
    PF_ArbitraryH value = mCallbacks.Scan(text);
    return SetValue(value, time);
}

}  // namespace nq::host

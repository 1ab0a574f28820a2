/*
 * Keeps, for each effect instance, the parameters the plug-in adds during setup, each with a
 * static value, time-keyed values, or an ArbParam for arbitrary data. A process-wide map from
 * effect reference to store lets the plain C callbacks and the param-utils suite reach the right
 * store. Setup releases earlier parameters and runs parameter setup; Call then builds one record
 * array per command at the instance's current time, scaling points to the call's resolution, and
 * afterwards keeps the values the plug-in flagged as changed. mMutex guards the parameter list,
 * and work that runs plug-in code, such as the command itself and most ArbParam calls, is done
 * with the lock released.
 */
#include <NqHost/ParamStore.h>

#include <AE_EffectUI.h>

#include "Core/SuiteCall.h"
#include "ParamInterpolation.h"

#include <AE_EffectCBSuites.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <utility>
#include <stdexcept>
#include <string>

namespace nq::host {

namespace {

// Function-local statics are built on first use, so the registry and its mutex exist whatever
// order static objects are constructed in.
std::mutex& StoresMutex() {
    static std::mutex mutex;
    return mutex;
}

// Entries are added by the constructor and removed by the destructor, both under StoresMutex.
std::map<PF_ProgPtr, ParamStore*>& Stores() {
    static std::map<PF_ProgPtr, ParamStore*> stores;
    return stores;
}

// The callbacks and the suite carry only the effect reference; a store that
// cannot be found is the plug-in passing a bad reference, refused before the
// call runs as the host's call `name` (detail::SuiteCallOn).
template <typename F>
PF_Err WithStore(const char* name, PF_ProgPtr effectRef, F&& f) {
    // Stays null when no store matches; SuiteCallOn is then handed the null store.
    ParamStore* store = nullptr;
    try {
        store = &ParamStore::FromEffectRef(effectRef);
    } catch (const std::invalid_argument&) {
        // No store: refused below.
    } catch (...) {
        // Any other exception from the lookup is reported as internal damage rather than as a bad
        // reference.
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
    return detail::SuiteCallOn(name, store, [&](ParamStore* found, Host&) -> PF_Err {
        try {
            // An invalid_argument thrown by the store method, such as a point that cannot be
            // scaled, becomes PF_Err_BAD_CALLBACK_PARAM; other exceptions are left to SuiteCallOn.
            return f(*found);
        } catch (const std::invalid_argument&) {
            return PF_Err_BAD_CALLBACK_PARAM;
        }
    });
}

// Each callback is a free function so it fits a C function-pointer slot; it names the host call
// for reporting and forwards to the store method of the same purpose.
PF_Err AddParamCallback(PF_ProgPtr effectRef, PF_ParamIndex index, PF_ParamDefPtr def) {
    return WithStore("PF_ADD_PARAM", effectRef, [&](ParamStore& store) { return store.AddParam(index, def); });
}

PF_Err RegisterUICallback(PF_ProgPtr effectRef, PF_CustomUIInfo* info) {
    return WithStore("PF_REGISTER_UI", effectRef, [&](ParamStore& store) { return store.RegisterUI(info); });
}

PF_Err CheckoutCallback(PF_ProgPtr effectRef, PF_ParamIndex index, A_long time, A_long step, A_u_long scale,
                        PF_ParamDef* param) {
    return WithStore("PF_CHECKOUT_PARAM", effectRef,
                     [&](ParamStore& store) { return store.Checkout(index, time, step, scale, param); });
}

PF_Err CheckinCallback(PF_ProgPtr effectRef, PF_ParamDef* param) {
    return WithStore("PF_CHECKIN_PARAM", effectRef, [&](ParamStore& store) { return store.Checkin(param); });
}

PF_Err UpdateParamUISuite(PF_ProgPtr effectRef, PF_ParamIndex index, const PF_ParamDef* def) {
    return WithStore("PF_UpdateParamUI", effectRef,
                     [&](ParamStore& store) { return store.UpdateParamUI(index, def); });
}

// One table shared by every instance; UpdateParamUISuite finds the instance from the effect
// reference it is given.
const PF_ParamUtilsSuite3 kParamUtilsSuite = {&UpdateParamUISuite};

// Parameter 0 is the input layer. The record is zeroed so every other field starts empty, and
// copying at most size-1 bytes leaves the zeroed last byte as the terminator.
PF_ParamDef InputLayer() {
    PF_ParamDef def;
    std::memset(&def, 0, sizeof(def));
    def.param_type = PF_Param_LAYER;
    std::strncpy(def.name, "Input", sizeof(def.name) - 1);
    return def;
}

// Key times are held in seconds so keys set with different time scales compare; time 30 at scale
// 24 gives 1.25.
double Seconds(A_long time, A_u_long scale) { return static_cast<double>(time) / static_cast<double>(scale); }

bool IsArbitrary(const PF_ParamDef& def) { return def.param_type == PF_Param_ARBITRARY_DATA; }

// The handles a call's parameter array holds: each goes back to its
// parameter once the call is over, as the new value when the plug-in
// flagged it changed, else to be disposed of.
class CallHandles {
public:
    // One handle handed out for this call: the parameter it came from and its slot in the call's
    // records.
    struct Entry {
        ArbParam* param;
        size_t record;
    };

    // Holds the records by reference, so the vector must outlive this object and must not
    // reallocate while it lives.
    CallHandles(std::vector<PF_ParamDef>& records, A_long time) : mRecords(records), mTime(time) {}
    // Every handle still listed goes back through Checkin, including when Call returns early on an
    // error, so handles are not left in the records.
    ~CallHandles() {
        for (const Entry& entry : mEntries) {
            try {
                entry.param->Checkin(mRecords[entry.record].u.arb_d.value);
            } catch (...) {
                // Left live: the host's teardown report names it.
            }
        }
    }
    CallHandles(const CallHandles&) = delete;
    CallHandles& operator=(const CallHandles&) = delete;

    // The handle is listed as soon as it is placed, so it is returned even if the call later
    // fails.
    void Checkout(ArbParam& param, size_t record) {
        mRecords[record].u.arb_d.value = param.Checkout(mTime);
        mEntries.push_back({&param, record});
    }

    // Hands flagged handles to their parameters; the rest go at destruction.
    void WriteBack() {
        std::vector<Entry> unchanged;
        for (const Entry& entry : mEntries) {
            PF_ParamDef& record = mRecords[entry.record];
            if ((record.uu.change_flags & PF_ChangeFlag_CHANGED_VALUE) != 0) {
                // The record's slot is nulled as the handle moves into the parameter, so the
                // destructor never returns it a second time.
                entry.param->SetValue(std::exchange(record.u.arb_d.value, nullptr), mTime);
            } else {
                unchanged.push_back(entry);
            }
        }
        // Only unchanged entries remain for the destructor.
        mEntries = std::move(unchanged);
    }

private:
    std::vector<PF_ParamDef>& mRecords;
    A_long mTime;
    std::vector<Entry> mEntries;
};

bool IsPoint(PF_ParamType type) { return type == PF_Param_POINT || type == PF_Param_POINT_3D; }

// Host units per full-resolution pixel along one axis: a downsample factor
// in (0, 1]; any other cannot place a point.
double Factor(const PF_RationalScale& scale, PF_ParamIndex index) {
    // Example: 1/2 at half resolution gives 0.5, while 3/2 or 0/1 throws. The sign test runs
    // first, so the unsigned cast in the last test only sees a positive num.
    if (scale.num <= 0 || scale.den == 0 || static_cast<A_u_long>(scale.num) > scale.den) {
        throw std::invalid_argument("downsample factor " + std::to_string(scale.num) + "/" +
                                    std::to_string(scale.den) + " cannot scale point parameter " +
                                    std::to_string(index));
    }
    return static_cast<double>(scale.num) / static_cast<double>(scale.den);
}

// The negated range test also rejects NaN, which fails both comparisons, so no out-of-range double
// is ever cast to PF_Fixed.
std::optional<PF_Fixed> RoundFixed(double value) {
    const double rounded = std::round(value);
    if (!(rounded >= static_cast<double>(std::numeric_limits<PF_Fixed>::min()) &&
          rounded <= static_cast<double>(std::numeric_limits<PF_Fixed>::max()))) {
        return std::nullopt;
    }
    return static_cast<PF_Fixed>(rounded);
}

// A point's value in the units of a call with `scale`: x and a 3-D point's
// z times the horizontal factor, y times the vertical one; fixed-point
// coordinates to the nearest step (a factor of at most 1 keeps them in
// range).
void DownsamplePoint(PF_ParamDef& record, const PointScale& scale, PF_ParamIndex index) {
    const double x = Factor(scale.x, index);
    const double y = Factor(scale.y, index);
    if (record.param_type == PF_Param_POINT) {
        PF_PointDef& point = record.u.td;
        point.x_value = *RoundFixed(point.x_value * x);
        point.y_value = *RoundFixed(point.y_value * y);
    } else if (record.param_type == PF_Param_POINT_3D) {
        PF_Point3DDef& point = record.u.point3d_d;
        point.x_value *= x;
        point.y_value *= y;
        point.z_value *= x;
    }
}

// The point values a call gets downsampled, and the way back to full
// resolution for those the plug-in changes. A coordinate the plug-in left as
// it was handed keeps its full-resolution value exactly, so calls that write
// back unchanged points move nothing.
class CallPoints {
public:
    explicit CallPoints(const PointScale& scale) : mScale(scale) {}

    void Hand(PF_ParamDef& record, PF_ParamIndex index) {
        // At full scale nothing is recorded, so Back returns the record's value as the plug-in
        // left it.
        if (mScale.IsFull() || !IsPoint(record.param_type)) {
            return;
        }
        // Copied before downsampling so Back can restore the exact full-resolution value.
        const PF_ParamDefUnion full = record.u;
        DownsamplePoint(record, mScale, index);
        // Factor's throw for a bad scale leaves Hand before anything is recorded.
        mHanded[index] = {full, record.u};
    }

    // The full-resolution value of what the plug-in left in the record of
    // parameter `index`; a coordinate past the fixed-point range at full
    // resolution is clamped and reported in `problems`.
    PF_ParamDefUnion Back(const PF_ParamDef& record, PF_ParamIndex index, std::vector<std::string>& problems) const {
        const auto found = mHanded.find(index);
        // Parameters that were not points, or were handed at full scale, come back as written.
        if (found == mHanded.end()) {
            return record.u;
        }
        const Handed& handed = found->second;
        const double x = Factor(mScale.x, index);
        const double y = Factor(mScale.y, index);
        PF_ParamDefUnion value = record.u;
        if (record.param_type == PF_Param_POINT) {
            const auto back = [&](PF_Fixed left, PF_Fixed given, PF_Fixed full, double factor, const char* axis) {
                // Compared with the handed value rather than the full one. Example: full x 101 at
                // factor 0.5 is handed as 51 (50.5 rounded); left at 51 it returns 101, while
                // dividing back would give 102.
                if (left == given) {
                    return full;
                }
                // A changed coordinate is divided by the factor, so 40 written at factor 0.5
                // becomes 80.
                if (const auto scaled = RoundFixed(left / factor)) {
                    return *scaled;
                }
                problems.push_back("point parameter " + std::to_string(index) + ": " + axis + " value " +
                                   std::to_string(left) + " written by the plug-in is past the fixed-point range "
                                   "at full resolution; clamped");
                // Clamped to the end of the range matching the sign of the written value.
                return left < 0 ? std::numeric_limits<PF_Fixed>::min() : std::numeric_limits<PF_Fixed>::max();
            };
            value.td.x_value = back(record.u.td.x_value, handed.handed.td.x_value, handed.full.td.x_value, x, "x");
            value.td.y_value = back(record.u.td.y_value, handed.handed.td.y_value, handed.full.td.y_value, y, "y");
        } else if (record.param_type == PF_Param_POINT_3D) {
            // The double-valued 3-D point needs no rounding or range check.
            const auto back = [](double left, double given, double full, double factor) {
                return left == given ? full : left / factor;
            };
            const PF_Point3DDef& left = record.u.point3d_d;
            const PF_Point3DDef& given = handed.handed.point3d_d;
            const PF_Point3DDef& full = handed.full.point3d_d;
            value.point3d_d.x_value = back(left.x_value, given.x_value, full.x_value, x);
            value.point3d_d.y_value = back(left.y_value, given.y_value, full.y_value, y);
            value.point3d_d.z_value = back(left.z_value, given.z_value, full.z_value, x);
        }
        return value;
    }

private:
    struct Handed {
        PF_ParamDefUnion full;
        PF_ParamDefUnion handed;
    };

    PointScale mScale;
    std::map<PF_ParamIndex, Handed> mHanded;
};

}  // namespace

// Converts a time in scale units into kArbTicksPerSecond ticks, rounded to the nearest tick, so
// arbitrary-data keys share one time base; time 30 at scale 24 is 1.25 seconds, or 1.25 times the
// tick rate.
A_long ParamStore::ArbTime(A_long time, A_u_long scale) {
    if (scale == 0) {
        throw std::invalid_argument("a time needs a time scale");
    }
    const double ticks =
        std::round(static_cast<double>(time) * static_cast<double>(kArbTicksPerSecond) / static_cast<double>(scale));
    // A tick count that cannot fit in A_long throws out_of_range rather than being cast.
    if (ticks < static_cast<double>(std::numeric_limits<A_long>::min()) ||
        ticks > static_cast<double>(std::numeric_limits<A_long>::max())) {
        throw std::out_of_range("time " + std::to_string(time) + "/" + std::to_string(scale) +
                                " is past the range of arbitrary-data keys");
    }
    return static_cast<A_long>(ticks);
}

ParamStore::ParamStore(EffectInstance& instance) : mInstance(instance) {
    // The input layer exists before any AddParam, so the plug-in's first parameter lands at index
    // 1.
    mParams.push_back({InputLayer(), {}, nullptr});
    {
        std::lock_guard lock(StoresMutex());
        // Registered before the callbacks are installed below, so they can find the store. A
        // second store for the same reference throws and leaves the first one registered.
        if (!Stores().emplace(instance.GetEffectRef(), this).second) {
            throw std::logic_error("the effect instance already has a parameter store");
        }
    }
    PF_InteractCallbacks& inter = instance.InDataSettings().inter;
    inter.add_param = &AddParamCallback;
    inter.register_ui = &RegisterUICallback;
    inter.checkout_param = &CheckoutCallback;
    inter.checkin_param = &CheckinCallback;
    SuiteRegistry& suites = instance.GetHost().Suites();
    // The suite table is process-wide, so it is registered only when no earlier store has
    // registered it.
    if (!suites.IsRegistered(kPFParamUtilsSuite, kPFParamUtilsSuiteVersion3)) {
        suites.Register(kPFParamUtilsSuite, kPFParamUtilsSuiteVersion3, &kParamUtilsSuite);
    }
}

ParamStore::~ParamStore() {
    // The callback slots are cleared before the store leaves the registry, so the instance stops
    // offering callbacks for a store that is going away.
    PF_InteractCallbacks& inter = mInstance.InDataSettings().inter;
    inter.add_param = nullptr;
    inter.register_ui = nullptr;
    inter.checkout_param = nullptr;
    inter.checkin_param = nullptr;
    std::lock_guard lock(StoresMutex());
    Stores().erase(mInstance.GetEffectRef());
}

// The lock covers only the lookup; the reference returned stays valid only while that store lives.
ParamStore& ParamStore::FromEffectRef(PF_ProgPtr effectRef) {
    std::lock_guard lock(StoresMutex());
    const auto found = Stores().find(effectRef);
    if (found == Stores().end()) {
        throw std::invalid_argument("no parameter store for this effect reference");
    }
    return *found->second;
}

// Order matters. Earlier parameters are released first, and the count is set to 1 so the plug-in
// sees only the input layer while it adds parameters. Arbitrary data is adopted after the command
// returns, and only then is the count set to the number actually defined.
CallResult ParamStore::Setup() {
    Release();
    mInstance.SetParamCount(1);
    CallResult result = mInstance.Call(PF_Cmd_PARAMS_SETUP);
    AdoptArbitraryData();
    std::lock_guard lock(mMutex);
    mInstance.SetParamCount(static_cast<A_long>(mParams.size()));
    // A mismatch is only recorded; the parameters actually defined are the ones used.
    if (result.err == PF_Err_NONE && result.out.num_params != static_cast<A_long>(mParams.size())) {
        mProblems.push_back("parameter setup reported " + std::to_string(result.out.num_params) +
                            " parameters but defined " + std::to_string(mParams.size()));
    }
    return result;
}

void ParamStore::AdoptArbitraryData() {
    std::vector<std::pair<PF_ParamIndex, PF_ArbitraryDef>> defined;
    {
        std::lock_guard lock(mMutex);
        for (size_t i = 1; i < mParams.size(); ++i) {
            if (IsArbitrary(mParams[i].def) && !mParams[i].arb) {
                // Parameters that already own an ArbParam are skipped, so a second call adopts
                // only the new ones.
                defined.emplace_back(static_cast<PF_ParamIndex>(i), mParams[i].def.u.arb_d);
            }
        }
    }
    // The callbacks run without the store's lock: the plug-in may call back.
    for (const auto& [index, def] : defined) {
        std::unique_ptr<ArbParam> param;
        std::string problem;
        try {
            param = std::make_unique<ArbParam>(mInstance, index, def);
        } catch (const std::exception& e) {
            problem = "arbitrary-data parameter " + std::to_string(index) + " was not adopted: " + e.what();
        }
        std::lock_guard lock(mMutex);
        PF_ArbitraryDef& stored = mParams[static_cast<size_t>(index)].def.u.arb_d;
        // The definition keeps no handle pointer in either case, so copies made by Call or
        // Definition never carry one.
        stored.value = nullptr;
        if (param) {
            mParams[static_cast<size_t>(index)].arb = std::move(param);
        } else {
            stored.dephault = nullptr;  // disposed of by the failed adoption
            mProblems.push_back(problem);
        }
    }
}

void ParamStore::Release() {
    std::vector<Param> released;
    {
        std::lock_guard lock(mMutex);
        // The list is moved out under the lock and only the input layer is put back, so Count is 1
        // at once.
        released = std::move(mParams);
        mParams.clear();
        mParams.push_back({InputLayer(), {}, nullptr});
    }
    // Destroying the parameters disposes of their handles through the
    // plug-in, without the store's lock.
    released.clear();
}

CallResult ParamStore::Call(PF_Cmd cmd, PF_LayerDef* output, void* extra) {
    std::vector<PF_ParamDef> records;
    std::vector<PF_ParamDef*> pointers;
    std::vector<std::pair<ArbParam*, size_t>> arbitrary;
    // One copy of the settings is used for reading values, choosing the point scale and writing
    // back, so all of them agree on the call's time.
    const PF_InData settings = mInstance.Settings();
    const double seconds = Seconds(settings.current_time, settings.time_scale);
    CallPoints points(EffectInstance::PointScaleOf(cmd, extra, settings));
    {
        std::lock_guard lock(mMutex);
        records.reserve(mParams.size());
        for (size_t i = 0; i < mParams.size(); ++i) {
            // Arbitrary-data records start from the definition and get their handle later, outside
            // the lock, because checking one out runs plug-in code.
            if (mParams[i].arb) {
                records.push_back(mParams[i].def);
                arbitrary.emplace_back(mParams[i].arb.get(), i);
            } else {
                records.push_back(ValueAtLocked(static_cast<PF_ParamIndex>(i), seconds));
                // Hand may throw for a point scale it cannot use, which leaves Call before the
                // command runs.
                points.Hand(records.back(), static_cast<PF_ParamIndex>(i));
            }
            // Cleared so that only changes the plug-in makes during this call are kept.
            records.back().uu.change_flags = 0;
        }
        mInstance.SetParamCount(static_cast<A_long>(mParams.size()));
    }
    std::optional<CallHandles> handles;
    if (!arbitrary.empty()) {
        // ArbTime may throw for a time past the tick range, before any handle is checked out.
        handles.emplace(records, ArbTime(settings.current_time, settings.time_scale));
        for (const auto& [param, record] : arbitrary) {
            handles->Checkout(*param, record);
        }
    }
    // Pointers are taken only once records is complete, so no later push_back can move the records
    // they point to.
    for (PF_ParamDef& record : records) {
        pointers.push_back(&record);
    }
    CallResult result = mInstance.Call(cmd, pointers.data(), output, extra);
    if (result.err != PF_Err_NONE) {
        // Nothing is written back on error; the CallHandles destructor still returns every handle
        // that was checked out.
        return result;
    }
    if (handles) {
        // Arbitrary-data changes are handed back before the store's lock is taken.
        handles->WriteBack();
    }
    std::lock_guard lock(mMutex);
    // Bounded by both sizes, because mParams was unlocked during the command and may have changed
    // size since.
    for (size_t i = 0; i < records.size() && i < mParams.size(); ++i) {
        // Arbitrary-data parameters were already handled by WriteBack.
        if ((records[i].uu.change_flags & PF_ChangeFlag_CHANGED_VALUE) == 0 || mParams[i].arb) {
            continue;
        }
        Param& param = mParams[i];
        const PF_ParamDefUnion value = points.Back(records[i], static_cast<PF_ParamIndex>(i), mProblems);
        // A parameter without keys takes the change as its static value. A keyed one gets a key at
        // the call's time, added or replaced, so a change at 2 s to a parameter keyed at 0 s and 4
        // s adds a third key.
        if (param.keys.empty()) {
            param.def.u = value;
        } else {
            param.keys[seconds] = value;
        }
    }
    return result;
}

int32_t ParamStore::Count() const {
    std::lock_guard lock(mMutex);
    return static_cast<int32_t>(mParams.size());
}

// Valid indices run from 0, the input layer, to Count() - 1; any other index throws out_of_range.
void ParamStore::CheckIndexLocked(PF_ParamIndex index) const {
    if (index < 0 || static_cast<size_t>(index) >= mParams.size()) {
        throw std::out_of_range("no parameter " + std::to_string(index) + " among " + std::to_string(mParams.size()));
    }
}

PF_ParamDef ParamStore::Definition(PF_ParamIndex index) const {
    std::lock_guard lock(mMutex);
    CheckIndexLocked(index);
    const Param& param = mParams[static_cast<size_t>(index)];
    PF_ParamDef def = param.def;
    // Points the names at the store's own copy, which stays valid until the parameter is released.
    if (param.popupNames) {
        def.u.pd.u.namesptr = param.popupNames->c_str();
    }
    return def;
}

// Null for parameters without arbitrary data; the caller must already hold mMutex.
ArbParam* ParamStore::ArbitraryLocked(PF_ParamIndex index) const {
    CheckIndexLocked(index);
    return mParams[static_cast<size_t>(index)].arb.get();
}

ArbParam& ParamStore::Arbitrary(PF_ParamIndex index) {
    std::lock_guard lock(mMutex);
    ArbParam* param = ArbitraryLocked(index);
    if (param == nullptr) {
        throw std::invalid_argument("parameter " + std::to_string(index) + " holds no arbitrary data");
    }
    return *param;
}

// For ordinary parameters, only the static value is replaced. Existing keys are kept, and
// ValueAtLocked still reads from them whenever there are any.
void ParamStore::SetValue(PF_ParamIndex index, const PF_ParamDefUnion& value) {
    ArbParam* arb = nullptr;
    {
        std::lock_guard lock(mMutex);
        arb = ArbitraryLocked(index);
        if (arb == nullptr) {
            mParams[static_cast<size_t>(index)].def.u = value;
            return;
        }
    }
    // The handle is passed to the ArbParam after the lock is released.
    arb->SetValue(value.arb_d.value);
}

void ParamStore::SetKeyframe(PF_ParamIndex index, A_long time, A_u_long scale, const PF_ParamDefUnion& value) {
    if (scale == 0) {
        throw std::invalid_argument("a keyframe needs a time scale");
    }
    ArbParam* arb = nullptr;
    {
        std::lock_guard lock(mMutex);
        arb = ArbitraryLocked(index);
        if (arb == nullptr) {
            // Keys whose times map to the same seconds replace one another: time 24 at scale 24
            // and time 30 at scale 30 both land on 1.0.
            mParams[static_cast<size_t>(index)].keys[Seconds(time, scale)] = value;
            return;
        }
    }
    // Arbitrary-data keys are keyed in ticks, not in seconds.
    arb->SetKeyframe(ArbTime(time, scale), value.arb_d.value);
}

void ParamStore::ClearKeyframes(PF_ParamIndex index) {
    ArbParam* arb = nullptr;
    {
        std::lock_guard lock(mMutex);
        arb = ArbitraryLocked(index);
        if (arb == nullptr) {
            mParams[static_cast<size_t>(index)].keys.clear();
            return;
        }
    }
    arb->RemoveKeyframes();
}

size_t ParamStore::KeyframeCount(PF_ParamIndex index) const {
    std::lock_guard lock(mMutex);
    const ArbParam* arb = ArbitraryLocked(index);
    // Counts come from the ArbParam for arbitrary data and from the key map otherwise.
    return arb != nullptr ? arb->GetKeyframeCount() : mParams[static_cast<size_t>(index)].keys.size();
}

PF_ParamDef ParamStore::ValueAt(PF_ParamIndex index, A_long time, A_u_long scale) const {
    if (scale == 0) {
        throw std::invalid_argument("a time needs a time scale");
    }
    std::lock_guard lock(mMutex);
    // Arbitrary values are handles owned through ArbParam and cannot be returned as a plain
    // record.
    if (ArbitraryLocked(index) != nullptr) {
        throw std::invalid_argument("parameter " + std::to_string(index) +
                                    " holds arbitrary data: read it through Arbitrary");
    }
    return ValueAtLocked(index, Seconds(time, scale));
}

// Starts from the definition, so everything except the value field comes from it.
PF_ParamDef ParamStore::ValueAtLocked(PF_ParamIndex index, double seconds) const {
    const Param& param = mParams[static_cast<size_t>(index)];
    PF_ParamDef value = param.def;
    if (param.keys.empty()) {
        if (param.popupNames) {
            value.u.pd.u.namesptr = param.popupNames->c_str();
        }
        return value;
    }
    // upper_bound finds the first key strictly after the time. Example: slider keys at 1 s (10)
    // and 3 s (30) give 20 at 2 s (t = 0.5), 10 at 0.5 s, 30 at 5 s, and 30 exactly at 3 s; at
    // exactly 1 s, t is 0 and the result is 10.
    const auto after = param.keys.upper_bound(seconds);
    if (after == param.keys.begin()) {
        value.u = after->second;  // before the first key
    } else if (after == param.keys.end()) {
        value.u = std::prev(after)->second;  // at or after the last key
    } else {
        const auto before = std::prev(after);
        // t lies in [0, 1) because before is at or before the time and after is strictly later.
        const double t = (seconds - before->first) / (after->first - before->first);
        value.u = InterpolateParamValue(param.def.param_type, before->second, after->second, t);
    }
    // Applied again because the key's value replaced the whole union, names pointer included.
    if (param.popupNames) {
        value.u.pd.u.namesptr = param.popupNames->c_str();
    }
    return value;
}

int64_t ParamStore::OutstandingCheckouts() const {
    std::lock_guard lock(mMutex);
    return static_cast<int64_t>(mCheckedOut.size());
}

std::vector<ParamStore::UIUpdate> ParamStore::UIUpdates() const {
    std::lock_guard lock(mMutex);
    return mUIUpdates;
}

std::vector<std::string> ParamStore::Problems() const {
    std::lock_guard lock(mMutex);
    std::vector<std::string> problems = mProblems;
    // The checkout count is added to the copy only, so it reflects the moment of the query and is
    // never stored.
    if (!mCheckedOut.empty()) {
        problems.push_back(std::to_string(mCheckedOut.size()) + " parameter checkouts without checkin");
    }
    return problems;
}

PF_Err ParamStore::RegisterUI(const PF_CustomUIInfo* info) {
    if (info == nullptr) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    std::lock_guard lock(mMutex);
    // Only the event mask is kept; the rest of the info is not stored.
    mCustomUIEvents = info->events;
    return PF_Err_NONE;
}

A_long ParamStore::CustomUIEvents() const {
    std::lock_guard lock(mMutex);
    return mCustomUIEvents;
}

PF_Err ParamStore::AddParam(PF_ParamIndex index, const PF_ParamDef* def) {
    if (def == nullptr) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    std::lock_guard lock(mMutex);
    // -1 appends, and any other index must be the next free slot. With only the input layer
    // present, 1 or -1 is accepted and 2 gets PF_Err_INVALID_INDEX.
    if (index != -1 && static_cast<size_t>(index) != mParams.size()) {
        return PF_Err_INVALID_INDEX;
    }
    Param param{*def, {}, nullptr, nullptr};
    // Point defaults are percentages of the layer; the host places them on
    // the layer the effect is applied to, so the value starts in pixels.
    // Depth is scaled by the layer's height, as the plug-in's own relative
    // coordinates are.
    const PF_InData& settings = mInstance.InDataSettings();  // changed only between calls
    if (def->param_type == PF_Param_POINT) {
        // Example: a default of 50 on a layer 1920 wide is multiplied by 19.2, giving 960 in
        // whatever units the default holds.
        param.def.u.td.x_value = static_cast<PF_Fixed>(std::lround(def->u.td.x_dephault * (settings.width / 100.0)));
        param.def.u.td.y_value = static_cast<PF_Fixed>(std::lround(def->u.td.y_dephault * (settings.height / 100.0)));
    } else if (def->param_type == PF_Param_POINT_3D) {
        param.def.u.point3d_d.x_value = def->u.point3d_d.x_dephault * (settings.width / 100.0);
        param.def.u.point3d_d.y_value = def->u.point3d_d.y_dephault * (settings.height / 100.0);
        param.def.u.point3d_d.z_value = def->u.point3d_d.z_dephault * (settings.height / 100.0);
    }
    if (def->param_type == PF_Param_POPUP && def->u.pd.u.namesptr != nullptr) {
        // The names are copied so they outlive the plug-in's buffer. The string sits behind a
        // unique_ptr, so its c_str stays put when mParams grows and moves the Param.
        param.popupNames = std::make_unique<std::string>(def->u.pd.u.namesptr);
        param.def.u.pd.u.namesptr = param.popupNames->c_str();
    }
    mParams.push_back(std::move(param));
    return PF_Err_NONE;
}

// The step argument is not used; the value is taken at the given time only.
PF_Err ParamStore::Checkout(PF_ParamIndex index, A_long time, A_long /*step*/, A_u_long scale, PF_ParamDef* param) {
    if (param == nullptr || scale == 0) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // Handed in the units of the call running on this thread, as the
    // parameter array of that call is.
    const PointScale points = mInstance.RunningPointScale();
    ArbParam* arb = nullptr;
    {
        std::lock_guard lock(mMutex);
        if (index < 0 || static_cast<size_t>(index) >= mParams.size()) {
            return PF_Err_INVALID_INDEX;
        }
        arb = mParams[static_cast<size_t>(index)].arb.get();
        if (arb == nullptr) {
            // The value is read at the requested time, not at the instance's current time.
            PF_ParamDef value = ValueAtLocked(index, Seconds(time, scale));
            if (!points.IsFull() && IsPoint(value.param_type)) {
                try {
                    DownsamplePoint(value, points, index);
                } catch (const std::invalid_argument& e) {
                    mProblems.push_back(std::string("PF_CHECKOUT_PARAM: ") + e.what());
                    return PF_Err_BAD_CALLBACK_PARAM;
                }
            }
            *param = value;
            // Recorded by record address, which Checkin uses to find the parameter again.
            mCheckedOut.emplace(param, index);
            return PF_Err_NONE;
        }
        *param = mParams[static_cast<size_t>(index)].def;
    }
    // The value at that time comes from the plug-in: a copy, or the
    // interpolation between the keyframes around it.
    try {
        param->u.arb_d.value = arb->Checkout(ArbTime(time, scale));
    } catch (const ArbCallError& e) {
        // A failed plug-in call leaves the record's value null and the record unlisted, so no
        // Checkin is expected for it.
        param->u.arb_d.value = nullptr;
        return e.GetErr();
    } catch (const std::out_of_range&) {
        // out_of_range comes from ArbTime for a time past the tick range.
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    std::lock_guard lock(mMutex);
    mCheckedOut.emplace(param, index);
    return PF_Err_NONE;
}

PF_Err ParamStore::Checkin(PF_ParamDef* param) {
    ArbParam* arb = nullptr;
    {
        std::lock_guard lock(mMutex);
        // Only records listed by Checkout are accepted; any other record is noted as misuse.
        const auto found = mCheckedOut.find(param);
        if (found == mCheckedOut.end()) {
            mProblems.push_back("PF_CHECKIN_PARAM of a record that was not checked out");
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        const PF_ParamIndex index = found->second;
        // The entry is removed before the handle goes back, so a checkin that then fails is still
        // counted as done.
        mCheckedOut.erase(found);
        // The index is checked again because the parameters may have been released since the
        // checkout.
        if (static_cast<size_t>(index) < mParams.size()) {
            arb = mParams[static_cast<size_t>(index)].arb.get();
        }
    }
    if (arb != nullptr) {
        try {
            // The record's slot is nulled as the handle goes back, so the plug-in's record no
            // longer refers to it.
            arb->Checkin(std::exchange(param->u.arb_d.value, nullptr));
        } catch (const ArbCallError& e) {
            return e.GetErr();
        }
    }
    return PF_Err_NONE;
}

PF_Err ParamStore::UpdateParamUI(PF_ParamIndex index, const PF_ParamDef* def) {
    if (def == nullptr) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    std::lock_guard lock(mMutex);
    if (index < 0 || static_cast<size_t>(index) >= mParams.size()) {
        return PF_Err_INVALID_INDEX;
    }
    // strnlen bounds the read, so a name that fills the field without a terminator is still
    // recorded whole.
    mUIUpdates.push_back({index, def->ui_flags, def->flags, std::string(def->name, strnlen(def->name, sizeof(def->name)))});
    PF_ParamDef& stored = mParams[static_cast<size_t>(index)].def;
    stored.ui_flags = def->ui_flags;
    stored.flags = def->flags;
    std::memcpy(stored.name, def->name, sizeof(stored.name));
    // The copy is terminated in the last byte, so a name that fills the field loses its last
    // character in the stored definition.
    stored.name[sizeof(stored.name) - 1] = 0;
    return PF_Err_NONE;
}

}  // namespace nq::host

// Point parameters between the host and the effect at a downsampling: the
// values a call's parameter array and its checkouts hand (downsampled in
// every command but USER_CHANGED_PARAM and events in the composition and
// layer windows), the values stored back when the effect changes them, and
// the framework reading and writing them in full-resolution pixels.

#include "EffectHostFixture.h"
#include "HostCall.h"
#include "ParamsTestUtil.h"
#include "TestPlugin.h"

#include <PluginBase/AE/EffectMainAE.h>
#include <PluginBase/Parameters/AE/ParameterCurrentValueGetterAE.h>
#include <PluginBase/Parameters/AE/ParameterDefinerAE.h>
#include <PluginBase/Parameters/AE/ParameterTemporalValueGetterAE.h>
#include <PluginBase/Parameters/AE/ParameterValueSetterAE.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetterFromTemporal.h>
#include <PluginBase/Parameters/ParameterInitialProperties.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>
#include <PluginBase/Parameters/SpatialValues.h>

#include <NqHost/EffectInstance.h>
#include <NqHost/HostTesting.h>
#include <NqHost/ParamStore.h>

#include <AE_EffectUI.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Host indices of the two points added in PARAMS_SETUP; the num_params of 3 set there counts one
// slot ahead of them.
constexpr PF_ParamIndex kPoint = 1;
constexpr PF_ParamIndex kPoint3 = 2;

// Full-resolution values; each is a whole number of fixed-point steps at
// 1/2 and 1/3 of it.
constexpr double kX = 99.0;
constexpr double kY = -40.25;
constexpr double kX3 = 300.0;
constexpr double kY3 = -120.5;
// A 3-D point's depth is scaled by the x factor, so kZ3 = 90 becomes 30 at a third.
constexpr double kZ3 = 90.0;

// Converts pixels to 16.16 fixed point, rounding to the nearest step: 49.5 gives 3244032.
PF_Fixed Fixed(double pixels) { return static_cast<PF_Fixed>(std::lround(pixels * 65536.0)); }

PF_PointDef Point(double x, double y) {
    PF_PointDef point{};
    point.x_value = Fixed(x);
    point.y_value = Fixed(y);
    return point;
}

// 3-D point coordinates are doubles, so they are set directly with no fixed-point rounding.
PF_Point3DDef Point3(double x, double y, double z) {
    PF_Point3DDef point{};
    point.x_value = x;
    point.y_value = y;
    point.z_value = z;
    return point;
}

// ---------------------------------------------------------------------------
// A plug-in of its own, seeing the host's records as they come.

// What one call of the plug-in saw.
struct Seen {
    PF_Cmd cmd = 0;
    // The array fields are read from the call's parameter array and the checkout fields from
    // checkout_param, so the two routes can be compared.
    PF_PointDef array{};
    PF_Point3DDef array3{};
    PF_PointDef checkout{};
    PF_Point3DDef checkout3{};
};

struct RawPlugin {
    // Entries are appended when a call finishes, so a nested call lands before the call that made
    // it.
    std::vector<Seen> seen;
    // Runs between reading the array and checking out, so that a nested
    // call's end is seen by the outer call's checkouts.
    std::function<void(PF_Cmd)> during;
    // Written into the array (in the call's units) and flagged changed.
    std::optional<PF_PointDef> write;
    std::optional<PF_Point3DDef> write3;
};

// RawEntry is a plain entry point and reaches the test's settings only through this global; the
// fixture resets it in SetUp and TearDown.
RawPlugin sRaw;

// Checks out each point at the call's time, copies its value and checks it back in. An error from
// the first checkout returns before anything needs checking in, and the last checkin's result is
// returned.
PF_Err CheckoutBoth(PF_InData* in, Seen& seen) {
    PF_ParamDef def{};
    PF_Err err = in->inter.checkout_param(in->effect_ref, kPoint, in->current_time, in->time_step, in->time_scale, &def);
    if (err != PF_Err_NONE) {
        return err;
    }
    seen.checkout = def.u.td;
    in->inter.checkin_param(in->effect_ref, &def);
    err = in->inter.checkout_param(in->effect_ref, kPoint3, in->current_time, in->time_step, in->time_scale, &def);
    if (err != PF_Err_NONE) {
        return err;
    }
    seen.checkout3 = def.u.point3d_d;
    return in->inter.checkin_param(in->effect_ref, &def);
}

PF_Err RawEntry(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef* params[], PF_LayerDef*, void*) {
    // The second point is added only if the first was; the error from either add is returned.
    if (cmd == PF_Cmd_PARAMS_SETUP) {
        PF_ParamDef def{};
        def.param_type = PF_Param_POINT;
        std::strcpy(def.name, "Centre");
        PF_Err err = in->inter.add_param(in->effect_ref, -1, &def);
        def = {};
        def.param_type = PF_Param_POINT_3D;
        std::strcpy(def.name, "Anchor");
        if (err == PF_Err_NONE) {
            err = in->inter.add_param(in->effect_ref, -1, &def);
        }
        out->num_params = 3;
        return err;
    }
    // A call without a parameter array returns without recording anything, which the tests' size
    // checks would catch.
    if (params == nullptr) {
        return PF_Err_NONE;
    }
    Seen seen;
    seen.cmd = cmd;
    seen.array = params[kPoint]->u.td;
    seen.array3 = params[kPoint3]->u.point3d_d;
    if (sRaw.during) {
        sRaw.during(cmd);
    }
    if (const PF_Err err = CheckoutBoth(in, seen); err != PF_Err_NONE) {
        return err;
    }
    // CHANGED_VALUE tells the host to store the array's value back. The writes come after the
    // checkouts, so those see the value as handed, not as written.
    if (sRaw.write) {
        params[kPoint]->u.td = *sRaw.write;
        params[kPoint]->uu.change_flags = PF_ChangeFlag_CHANGED_VALUE;
    }
    if (sRaw.write3) {
        params[kPoint3]->u.point3d_d = *sRaw.write3;
        params[kPoint3]->uu.change_flags = PF_ChangeFlag_CHANGED_VALUE;
    }
    sRaw.seen.push_back(seen);
    return PF_Err_NONE;
}

// x and y carry separate factors so that the third-by-half case shows each axis scaled on its own.
struct Downsampling {
    const char* name;
    PF_RationalScale x, y;
};

const Downsampling kDownsamplings[] = {
    {"full", {1, 1}, {1, 1}},
    {"half", {1, 2}, {1, 2}},
    {"third by half", {1, 3}, {1, 2}},
};

// Turns a scale into its multiplier: {1, 3} gives about 0.333, so kX = 99 is expected as 33.
double Factor(const PF_RationalScale& scale) { return static_cast<double>(scale.num) / scale.den; }

// A command and the window of its event; `downsampled` says whether points
// come downsampled in it.
struct CommandCase {
    const char* name;
    PF_Cmd cmd;
    std::optional<PF_WindowType> window;  // events: none means no window context
    bool downsampled;
};

// downsampled is false for USER_CHANGED_PARAM and for events in the composition and layer windows;
// every other case expects points scaled by the factor.
const CommandCase kCommands[] = {
    {"smart render", PF_Cmd_SMART_RENDER, std::nullopt, true},
    {"smart pre-render", PF_Cmd_SMART_PRE_RENDER, std::nullopt, true},
    {"update params UI", PF_Cmd_UPDATE_PARAMS_UI, std::nullopt, true},
    {"user changed param", PF_Cmd_USER_CHANGED_PARAM, std::nullopt, false},
    {"event in the composition window", PF_Cmd_EVENT, PF_Window_COMP, false},
    {"event in the layer window", PF_Cmd_EVENT, PF_Window_LAYER, false},
    {"event in the effect panel", PF_Cmd_EVENT, PF_Window_EFFECT, true},
    {"event in the preview", PF_Cmd_EVENT, PF_Window_PREVIEW, true},
    {"event without a window", PF_Cmd_EVENT, std::nullopt, true},
};

// The extra record of a command, kept alive with its window context.
class Extra {
public:
    // Fills only the record its command reads and points mPointer at it. UPDATE_PARAMS_UI gets a
    // null extra, and an event without a window keeps a null contextH.
    explicit Extra(const CommandCase& c) {
        if (c.cmd == PF_Cmd_EVENT) {
            if (c.window) {
                mContext.w_type = *c.window;
                mEvent.contextH = &mContextPtr;
            }
            mPointer = &mEvent;
        } else if (c.cmd == PF_Cmd_USER_CHANGED_PARAM) {
            // The user-changed record names the 2-D point as the one that changed.
            mChanged.param_index = kPoint;
            mPointer = &mChanged;
        } else if (c.cmd == PF_Cmd_SMART_RENDER) {
            mPointer = &mRender;
        } else if (c.cmd == PF_Cmd_SMART_PRE_RENDER) {
            mPointer = &mPreRender;
        }
    }
    // Copying is deleted because mContextPtr points at mContext and mEvent.contextH points at
    // mContextPtr; a copy would still point into the original.
    Extra(const Extra&) = delete;
    Extra& operator=(const Extra&) = delete;

    void* Get() { return mPointer; }

private:
    PF_Context mContext{};
    PF_ContextPtr mContextPtr = &mContext;
    PF_EventExtra mEvent{};
    PF_UserChangedParamExtra mChanged{};
    PF_SmartRenderExtra mRender{};
    PF_PreRenderExtra mPreRender{};
    void* mPointer = nullptr;
};

class HostPointScaleTest : public nq::test::HostTest {
protected:
    // Runs the store's setup, then stores the full-resolution values that every test starts from;
    // the ASSERT ends the test if setup fails.
    void SetUp() override {
        sRaw = {};
        const auto setup = mStore.Setup();
        ASSERT_EQ(setup.err, PF_Err_NONE) << setup.message;
        Store(Point(kX, kY), Point3(kX3, kY3, kZ3));
    }

    void Store(const PF_PointDef& value, const PF_Point3DDef& value3) {
        // Starts from the stored definition so that only the coordinates change.
        PF_ParamDefUnion point = mStore.Definition(kPoint).u;
        point.td.x_value = value.x_value;
        point.td.y_value = value.y_value;
        mStore.SetValue(kPoint, point);
        PF_ParamDefUnion point3 = mStore.Definition(kPoint3).u;
        point3.point3d_d.x_value = value3.x_value;
        point3.point3d_d.y_value = value3.y_value;
        point3.point3d_d.z_value = value3.z_value;
        mStore.SetValue(kPoint3, point3);
    }

    // Releases the store first, then checks that every checkout was checked in and that the store
    // recorded no problems.
    void TearDown() override {
        mStore.Release();
        EXPECT_EQ(mStore.OutstandingCheckouts(), 0);
        EXPECT_TRUE(mStore.Problems().empty()) << nq::host::testing::JoinProblems(mStore.Problems());
        sRaw = {};
        nq::test::HostTest::TearDown();
    }

    void SetDownsampling(const Downsampling& d) {
        mEffect.InDataSettings().downsample_x = d.x;
        mEffect.InDataSettings().downsample_y = d.y;
    }

    nq::host::CallResult Run(const CommandCase& c) {
        // extra must outlive the call, because the host hands its pointer to the plug-in; it is
        // destroyed only when Run returns.
        Extra extra(c);
        return mStore.Call(c.cmd, nullptr, extra.Get());
    }

    // Declared before mStore, which is built over it; the member order fixes the construction
    // order.
    nq::host::EffectInstance mEffect{mHost, &RawEntry};
    nq::host::ParamStore mStore{mEffect};
};

// Each command runs once per downsampling. At half, a smart render hands x as Fixed(49.5) and z as
// 45, while an event in the composition window hands 99 and 90 at any factor.
TEST_F(HostPointScaleTest, PointsComeDownsampledExactlyWhereTheHostDownsamplesThem) {
    for (const Downsampling& d : kDownsamplings) {
        SetDownsampling(d);
        for (const CommandCase& c : kCommands) {
            SCOPED_TRACE(std::string(d.name) + ", " + c.name);
            sRaw.seen.clear();
            const auto result = Run(c);
            ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
            ASSERT_EQ(sRaw.seen.size(), 1u);
            const Seen& seen = sRaw.seen.front();
            // Commands that are not downsampled expect a factor of 1 on both axes.
            const double fx = c.downsampled ? Factor(d.x) : 1.0;
            const double fy = c.downsampled ? Factor(d.y) : 1.0;
            for (const PF_PointDef& point : {seen.array, seen.checkout}) {
                EXPECT_EQ(point.x_value, Fixed(kX * fx));
                EXPECT_EQ(point.y_value, Fixed(kY * fy));
            }
            // A 3-D point's depth goes with its x.
            for (const PF_Point3DDef& point : {seen.array3, seen.checkout3}) {
                EXPECT_DOUBLE_EQ(point.x_value, kX3 * fx);
                EXPECT_DOUBLE_EQ(point.y_value, kY3 * fy);
                EXPECT_DOUBLE_EQ(point.z_value, kZ3 * fx);
            }
        }
    }
    // Nothing was written back: the store holds the values as set.
    EXPECT_EQ(mStore.Definition(kPoint).u.td.x_value, Fixed(kX));
    EXPECT_EQ(mStore.Definition(kPoint3).u.point3d_d.z_value, kZ3);
}

TEST_F(HostPointScaleTest, AChangedPointIsStoredAtFullResolution) {
    // Covers a smart render and the user-changed call, plus one event that is downsampled and one
    // that is not.
    const CommandCase changing[] = {kCommands[0], kCommands[3], kCommands[4], kCommands[6]};
    for (const Downsampling& d : kDownsamplings) {
        SetDownsampling(d);
        for (const CommandCase& c : changing) {
            SCOPED_TRACE(std::string(d.name) + ", " + c.name);
            Store(Point(kX, kY), Point3(kX3, kY3, kZ3));
            sRaw = {};
            const double fx = c.downsampled ? Factor(d.x) : 1.0;
            const double fy = c.downsampled ? Factor(d.y) : 1.0;
            // Written in the call's units.
            sRaw.write = Point(10.0, -6.5);
            sRaw.write3 = Point3(5.0, 6.5, -7.0);
            const auto result = Run(c);
            ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
            const PF_PointDef stored = mStore.Definition(kPoint).u.td;
            // The written value is divided by the call's factor: at third by half, 10 is stored as
            // 30, -6.5 as -13, and the 3-D depth -7 as -21.
            EXPECT_EQ(stored.x_value, Fixed(10.0 / fx));
            EXPECT_EQ(stored.y_value, Fixed(-6.5 / fy));
            const PF_Point3DDef stored3 = mStore.Definition(kPoint3).u.point3d_d;
            EXPECT_DOUBLE_EQ(stored3.x_value, 5.0 / fx);
            EXPECT_DOUBLE_EQ(stored3.y_value, 6.5 / fy);
            EXPECT_DOUBLE_EQ(stored3.z_value, -7.0 / fx);

            // The next call hands the stored value in its own units again.
            sRaw = {};
            ASSERT_EQ(Run(c).err, PF_Err_NONE);
            ASSERT_EQ(sRaw.seen.size(), 1u);
            EXPECT_EQ(sRaw.seen.front().array.x_value, Fixed(10.0));
            EXPECT_DOUBLE_EQ(sRaw.seen.front().checkout3.z_value, -7.0);
        }
    }
}

// Half a fixed-point step is lost each way when a value is shrunk, so a
// plug-in writing back what it was handed would move the point on every
// call; what it leaves as handed keeps its stored value.
TEST_F(HostPointScaleTest, AValueWrittenBackAsHandedDoesNotDrift) {
    // Odd fixed-point values and thirds that doubles cannot hold exactly are stored first, the
    // hardest case for a shrink-and-grow round trip.
    PF_PointDef odd{};
    odd.x_value = 6488065;  // not a whole number of steps at 1/2 or 1/3
    odd.y_value = -2637825;
    const PF_Point3DDef thirds = Point3(100.0 / 3.0, 0.1, -0.7);
    for (const Downsampling& d : kDownsamplings) {
        SCOPED_TRACE(d.name);
        Store(odd, thirds);
        SetDownsampling(d);
        // Three rounds of read-then-write-back; each round is two calls, and the second carries
        // the values handed by the first.
        for (int call = 0; call < 3; ++call) {
            sRaw = {};
            ASSERT_EQ(Run(kCommands[0]).err, PF_Err_NONE);
            ASSERT_EQ(sRaw.seen.size(), 1u);
            // Flags both points changed, writing back what it was handed.
            sRaw.write = sRaw.seen.front().array;
            sRaw.write3 = sRaw.seen.front().array3;
            ASSERT_EQ(Run(kCommands[0]).err, PF_Err_NONE);
        }
        // Exact equality, not a tolerance: any drift, even one step, fails.
        EXPECT_EQ(mStore.Definition(kPoint).u.td.x_value, odd.x_value);
        EXPECT_EQ(mStore.Definition(kPoint).u.td.y_value, odd.y_value);
        EXPECT_EQ(mStore.Definition(kPoint3).u.point3d_d.x_value, thirds.x_value);
        EXPECT_EQ(mStore.Definition(kPoint3).u.point3d_d.y_value, thirds.y_value);
        EXPECT_EQ(mStore.Definition(kPoint3).u.point3d_d.z_value, thirds.z_value);
    }
}

// A keyframed point takes the change as a keyframe at the call's time, at
// full resolution.
TEST_F(HostPointScaleTest, AChangedKeyframedPointKeysTheFullResolutionValue) {
    // Keys (0, 0) at time 0 and (200, 100) at time 50, both on a time scale of 25.
    PF_ParamDefUnion key = mStore.Definition(kPoint).u;
    key.td.x_value = Fixed(0.0);
    key.td.y_value = Fixed(0.0);
    mStore.SetKeyframe(kPoint, 0, 25, key);
    key.td.x_value = Fixed(200.0);
    key.td.y_value = Fixed(100.0);
    mStore.SetKeyframe(kPoint, 50, 25, key);
    SetDownsampling(kDownsamplings[2]);
    // Time 25 falls half-way between the two keys.
    mEffect.InDataSettings().current_time = 25;
    mEffect.InDataSettings().time_scale = 25;
    // Half-way: (100, 50) at full resolution, handed as a third by a half.
    sRaw.write = Point(40.0, 30.0);
    ASSERT_EQ(Run(kCommands[0]).err, PF_Err_NONE);
    ASSERT_EQ(sRaw.seen.size(), 1u);
    EXPECT_EQ(sRaw.seen.front().array.x_value, Fixed(100.0 / 3.0));
    EXPECT_EQ(sRaw.seen.front().checkout.y_value, Fixed(25.0));
    // The change adds a third keyframe at time 25 instead of moving either of the existing two.
    EXPECT_EQ(mStore.KeyframeCount(kPoint), 3u);
    const PF_ParamDef keyed = mStore.ValueAt(kPoint, 25, 25);
    // The written 40 and 30, at a third by a half, are stored as 120 and 60.
    EXPECT_EQ(keyed.u.td.x_value, Fixed(120.0));
    EXPECT_EQ(keyed.u.td.y_value, Fixed(60.0));
}

// The checkouts of a call follow that call: a nested call of another
// command gets its own units, and the outer call's come back after it.
TEST_F(HostPointScaleTest, ANestedCallsCheckoutsFollowItAndTheOuterCallsComeBack) {
    SetDownsampling(kDownsamplings[1]);
    // Only the outer USER_CHANGED_PARAM call starts a nested smart render. The inner call also
    // reaches during, but the command check stops any further nesting.
    sRaw.during = [this](PF_Cmd cmd) {
        if (cmd == PF_Cmd_USER_CHANGED_PARAM) {
            ASSERT_EQ(Run(kCommands[0]).err, PF_Err_NONE);
        }
    };
    ASSERT_EQ(Run(kCommands[3]).err, PF_Err_NONE);
    // The inner call ends first.
    ASSERT_EQ(sRaw.seen.size(), 2u);
    const Seen& inner = sRaw.seen[0];
    const Seen& outer = sRaw.seen[1];
    EXPECT_EQ(inner.cmd, PF_Cmd_SMART_RENDER);
    // The inner smart render runs at half: x is 49.5 and the depth is 45.
    EXPECT_EQ(inner.checkout.x_value, Fixed(kX / 2.0));
    EXPECT_DOUBLE_EQ(inner.checkout3.z_value, kZ3 / 2.0);
    EXPECT_EQ(outer.cmd, PF_Cmd_USER_CHANGED_PARAM);
    // The outer call's checkouts, made after the nested call returned, are back at full
    // resolution.
    EXPECT_EQ(outer.checkout.x_value, Fixed(kX));
    EXPECT_DOUBLE_EQ(outer.checkout3.z_value, kZ3);
}

TEST_F(HostPointScaleTest, CheckoutsOutsideACallAreAtFullResolution) {
    SetDownsampling(kDownsamplings[1]);
    // With no call running, the running point scale is full even though a half downsampling is
    // set.
    EXPECT_TRUE(mEffect.RunningPointScale().IsFull());
    PF_ParamDef def{};
    ASSERT_EQ(mStore.Checkout(kPoint, 0, 1, 25, &def), PF_Err_NONE);
    EXPECT_EQ(def.u.td.x_value, Fixed(kX));
    ASSERT_EQ(mStore.Checkin(&def), PF_Err_NONE);
}

TEST_F(HostPointScaleTest, ADownsampleFactorThatCannotScalePointsIsRefused) {
    // A zero numerator, a zero denominator and an enlargement are each refused; each iteration
    // overwrites the factor left by the one before.
    for (const PF_RationalScale factor : {PF_RationalScale{0, 1}, PF_RationalScale{1, 0}, PF_RationalScale{2, 1}}) {
        SCOPED_TRACE(std::to_string(factor.num) + "/" + std::to_string(factor.den));
        mEffect.InDataSettings().downsample_x = factor;
        sRaw = {};
        // The refusal is thrown before the plug-in records anything.
        EXPECT_THROW(Run(kCommands[0]), std::invalid_argument);
        EXPECT_TRUE(sRaw.seen.empty());
        // At full resolution the factor does not matter.
        ASSERT_EQ(Run(kCommands[3]).err, PF_Err_NONE);
        EXPECT_EQ(sRaw.seen.size(), 1u);
    }
}

// ---------------------------------------------------------------------------
// Through the framework: the effect's getters and setter.

constexpr int32_t kCentre = 0;  // description positions
constexpr int32_t kAnchor = 1;

class FrameworkPointScaleTest : public nq::test::EffectHostTest {
protected:
    using Body = std::function<void(PF_ParamDef** params)>;

    // Hosts the framework's EffectMain; the test plug-in's behaviour, set in SetUp, decides what
    // each of its calls does.
    FrameworkPointScaleTest() : EffectHostTest(&EffectMain, {}) {}

    void SetUp() override {
        testplugin::Reset();
        mManager = std::make_unique<nq::ParametersManagerBase>();
        mManager->LoadDescriptions(nq::HostEditor::AE,
                                   nlohmann::json::array({nqtest::Entry("Point2", 1, "Centre"),
                                                          nqtest::Point3(2, "Anchor", 10)}));
        // ParamsSetup defines the manager's parameters through the AE definer; any other op runs
        // the current test body, if one is set.
        testplugin::Get().behaviour = [this](const testplugin::CallInfo& call) {
            if (call.op == "ParamsSetup") {
                auto properties = mManager->MakeInitialProperties();
                nq::ParameterDefinerAE definer(*mManager, *properties);
                mManager->DefineParameters(definer);
            } else if (mBody) {
                mBody(call.params);
            }
        };
        EffectHostTest::SetUp();
    }

    void TearDown() override {
        // The body captures the test's locals by reference, so it is dropped before the base
        // TearDown can make more calls.
        mBody = nullptr;
        EffectHostTest::TearDown();
        testplugin::Reset();
    }

    // Maps a description position to the host index that the manager assigned when it defined the
    // parameters.
    PF_ParamIndex HostIndex(int32_t position) override { return mManager->GetDescription(position).mHostIndex; }

    // The body is set for this one call and cleared after it, so the fixture's later store calls
    // do not run it.
    nq::host::CallResult Run(const CommandCase& c, Body body) {
        Extra extra(c);
        mBody = std::move(body);
        auto result = mStore.Call(c.cmd, nullptr, extra.Get());
        mBody = nullptr;
        return result;
    }

    // Identity spatial values, so what the getters return is compared directly with the pixel
    // constants.
    nq::SpatialValues mPixels = nq::SpatialValues::Identity();
    std::unique_ptr<nq::ParametersManagerBase> mManager;
    Body mBody;
};

TEST_F(FrameworkPointScaleTest, TheGettersReadFullResolutionPointsAtEveryDownsampling) {
    SetValue(kCentre, [](PF_ParamDefUnion& u) {
        u.td.x_value = Fixed(kX);
        u.td.y_value = Fixed(kY);
    });
    SetPoint3(kAnchor, kX3, kY3, kZ3);
    for (const Downsampling& d : kDownsamplings) {
        mEffect.InDataSettings().downsample_x = d.x;
        mEffect.InDataSettings().downsample_y = d.y;
        for (const CommandCase& c : kCommands) {
            SCOPED_TRACE(std::string(d.name) + ", " + c.name);
            const auto result = Run(c, [&](PF_ParamDef** params) {
                // The smart-render commands have no parameter array: the
                // effect checks its parameters out.
                const bool rendering = c.cmd == PF_Cmd_SMART_RENDER || c.cmd == PF_Cmd_SMART_PRE_RENDER;
                EXPECT_EQ(params == nullptr, rendering);
                // The current-value getter reads the array, and the temporal getter, wrapped as a
                // current getter, reads checkouts; both routes are checked whenever an array
                // exists.
                nq::ParameterCurrentValueGetterAE current(*mManager, mPixels, params);
                nq::ParameterTemporalValueGetterAE temporal(*mManager, mPixels);
                nq::ParameterCurrentValueGetterFromTemporal checkedOut(*mManager, mPixels, &temporal);
                std::vector<nq::ParameterCurrentValueGetter*> getters = {&checkedOut};
                if (params != nullptr) {
                    getters.push_back(&current);
                }
                for (nq::ParameterCurrentValueGetter* getter : getters) {
                    const glm::vec2 centre = getter->GetVec2(kCentre);
                    // The tolerance covers the fixed-point rounding of a 2-D point in the call's
                    // units.
                    EXPECT_NEAR(centre.x, kX, 1e-4);
                    EXPECT_NEAR(centre.y, kY, 1e-4);
                    const glm::vec3 anchor = getter->GetVec3(kAnchor);
                    EXPECT_NEAR(anchor.x, kX3, 1e-4);
                    EXPECT_NEAR(anchor.y, kY3, 1e-4);
                    EXPECT_NEAR(anchor.z, kZ3, 1e-4);
                }
            });
            ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
        }
    }
}

TEST_F(FrameworkPointScaleTest, TheSetterStoresFullResolutionPointsAtEveryDownsampling) {
    for (const Downsampling& d : kDownsamplings) {
        mEffect.InDataSettings().downsample_x = d.x;
        mEffect.InDataSettings().downsample_y = d.y;
        // The commands with a parameter array to write into.
        for (const CommandCase& c : {kCommands[2], kCommands[3], kCommands[4], kCommands[6]}) {
            SCOPED_TRACE(std::string(d.name) + ", " + c.name);
            // Smart render is left out because it hands no parameter array; only commands that
            // have one can be written into.
            const auto result = Run(c, [&](PF_ParamDef** params) {
                ASSERT_NE(params, nullptr);
                nq::ParameterValueSetterAE setter(*mManager, mPixels, params);
                setter.SetSerializedVec2(kCentre, {kX, kY});
                setter.SetVec3(kAnchor, {kX3, kY3, kZ3});
            });
            ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
            // Within the fixed-point step of the call's units.
            const PF_PointDef centre = Stored(kCentre).u.td;
            // The 2-D value is rounded to a fixed-point step in the call's units and then
            // enlarged: at a third, one step becomes three at full resolution, hence 3/65536.
            EXPECT_NEAR(centre.x_value / 65536.0, kX, 3.0 / 65536.0);
            EXPECT_NEAR(centre.y_value / 65536.0, kY, 3.0 / 65536.0);
            const PF_Point3DDef anchor = Stored(kAnchor).u.point3d_d;
            // 3-D coordinates are doubles and need only a floating-point tolerance.
            EXPECT_NEAR(anchor.x_value, kX3, 1e-9);
            EXPECT_NEAR(anchor.y_value, kY3, 1e-9);
            EXPECT_NEAR(anchor.z_value, kZ3, 1e-9);
            // Both points are zeroed after each case so the next case cannot pass on a value left
            // over from this one.
            SetValue(kCentre, [](PF_ParamDefUnion& u) { u.td.x_value = u.td.y_value = 0; });
            SetPoint3(kAnchor, 0.0, 0.0, 0.0);
        }
    }
}

}  // namespace

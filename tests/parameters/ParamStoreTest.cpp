// The host's parameter store under a small test effect: parameters defined
// through the plug-in's own PF_ADD_PARAM calls, read at any time through the
// framework's getters, written back, and UI updates recorded.

#include <AE_EffectUI.h>
#include "ParamsTestUtil.h"

#include <NqHost/EffectInstance.h>
#include <NqHost/Host.h>
#include <NqHost/HostTesting.h>
#include <NqHost/ParamStore.h>

#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Parameters/AE/ParameterCurrentValueGetterAE.h>
#include <PluginBase/Parameters/AE/ParameterPropertiesAE.h>
#include <PluginBase/Parameters/AE/ParameterTemporalValueGetterAE.h>
#include <PluginBase/Parameters/AE/ParameterValueSetterAE.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetterFromTemporal.h>

#include <AE_EffectCB.h>

#include <cstring>
#include <functional>
#include <numbers>

namespace {

using namespace nqtest;
using nq::host::ParamStore;

// Converts to 16.16 fixed point by scaling by 65536 and truncating toward zero, e.g. 90 gives
// 5898240.
constexpr PF_Fixed ToFixed(double value) { return static_cast<PF_Fixed>(value * 65536.0); }

// The test effect: runs the body given for the command inside a host call.
std::function<void(PF_Cmd, PF_InData*, PF_OutData*, PF_ParamDef**)> gBody;
// The whole text of the last failure (the host's message buffer is short).
std::string gLastError;

// The entry point the test host calls: it builds a ThreadContextAE from this call's arguments
// before running the body, which reads the call's data through nq::InData() and nq::GetParamsAE().
PF_Err TestEffectMain(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef* params[], PF_LayerDef*, void* extra) {
    try {
        nq::ThreadContextAE context(cmd, in, out, params, extra);
        if (gBody) {
            gBody(cmd, in, out, params);
        }
        return PF_Err_NONE;
    } catch (const nq::Exception& e) {
        gLastError = e.what();
        // The host's buffer may cut the text short, so the full text is also kept in gLastError.
        std::strncpy(out->return_msg, e.what(), PF_MAX_EFFECT_MSG_LEN);
        return e.GetCode();
    }
}

// Zero-filled so flags, UI flags and unset union fields are all 0.
PF_ParamDef Def(PF_ParamType type, const char* name) {
    PF_ParamDef def;
    std::memset(&def, 0, sizeof(def));
    def.param_type = type;
    // Copies at most one byte less than the buffer, so the zeroed last byte ends the name.
    std::strncpy(def.name, name, sizeof(def.name) - 1);
    return def;
}

// Host indexes 1-6; description positions are the same.
void DefineParameters(PF_InData* in, PF_OutData* out) {
    PF_ParamDef slider = Def(PF_Param_FLOAT_SLIDER, "Depth");
    slider.u.fs_d.value = 10;
    PF_ParamDef popup = Def(PF_Param_POPUP, "Mode");
    popup.u.pd.value = 1;
    popup.u.pd.num_choices = 3;
    PF_ParamDef checkbox = Def(PF_Param_CHECKBOX, "On");
    PF_ParamDef angle = Def(PF_Param_ANGLE, "Turn");
    PF_ParamDef point = Def(PF_Param_POINT, "Center");
    PF_ParamDef color = Def(PF_Param_COLOR, "Tint");
    // Index -1 adds each definition after the ones already there, giving host indexes 1-6 in this
    // order.
    for (PF_ParamDef* def : {&slider, &popup, &checkbox, &angle, &point, &color}) {
        if (PF_ADD_PARAM(in, -1, def) != PF_Err_NONE) {
            NQ_THROW("Failed to add {}", def->name);
        }
    }
    // Six added parameters plus the layer parameter at index 0.
    out->num_params = 7;
}

// Descriptions in the same order as host indexes 0-6.
json StoreParameters() {
    return json::array({Entry("SourceClip", 1, "Source"), Slider(2, "Depth"),
                        Entry("Popup", 3, "Mode", {{"enum", {{"value", {"A", "B", "C"}}}}}),
                        Entry("Checkbox", 4, "On"), Entry("Angle", 5, "Turn"), Entry("Point2", 6, "Center"),
                        Entry("Color", 7, "Tint")});
}

class ParamStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The descriptions are loaded and the body is set before Setup, which runs the effect so
        // its PF_ADD_PARAM calls fill the store.
        manager = Load(StoreParameters());
        gBody = [](PF_Cmd, PF_InData* in, PF_OutData* out, PF_ParamDef**) { DefineParameters(in, out); };
        const auto result = store.Setup();
        ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
        // Frames in these tests are counted on a scale of 25.
        instance.InDataSettings().time_scale = 25;
    }

    void TearDown() override {
        // Cleared so a later test cannot run a lambda that refers to this test's state.
        gBody = nullptr;
        EXPECT_EQ(store.OutstandingCheckouts(), 0);
        // Turned off only by a test that expects problems.
        if (checkProblems) {
            const auto problems = store.Problems();
            EXPECT_TRUE(problems.empty()) << nq::host::testing::JoinProblems(problems);
        }
    }

    // Runs body inside a call of cmd at the given frame (time scale 25).
    nq::host::CallResult Run(PF_Cmd cmd, A_long frame, std::function<void()> body) {
        instance.InDataSettings().current_time = frame;
        // Captures body by reference; body lives until store.Call returns.
        gBody = [&](PF_Cmd, PF_InData*, PF_OutData*, PF_ParamDef**) { body(); };
        return store.Call(cmd);
    }

    void Keyframe(PF_ParamIndex index, A_long frame, const std::function<void(PF_ParamDefUnion&)>& fill) {
        // Starts from the definition's union so fields the fill does not touch keep their defined
        // values.
        PF_ParamDefUnion value = store.Definition(index).u;
        fill(value);
        store.SetKeyframe(index, frame, 25, value);
    }

    // Declaration order matters: the instance is built on the host and the store on the instance.
    nq::host::Host host;
    nq::host::EffectInstance instance{host, &TestEffectMain};
    ParamStore store{instance};
    std::unique_ptr<nq::ParametersManagerBase> manager;
    nq::SpatialValues composition = nq::SpatialValues::ForComposition(1920, 1080);
    bool checkProblems = true;
};

TEST_F(ParamStoreTest, DefinitionsComeFromThePluginsOwnCalls) {
    // The layer plus the six added parameters.
    EXPECT_EQ(store.Count(), 7);
    EXPECT_EQ(store.Definition(0).param_type, PF_Param_LAYER);
    EXPECT_EQ(store.Definition(1).param_type, PF_Param_FLOAT_SLIDER);
    EXPECT_STREQ(store.Definition(6).name, "Tint");
    EXPECT_EQ(store.Definition(1).u.fs_d.value, 10.0);
    // Index 7 is past the last definition.
    EXPECT_THROW(store.Definition(7), std::out_of_range);
}

// Point defaults arrive as percentages of the layer; the host places them on
// the layer, so the stored values are pixels. Custom-UI registration is kept.
TEST(ParamStoreDefaults, PointDefaultsArePlacedOnTheLayerAndCustomUIIsRegistered) {
    nq::host::Host host;
    nq::host::EffectInstance instance{host, &TestEffectMain};
    ParamStore store{instance};
    instance.InDataSettings().width = 1920;
    instance.InDataSettings().height = 1080;
    gBody = [](PF_Cmd, PF_InData* in, PF_OutData* out, PF_ParamDef**) {
        PF_ParamDef point = Def(PF_Param_POINT, "Center");
        // Shifting by 16 gives 25 in 16.16.
        point.u.td.x_dephault = 25 << 16;  // 25 % in 16.16
        point.u.td.y_dephault = 50 << 16;
        point.u.td.x_value = point.u.td.x_dephault;
        point.u.td.y_value = point.u.td.y_dephault;
        PF_ParamDef point3 = Def(PF_Param_POINT_3D, "Position");
        // 3D point defaults are also percentages of the layer.
        point3.u.point3d_d.x_dephault = 50.0;
        point3.u.point3d_d.y_dephault = 10.0;
        point3.u.point3d_d.z_dephault = -20.0;
        point3.u.point3d_d.x_value = 0.5;
        for (PF_ParamDef* def : {&point, &point3}) {
            if (PF_ADD_PARAM(in, -1, def) != PF_Err_NONE) {
                NQ_THROW("Failed to add {}", def->name);
            }
        }
        PF_CustomUIInfo info{};
        info.events = PF_CustomEFlag_EFFECT;
        if (PF_REGISTER_UI(in, &info) != PF_Err_NONE) {
            NQ_THROW("Failed to register the custom UI");
        }
        // The layer plus the two points.
        out->num_params = 3;
    };
    const auto result = store.Setup();
    // Cleared here because this test has no fixture TearDown to do it.
    gBody = nullptr;
    ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
    // 25% of 1920 is 480 and 50% of 1080 is 540, stored as 16.16 pixels.
    EXPECT_EQ(store.Definition(1).u.td.x_value, 480 << 16);
    EXPECT_EQ(store.Definition(1).u.td.y_value, 540 << 16);
    EXPECT_EQ(store.Definition(1).u.td.x_dephault, 25 << 16) << "the default stays a percentage";
    // 50% of 1920 is 960, 10% of 1080 is 108 and -20% of 1080 is -216; the x_value of 0.5 given
    // above does not carry through.
    EXPECT_DOUBLE_EQ(store.Definition(2).u.point3d_d.x_value, 960.0);
    EXPECT_DOUBLE_EQ(store.Definition(2).u.point3d_d.y_value, 108.0);
    EXPECT_DOUBLE_EQ(store.Definition(2).u.point3d_d.z_value, -216.0);
    EXPECT_EQ(store.CustomUIEvents(), PF_CustomEFlag_EFFECT);
}

TEST_F(ParamStoreTest, KeyframedValuesBetweenKeys) {
    // Keys at frames 0 and 50 on a scale of 25, i.e. at 0 and 2 seconds.
    Keyframe(1, 0, [](PF_ParamDefUnion& u) { u.fs_d.value = 0; });
    Keyframe(1, 50, [](PF_ParamDefUnion& u) { u.fs_d.value = 100; });
    Keyframe(2, 0, [](PF_ParamDefUnion& u) { u.pd.value = 1; });
    Keyframe(2, 50, [](PF_ParamDefUnion& u) { u.pd.value = 3; });
    Keyframe(3, 0, [](PF_ParamDefUnion& u) { u.bd.value = 0; });
    Keyframe(3, 50, [](PF_ParamDefUnion& u) { u.bd.value = 1; });
    Keyframe(4, 0, [](PF_ParamDefUnion& u) { u.ad.value = 0; });
    Keyframe(4, 50, [](PF_ParamDefUnion& u) { u.ad.value = ToFixed(90); });
    Keyframe(5, 0, [](PF_ParamDefUnion& u) { u.td = {0, 0}; });
    Keyframe(5, 50, [](PF_ParamDefUnion& u) { u.td = {ToFixed(1920), ToFixed(1080)}; });
    Keyframe(6, 0, [](PF_ParamDefUnion& u) { u.cd.value = {255, 0, 0, 0}; });
    Keyframe(6, 50, [](PF_ParamDefUnion& u) { u.cd.value = {255, 255, 255, 255}; });

    const auto result = Run(PF_Cmd_SMART_RENDER, 0, [&] {
        nq::ParameterTemporalValueGetterAE temporal(*manager, composition);
        // Read at any time during the call, here halfway between the keys.
        nq::ParameterCurrentValueGetterFromTemporal at(*manager, composition, &temporal, nq::Time{25, 1, 25});
        // Frame 25 is halfway: the slider reads 50 and the angle 45 degrees, i.e. pi/4.
        EXPECT_DOUBLE_EQ(at.GetDouble(1), 50.0);
        EXPECT_EQ(at.GetPopup(2), 0);  // held at the earlier key
        EXPECT_FALSE(at.GetBool(3));
        EXPECT_NEAR(at.GetDouble(4), std::numbers::pi / 4, 1e-6);
        // The point is halfway at (960, 540), which is 0.5 of the composition.
        EXPECT_EQ(at.GetSerializedVec2(5), glm::vec2(0.5f, 0.5f));
        const glm::vec3 tint = at.GetVec3(6);
        // Red goes from 0 to 255; halfway is 127.5, which reads as 128/255.
        EXPECT_NEAR(tint.x, 128.0f / 255, 1e-6);
        // 25 on a scale of 50 is half a second, frame 12.5 of 25, a quarter of the way between the
        // keys.
        nq::ParameterCurrentValueGetterFromTemporal quarter(*manager, composition, &temporal, nq::Time{25, 1, 50});
        EXPECT_DOUBLE_EQ(quarter.GetDouble(1), 25.0);
        // Before the first key the first key's value holds, and after the last key the last key's
        // value holds.
        nq::ParameterCurrentValueGetterFromTemporal before(*manager, composition, &temporal, nq::Time{-10, 1, 25});
        EXPECT_DOUBLE_EQ(before.GetDouble(1), 0.0);
        nq::ParameterCurrentValueGetterFromTemporal after(*manager, composition, &temporal, nq::Time{75, 1, 25});
        EXPECT_DOUBLE_EQ(after.GetDouble(1), 100.0);
        EXPECT_EQ(after.GetPopup(2), 2);
        EXPECT_TRUE(after.GetBool(3));
        // The call's own array holds the values at the call's time.
        nq::ParameterCurrentValueGetterAE now(*manager, composition, nq::GetParamsAE());
        // The call runs at frame 0, so its array holds the first key's value.
        EXPECT_DOUBLE_EQ(now.GetDouble(1), 0.0);
    });
    EXPECT_EQ(result.err, PF_Err_NONE) << result.message;
    EXPECT_EQ(host.Calls().Count("PF_CHECKOUT_PARAM"), host.Calls().Count("PF_CHECKIN_PARAM"));
    // Each temporal read checks out once: six reads at halfway, one each for quarter and before,
    // three for after.
    EXPECT_EQ(host.Calls().Count("PF_CHECKOUT_PARAM"), 11);

    const auto atCallTime = Run(PF_Cmd_SMART_RENDER, 25, [&] {
        nq::ParameterCurrentValueGetterAE now(*manager, composition, nq::GetParamsAE());
        EXPECT_DOUBLE_EQ(now.GetDouble(1), 50.0);
        nq::ParameterTemporalValueGetterAE temporal(*manager, composition);
        nq::ParameterCurrentValueGetterFromTemporal atNow(*manager, composition, &temporal);
        // With no time given, the temporal read is at the call's frame 25 and matches the call's
        // array.
        EXPECT_DOUBLE_EQ(atNow.GetDouble(1), 50.0);
    });
    EXPECT_EQ(atCallTime.err, PF_Err_NONE) << atCallTime.message;
}

TEST_F(ParamStoreTest, ChangedValuesAreWrittenBack) {
    Keyframe(4, 0, [](PF_ParamDefUnion& u) { u.ad.value = 0; });
    Keyframe(4, 50, [](PF_ParamDefUnion& u) { u.ad.value = ToFixed(90); });
    // A user change at frame 25, halfway between the angle keys.
    const auto result = Run(PF_Cmd_USER_CHANGED_PARAM, 25, [&] {
        nq::ParameterValueSetterAE setter(*manager, composition, nq::GetParamsAE());
        setter.SetDouble(1, 42);
        setter.SetPopup(2, 2);
        setter.SetDouble(4, 0.0);
    });
    ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
    // Not keyframed, so the written value holds at any time.
    EXPECT_EQ(store.ValueAt(1, 0, 25).u.fs_d.value, 42.0);
    // Choice 2 is stored as host value 3.
    EXPECT_EQ(store.ValueAt(2, 0, 25).u.pd.value, 3);
    EXPECT_EQ(store.ValueAt(3, 0, 25).u.bd.value, 0);  // not flagged: unchanged
    // A keyframed parameter gets a key at the call's time.
    EXPECT_EQ(store.KeyframeCount(4), 3u);
    EXPECT_EQ(store.ValueAt(4, 25, 25).u.ad.value, 0);
    EXPECT_EQ(store.ValueAt(4, 50, 25).u.ad.value, ToFixed(90));

    // A failed call writes nothing back.
    const auto failed = Run(PF_Cmd_USER_CHANGED_PARAM, 0, [&] {
        nq::ParameterValueSetterAE setter(*manager, composition, nq::GetParamsAE());
        setter.SetDouble(1, 7);
        NQ_THROW("refused");
    });
    EXPECT_EQ(failed.err, PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(store.ValueAt(1, 0, 25).u.fs_d.value, 42.0);
}

TEST_F(ParamStoreTest, ParameterUIUpdatesAreRecordedAndApplied) {
    const auto result = Run(PF_Cmd_UPDATE_PARAMS_UI, 0, [&] {
        nq::ParameterPropertiesAE properties(*manager, nq::GetParamsAE());
        // Disables the On checkbox.
        properties.Enable(3, false);
        EXPECT_TRUE(properties.IsChanged());
    });
    ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
    // The update is recorded with its index, flags and the parameter's name, and is also applied
    // to the store's definition.
    const auto updates = store.UIUpdates();
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].index, 3);
    EXPECT_EQ(updates[0].uiFlags, PF_PUI_DISABLED);
    EXPECT_EQ(updates[0].flags, PF_ParamFlag_COLLAPSE_TWIRLY);
    EXPECT_EQ(updates[0].name, "On");
    EXPECT_EQ(store.Definition(3).ui_flags, PF_PUI_DISABLED);
    // The second call sees the flags applied by the first, so disabling again sends nothing.
    Run(PF_Cmd_UPDATE_PARAMS_UI, 0, [&] {
        nq::ParameterPropertiesAE properties(*manager, nq::GetParamsAE());
        EXPECT_FALSE(properties.IsEnabled(3));
        properties.Enable(3, false);  // already disabled: no update
        EXPECT_FALSE(properties.IsChanged());
    });
    EXPECT_EQ(store.UIUpdates().size(), 1u);
    NQ_EXPECT_HOST_CLEAN(host);
}

TEST_F(ParamStoreTest, FailingHostCallsReachTheCallsResult) {
    // Only the next checkout fails; later calls run normally.
    host.Calls().FailCall("PF_CHECKOUT_PARAM", PF_Err_OUT_OF_MEMORY, nq::host::FaultMode::Once);
    const auto checkout = Run(PF_Cmd_SMART_RENDER, 0, [&] {
        nq::ParameterTemporalValueGetterAE temporal(*manager, composition);
        temporal.DoGetDouble(manager->GetDescription(1), nq::Time{0, 1, 25});
    });
    // The error goes from the checkout through TestEffectMain's catch to the call's result.
    EXPECT_EQ(checkout.err, PF_Err_OUT_OF_MEMORY);
    // Checked in gLastError because the full text does not fit the host's message buffer.
    EXPECT_TRUE(Contains(gLastError, "Failed to call PF_CHECKOUT_PARAM(nq::InData(), index, time.mTime, "
                                           "time.mTimeStep, time.mTimeScale, &mDef)\" and code PF_Err_OUT_OF_MEMORY"))
        << gLastError;

    host.Calls().FailCall("PF_UpdateParamUI", PF_Err_INVALID_CALLBACK, nq::host::FaultMode::Once);
    const auto update = Run(PF_Cmd_UPDATE_PARAMS_UI, 0, [&] {
        nq::ParameterPropertiesAE properties(*manager, nq::GetParamsAE());
        properties.Enable(3, false);
    });
    EXPECT_EQ(update.err, PF_Err_INVALID_CALLBACK);
    // A failed update is neither recorded nor applied.
    EXPECT_TRUE(store.UIUpdates().empty());
    NQ_EXPECT_HOST_CLEAN(host);
}

TEST_F(ParamStoreTest, UnbalancedCheckoutsAreReported) {
    PF_ParamDef held;
    const auto result = Run(PF_Cmd_SMART_RENDER, 0, [&] {
        // Checked out and never checked in during this call.
        EXPECT_EQ(PF_CHECKOUT_PARAM(nq::InData(), 1, 0, 1, 25, &held), PF_Err_NONE);
        // Index 9 is past the seven parameters; the rejected checkout is not counted as
        // outstanding.
        EXPECT_EQ(PF_CHECKOUT_PARAM(nq::InData(), 9, 0, 1, 25, &held), PF_Err_INVALID_INDEX);
    });
    ASSERT_EQ(result.err, PF_Err_NONE);
    EXPECT_EQ(store.OutstandingCheckouts(), 1);
    EXPECT_EQ(store.Problems(), std::vector<std::string>{"1 parameter checkouts without checkin"});
    // Checking in held in a later call brings the outstanding count back to 0 for TearDown.
    Run(PF_Cmd_SMART_RENDER, 0, [&] {
        EXPECT_EQ(PF_CHECKIN_PARAM(nq::InData(), &held), PF_Err_NONE);
        PF_ParamDef stranger{};
        // A record that was never checked out is refused, and the store notes it as a problem.
        EXPECT_EQ(PF_CHECKIN_PARAM(nq::InData(), &stranger), PF_Err_BAD_CALLBACK_PARAM);
    });
    EXPECT_EQ(store.Problems(), std::vector<std::string>{"PF_CHECKIN_PARAM of a record that was not checked out"});
    // The problem above is expected, so TearDown skips its check.
    checkProblems = false;
}

}  // namespace

// Parameter setup through EffectMain: the plug-in base's ParamsSetup runs
// the manager's DefineParameters with the host definer, and the host's
// record of every added parameter is compared with what the description
// implies.

#include "HostBridgeFixture.h"
#include "TestGetter.h"

#include <PluginBase/Parameters/AE/ArbHandlerAE.h>
#include <PluginBase/Parameters/AE/ParameterDefinerAE.h>
#include <PluginBase/Parameters/CustomBase.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterInitialProperties.h>
#include <PluginBase/Parameters/ParameterProperties.h>
#include <PluginBase/Ramp.h>
#include <PluginBase/AE/HandleAE.h>

#include <NqHost/ParamDefinitionLog.h>
#include <NqHost/ParamStore.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using nqtest::GetterEntry;

// Builds displayMin and displayMax at the given bounds and then merges extra on top. update
// overwrites any key that extra repeats.
json Range(double min, double max, json extra = json::object()) {
    json range = {{"displayMin", {{"value", min}}}, {"displayMax", {{"value", max}}}};
    range.update(extra);
    return range;
}

// Fifteen entries at positions 0 to 14, so kRotation and kDepth below are positions 2 and 6.
// Point3 and Angle3D carry their sub-controls as nested entries. Other Host is skipped for AE, and
// the Camera3D entry is not added on this host.
json DefinitionParameters() {
    // Angle entries take their default in degrees.
    auto angle = [](int id, const std::string& name, double value) {
        return GetterEntry("Angle", id, name, {{"default", {{"value", value}}}});
    };
    return json::array({
        GetterEntry("SourceClip", 1, "Source"),
        // A percent slider keeps its default as shown (50 percent): the
        // default getter answers 0.5.
        GetterEntry("FloatSlider", 2, "Opacity",
                    Range(0, 100, {{"validMin", {{"value", 0}}}, {"validMax", {{"value", 100}}},
                                   {"default", {{"value", 50}}}, {"flags", {"DisplayPercent"}}})),
        angle(3, "Rotation", 45.0),
        GetterEntry("Point2", 4, "Center", {{"defaultX", {{"value", 0.5}}}, {"defaultY", {{"value", 0.5}}}}),
        GetterEntry("Popup", 5, "Blend", {{"enum", {{"value", {"Normal", "Add"}}}}, {"default", {{"value", 0}}}}),
        GetterEntry("Button", 6, "Fit", {{"label", {{"value", ""}}}}),
        GetterEntry("Checkbox", 7, "Depth",
                    {{"label", {{"value", "On"}}}, {"default", {{"value", true}}}, {"flags", {"ReceiveOnChangeEvent"}}}),
        GetterEntry("GroupBegin", 8, "Look", {{"flags", {"ExpandedAtStart"}}}),
        GetterEntry("Point3", 9, "Target",
                    {{"xyControl", GetterEntry("Point2", 10, "Target XY")},
                     {"xControl", GetterEntry("FloatSlider", 11, "Target X", Range(0, 1))},
                     {"yControl", GetterEntry("FloatSlider", 12, "Target Y", Range(0, 1))},
                     {"zControl", GetterEntry("FloatSlider", 13, "Target Z", Range(0, 1))},
                     {"defaultX", {{"value", 0.25}}},
                     {"defaultY", {{"value", 0.5}}},
                     {"defaultZ", {{"value", 0}}}}),
        GetterEntry("Color", 14, "Tint",
                    {{"defaultRed", {{"value", 0.25}}}, {"defaultGreen", {{"value", 0.5}}},
                     {"defaultBlue", {{"value", 1.0}}}, {"flags", {"NotAnimatable"}}}),
        GetterEntry("IntSlider", 15, "Count", Range(0, 10, {{"default", {{"value", 5}}}})),
        GetterEntry("GroupEnd", 16, "Look End"),
        GetterEntry("FloatSlider", 17, "Other Host", Range(0, 1, {{"skipAPI", {"AE"}}})),
        GetterEntry("Camera3D", 18, "Camera"),
        GetterEntry("Angle3D", 19, "Orient",
                    {{"xControl", angle(20, "Orient X", 0)},
                     {"yControl", angle(21, "Orient Y", 0)},
                     {"zControl", angle(22, "Orient Z", 0)},
                     {"defaultX", {{"value", 10}}},
                     {"defaultY", {{"value", 20}}},
                     {"defaultZ", {{"value", 30}}}}),
    });
}

// Registers the Ramp custom type. With withInteract, the interact info asks for a 150 by 140
// custom UI; without it the maker stays an empty function, which DefineCustom rejects.
void RegisterRamp(nq::ParametersManagerBase& manager, bool withInteract) {
    nq::ParametersManagerBase::InteractInfoMaker maker;
    if (withInteract) {
        maker = [](nq::ParameterDescription&, const json&) { return nq::ParameterInteractInfo{{}, 150, 140, false}; };
    }
    manager.RegisterCustomParameterType(
        "Ramp", maker,
        [](nq::ParameterDescription&, const json&) {
            // A plain settings object with its type name, default maker and arbitrary-data handler
            // filled in. The returned pointer owns it, with a deleter that frees it.
            auto* settings = new nq::ParameterCustomSettings;
            settings->mTypeName = "Ramp";
            // The default value is a new Ramp from the handler singleton, and the same singleton
            // becomes the definition's refconPV.
            settings->mMakeDefaultValue = [] { return nq::ArbHandlerAE<nq::Ramp>::Get().New(); };
            settings->mArbHandler = &nq::ArbHandlerAE<nq::Ramp>::Get();
            return nq::ParameterCustomSettingsPtr(settings, [](nq::ParameterCustomSettings* s) { delete s; });
        },
        {});
}

// Runs EffectMain calls through the test plug-in. Its behaviour hook routes ParamsSetup to the
// plug-in base over mManager and forwards arbitrary-data callbacks.
class DefinerTest : public HostBridgeTest {
protected:
    void SetUp() override {
        HostBridgeTest::SetUp();
        SetUpGlobal();
        // Parameter setup as the plug-in base runs it, over the test's manager.
        testplugin::Get().behaviour = [this](const testplugin::CallInfo& call) {
            if (call.op == "ParamsSetup") {
                auto* plugin = static_cast<testplugin::TestPlugin*>(nq::GetPlugin());
                // Lends whichever manager the test loaded, so Load must run before mStore.Setup.
                // The base-qualified call bypasses any override of ParamsSetup in the test
                // plug-in.
                plugin->LendParametersManager(mManager.get());
                plugin->nq::PluginBaseAE::ParamsSetup();
            } else if (call.op == "ArbitraryCallback") {
                // Arbitrary-data callbacks from the host are handed to the AE arbitrary handler.
                nq::ArbHandlerBaseAE::HandleArbitraryCallback(*static_cast<PF_ArbParamsExtra*>(call.extra));
            }
        };
    }
    void TearDown() override {
        // The store's arbitrary-data handles go through the plug-in.
        mStore.Release();
        // The hook is cleared only after the release, and then globals and the base fixture are
        // torn down in reverse of SetUp's order.
        testplugin::Get().behaviour = nullptr;
        SetDownGlobal();
        HostBridgeTest::TearDown();
    }

    // Replaces the manager and registers Ramp first, so a Custom entry can name it. The host
    // chosen here decides how compound controls are split, as Angle3D's mConfig shows.
    void Load(const json& parameters, bool rampInteract = true, nq::HostEditor host = nq::HostEditor::AE) {
        mManager = std::make_unique<nq::ParametersManagerBase>();
        RegisterRamp(*mManager, rampInteract);
        mManager->LoadDescriptions(host, parameters);
    }

    std::unique_ptr<nq::ParametersManagerBase> mManager;
    // Built from the base fixture's mEffect. mLog holds a pointer to mStore, and declaring mStore
    // first means it is constructed before mLog and destroyed after it.
    nq::host::ParamStore mStore{mEffect};
    nq::host::ParamDefinitionLog mLog{mEffect, &mStore};
};

TEST_F(DefinerTest, HostRecordsEveryDefinedParameter) {
    Load(DefinitionParameters());
    // Setup sends ParamsSetup through EffectMain and returns the error, message and out data.
    const auto result = mStore.Setup();
    ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
    const auto defs = mLog.Definitions();
    // Fourteen adds: removing the input layer, Other Host and Camera from the fifteen entries
    // leaves twelve, and Orient counts as three because it is split into angles.
    ASSERT_EQ(defs.size(), 14u);
    // The declared count is the input layer plus every parameter added: the
    // camera of another host's kind is neither added nor counted.
    EXPECT_EQ(result.out.num_params, 15);
    // The store holds the input layer plus the fourteen added parameters, matching the declared
    // count.
    EXPECT_EQ(mStore.Count(), 15);
    EXPECT_TRUE(mStore.Problems().empty());
    EXPECT_TRUE(mLog.Problems().empty());
    EXPECT_TRUE(mLog.CustomUIRegistrations().empty());
    for (const auto& added : defs) {
        // Every parameter is added at index -1, which appends it after the ones added before.
        EXPECT_EQ(added.index, -1);
    }

    struct Expected {
        PF_ParamType type;
        A_long id;
        const char* name;
        PF_ParamFlags flags;
    };
    // START_COLLAPSED is set on most parameters. The group marked ExpandedAtStart and its end get
    // none. The button and the ReceiveOnChangeEvent checkbox get SUPERVISE, and NotAnimatable
    // becomes CANNOT_TIME_VARY. The button's definition name is empty.
    const Expected expected[] = {
        {PF_Param_FLOAT_SLIDER, 2, "Opacity", PF_ParamFlag_START_COLLAPSED},
        {PF_Param_ANGLE, 3, "Rotation", PF_ParamFlag_START_COLLAPSED},
        {PF_Param_POINT, 4, "Center", PF_ParamFlag_START_COLLAPSED},
        {PF_Param_POPUP, 5, "Blend", PF_ParamFlag_START_COLLAPSED},
        {PF_Param_BUTTON, 6, "", PF_ParamFlag_SUPERVISE},
        {PF_Param_CHECKBOX, 7, "Depth", PF_ParamFlag_SUPERVISE | PF_ParamFlag_START_COLLAPSED},
        {PF_Param_GROUP_START, 8, "Look", 0},
        {PF_Param_POINT_3D, 9, "Target", PF_ParamFlag_START_COLLAPSED},
        {PF_Param_COLOR, 14, "Tint", PF_ParamFlag_CANNOT_TIME_VARY | PF_ParamFlag_START_COLLAPSED},
        {PF_Param_SLIDER, 15, "Count", PF_ParamFlag_START_COLLAPSED},
        {PF_Param_GROUP_END, 16, "", 0},
        {PF_Param_ANGLE, 20, "Orient X", PF_ParamFlag_START_COLLAPSED},
        {PF_Param_ANGLE, 21, "Orient Y", PF_ParamFlag_START_COLLAPSED},
        {PF_Param_ANGLE, 22, "Orient Z", PF_ParamFlag_START_COLLAPSED},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        const PF_ParamDef& def = defs[i].def;
        EXPECT_EQ(def.param_type, expected[i].type) << i;
        EXPECT_EQ(def.uu.id, expected[i].id) << i;
        EXPECT_STREQ(def.name, expected[i].name) << i;
        EXPECT_EQ(def.flags, expected[i].flags) << i;
        EXPECT_EQ(def.ui_flags, 0) << i;
    }

    // The percent slider is defined in displayed units, 50 for the 0.5 the default getter answers,
    // with PERCENT display and precision 1.
    const PF_FloatSliderDef& percent = defs[0].def.u.fs_d;
    EXPECT_EQ(percent.value, 50.0);
    EXPECT_EQ(percent.dephault, 50.0f);
    EXPECT_EQ(percent.valid_min, 0.0f);
    EXPECT_EQ(percent.valid_max, 100.0f);
    EXPECT_EQ(percent.slider_min, 0.0f);
    EXPECT_EQ(percent.slider_max, 100.0f);
    EXPECT_EQ(percent.precision, 1);
    EXPECT_EQ(percent.display_flags, PF_ValueDisplayFlag_PERCENT);
    EXPECT_EQ(percent.curve_tolerance, 0.05f);

    EXPECT_EQ(defs[1].def.u.ad.value, 2949120);  // 45 degrees in 16.16
    EXPECT_EQ(defs[1].def.u.ad.dephault, 2949120);
    // Angles get no valid range: both bounds are 0.
    EXPECT_EQ(defs[1].def.u.ad.valid_min, 0);
    EXPECT_EQ(defs[1].def.u.ad.valid_max, 0);

    EXPECT_EQ(defs[2].def.u.td.x_dephault, 3276800);  // 50 percent in 16.16
    EXPECT_EQ(defs[2].def.u.td.y_dephault, 3276800);
    EXPECT_EQ(defs[2].def.u.td.x_value, 3276800);

    // Popup choices are joined with '|'. The default choice 0 arrives as 1, so host values count
    // from 1.
    EXPECT_STREQ(defs[3].def.u.pd.u.namesptr, "Normal|Add");
    EXPECT_EQ(defs[3].def.u.pd.num_choices, 2);
    EXPECT_EQ(defs[3].def.u.pd.value, 1);
    EXPECT_EQ(defs[3].def.u.pd.dephault, 1);

    // An empty label leaves the button text as the entry name, Fit.
    EXPECT_STREQ(defs[4].def.u.button_d.u.namesptr, "Fit");
    // The checkbox label On becomes its nameptr, and its true default becomes 1.
    EXPECT_EQ(defs[5].def.u.bd.value, 1);
    EXPECT_EQ(defs[5].def.u.bd.dephault, 1);
    EXPECT_STREQ(defs[5].def.u.bd.u.nameptr, "On");

    // The point's values are the fractions 0.25 and 0.5, while its defaults are the same values
    // times 100.
    const PF_Point3DDef& point = defs[7].def.u.point3d_d;
    EXPECT_EQ(point.x_value, 0.25);
    EXPECT_EQ(point.y_value, 0.5);
    EXPECT_EQ(point.z_value, 0.0);
    EXPECT_EQ(point.x_dephault, 25.0);
    EXPECT_EQ(point.y_dephault, 50.0);

    // Colour channels are scaled by 255 and lose the fraction: 0.25 gives 63.75, so 63; 0.5 gives
    // 127.5, so 127; 1.0 gives 255. Alpha is 255, and the default matches the value byte for byte.
    const PF_Pixel tint = defs[8].def.u.cd.value;
    EXPECT_EQ(tint.alpha, 255);
    EXPECT_EQ(tint.red, 63);
    EXPECT_EQ(tint.green, 127);
    EXPECT_EQ(tint.blue, 255);
    EXPECT_EQ(std::memcmp(&defs[8].def.u.cd.dephault, &tint, sizeof(tint)), 0);

    // Without validMin or validMax the valid range spans all of int32, while the slider stops at
    // displayMax 10.
    EXPECT_EQ(defs[9].def.u.sd.value, 5);
    EXPECT_EQ(defs[9].def.u.sd.dephault, 5);
    EXPECT_EQ(defs[9].def.u.sd.valid_min, INT32_MIN);
    EXPECT_EQ(defs[9].def.u.sd.valid_max, INT32_MAX);
    EXPECT_EQ(defs[9].def.u.sd.slider_max, 10);

    // The split angles take the parent's defaultX, Y and Z (10, 20 and 30 degrees in 16.16), not
    // the sub-controls' own defaults of 0.
    EXPECT_EQ(defs[11].def.u.ad.value, 10 * 65536);
    EXPECT_EQ(defs[12].def.u.ad.value, 20 * 65536);
    EXPECT_EQ(defs[13].def.u.ad.value, 30 * 65536);
}

// The labels the host receives are the ones the manager's UI rules give for
// the default values: the rule below renames Rotation only while the Depth
// checkbox (default on) is set.
TEST_F(DefinerTest, DefinedLabelsFollowTheUIRulesOverTheDefaults) {
    Load(DefinitionParameters());
    constexpr int32_t kRotation = 2;
    constexpr int32_t kDepth = 6;
    // Registered after Load, because Load replaces the manager, and before Setup, where the rule
    // runs over the default values.
    mManager->RegisterUIHandler([](nq::ParameterCurrentValueGetter& getter, nq::ParameterProperties& properties) {
        if (getter.GetBool(kDepth)) {
            properties.SetLabel(kRotation, "Spin");
        }
    });
    const auto result = mStore.Setup();
    ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
    const auto defs = mLog.Definitions();
    // Only the first two definitions matter: Opacity keeps its name, and Rotation (ID 3) takes the
    // rule's label.
    ASSERT_GE(defs.size(), 2u);
    EXPECT_STREQ(defs[0].def.name, "Opacity");
    EXPECT_EQ(defs[1].def.uu.id, 3);
    EXPECT_STREQ(defs[1].def.name, "Spin");
}

TEST_F(DefinerTest, CustomParameterRegistersTheCustomUI) {
    json parameters = json::array(
        {GetterEntry("Custom", 1, "Width", {{"valueType", "Ramp"}, {"default", json::parse(nqtest::kRampJSON)}})});
    Load(parameters);
    const auto result = mStore.Setup();
    ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
    // Two parameters: the input layer and the single arbitrary-data parameter.
    EXPECT_EQ(result.out.num_params, 2);
    const auto defs = mLog.Definitions();
    ASSERT_EQ(defs.size(), 1u);
    const PF_ParamDef& def = defs[0].def;
    EXPECT_EQ(def.param_type, PF_Param_ARBITRARY_DATA);
    // The custom UI flags and the 150 by 140 size come from RegisterRamp's interact info.
    EXPECT_EQ(def.ui_flags, PF_PUI_CONTROL | PF_PUI_DONT_ERASE_CONTROL);
    EXPECT_EQ(def.ui_width, 150);
    EXPECT_EQ(def.ui_height, 140);
    EXPECT_EQ(def.u.arb_d.refconPV, &nq::ArbHandlerAE<nq::Ramp>::Get());
    // Only the default handle is filled in, and the value handle stays null.
    EXPECT_EQ(def.u.arb_d.value, nullptr);
    ASSERT_NE(def.u.arb_d.dephault, nullptr);
    const auto registrations = mLog.CustomUIRegistrations();
    ASSERT_EQ(registrations.size(), 1u);
    // One custom UI registration, for composition, layer and effect events, with a composition
    // width of zero.
    EXPECT_EQ(registrations[0].events, PF_CustomEFlag_COMP | PF_CustomEFlag_LAYER | PF_CustomEFlag_EFFECT);
    EXPECT_EQ(registrations[0].comp_ui_width, 0);

    // The default handle holds the description's default; the host owns it
    // (the store's parameter releases it).
    nq::test::HostCall call(mHost);
    auto* value = static_cast<nq::CustomBase*>(nq::handle::Lock(def.u.arb_d.dephault));
    // The Ramp in the handle serializes back to exactly the default text it was loaded from.
    EXPECT_EQ(value->ToJSON(), nqtest::kRampJSON);
    nq::handle::Unlock(def.u.arb_d.dephault);
    // The store keeps that same handle as parameter 1's default.
    EXPECT_EQ(mStore.Arbitrary(1).GetDefault(), def.u.arb_d.dephault);
}

TEST_F(DefinerTest, CustomParameterWithoutInteractFails) {
    json parameters = json::array(
        {GetterEntry("Custom", 1, "Width", {{"valueType", "Ramp"}, {"default", json::parse(nqtest::kRampJSON)}})});
    // Loaded without interact info, so setup fails before any add or custom UI registration, and
    // the message names DefineCustom.
    Load(parameters, false);
    const auto result = mStore.Setup();
    EXPECT_EQ(result.err, PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_NE(result.message.find("Throw in function nq::ParameterDefinerAE::DefineCustom() with message \"Failed to "
                                  "define a custom parameter without the interact info.\""),
              std::string::npos)
        << result.message;
    EXPECT_TRUE(mLog.Definitions().empty());
    EXPECT_TRUE(mLog.CustomUIRegistrations().empty());
}

TEST_F(DefinerTest, FailedAddNamesTheDefiningFunction) {
    Load(json::array({GetterEntry("Popup", 5, "Blend", {{"enum", {{"value", {"Normal", "Add"}}}}})}));
    // Only the first PF_ADD_PARAM fails, with out-of-memory. That code reaches Setup's result
    // unchanged, and the message names DefinePopup and the failing call.
    mHost.Calls().FailCall("PF_ADD_PARAM", PF_Err_OUT_OF_MEMORY, nq::host::FaultMode::Once);
    const auto result = mStore.Setup();
    EXPECT_EQ(result.err, PF_Err_OUT_OF_MEMORY);
    EXPECT_NE(result.message.find("Throw in function nq::ParameterDefinerAE::DefinePopup() with message \"Failed to "
                                  "call PF_ADD_PARAM(nq::InData(), -1, &def)\" and code PF_Err_OUT_OF_MEMORY"),
              std::string::npos)
        << result.message;
}

// This host has no three-axis angle control: an Angle3D loaded for it is
// split (config 1) and defined as three angles; one loaded for a host that
// keeps it whole (config 0) fails the setup naming the control.
TEST_F(DefinerTest, Angle3DIsDefinedByItsConfig) {
    const json parameters = json::array({
        GetterEntry("SourceClip", 1, "Source"),
        GetterEntry("Angle3D", 19, "Orient",
                    {{"xControl", GetterEntry("Angle", 20, "Orient X", {{"default", {{"value", 0}}}})},
                     {"yControl", GetterEntry("Angle", 21, "Orient Y", {{"default", {{"value", 0}}}})},
                     {"zControl", GetterEntry("Angle", 22, "Orient Z", {{"default", {{"value", 0}}}})},
                     {"defaultX", {{"value", 10}}},
                     {"defaultY", {{"value", 20}}},
                     {"defaultZ", {{"value", 30}}}}),
    });
    // Each case loads for one host, checks the Angle3D's mConfig at position 1, runs setup and
    // compares the names that were defined.
    const struct {
        const char* name;
        nq::HostEditor host;  // the host the descriptions are loaded for
        int32_t config;
        std::vector<std::string> defined;
        std::string failure;  // empty: the setup succeeds
    } cases[] = {
        {"split, as loaded for this host", nq::HostEditor::AE, 1, {"Orient X", "Orient Y", "Orient Z"}, ""},
        {"kept whole, as loaded for another host", nq::HostEditor::Nuke, 0, {},
         "Throw in function nq::ParameterDefinerAE::DefineAngle3D() with message \"Unsupported config of Angle3\" and "
         "code PF_Err_INTERNAL_STRUCT_DAMAGED"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new manager, and the store and log are released and cleared at its end
        // so the next case starts empty.
        Load(parameters, true, c.host);
        ASSERT_EQ(mManager->GetDescription(1).GetSettings<nq::ParameterAngle3DSettings>().mConfig, c.config);
        const auto result = mStore.Setup();
        if (c.failure.empty()) {
            EXPECT_EQ(result.err, PF_Err_NONE) << result.message;
        } else {
            EXPECT_EQ(result.err, PF_Err_INTERNAL_STRUCT_DAMAGED);
            EXPECT_NE(result.message.find(c.failure), std::string::npos) << result.message;
        }
        std::vector<std::string> defined;
        for (const auto& definition : mLog.Definitions()) {
            defined.emplace_back(definition.def.name);
        }
        // In the failing case nothing is defined at all: Source is the input layer and is never
        // added, and the Angle3D throws before adding anything.
        EXPECT_EQ(defined, c.defined);
        mStore.Release();
        mLog.Clear();
    }
}

}  // namespace

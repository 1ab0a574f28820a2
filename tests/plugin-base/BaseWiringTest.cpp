// The plug-in base's parameter commands through EffectMain: a user's change
// reaches the handler of its description with a getter and a setter over the
// call's parameters (in the composition's units), parameter-UI updates ask
// the host for a UI refresh only when something changed, the value services
// read and write the call's parameters, and the camera takes its clip planes
// and anti-aliasing switch from the effect's hooks.

#include "WiringPlugin.h"

#include "EffectHostFixture.h"
#include "FakeRender.h"

#include <PluginBase/AE/EffectMainAE.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterProperties.h>
#include <PluginBase/Parameters/ParameterTemporalValueGetter.h>
#include <PluginBase/Parameters/ParameterValueSetter.h>

#include <NqHost/HostTesting.h>
#include <NqHost/ScriptHost.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using ::testing::HasSubstr;

// Description indexes of the document below.
constexpr int32_t kFit = 3;
constexpr int32_t kCenter = 4;
constexpr int32_t kNear = 5;
constexpr int32_t kFar = 6;
constexpr int32_t kAntiAliasing = 7;
constexpr int32_t kShowFar = 8;
// The group-begin entry "Scene"; the value services below read and reset the parameters inside it.
constexpr int32_t kGroup = 1;
// Equal to the uniqueID of the "Far" slider; the JSON value services name parameters by this id,
// not by description index.
constexpr int kFarUniqueID = 7;

// The composition and layer sizes differ, so a conversion in the wrong units shows. For example,
// Center at 0.25 x 0.75 is 400 x 600 in the composition but would be 480 x 810 in the layer.
constexpr A_long kCompWidth = 1600;
constexpr A_long kCompHeight = 800;
constexpr A_long kLayerWidth = 1920;
constexpr A_long kLayerHeight = 1080;

// The name fills fullName, hint and scriptName. `extra` is merged last with json::update, so its
// keys replace any key of the same name.
json Entry(const std::string& control, int uniqueID, const std::string& name, const json& extra = json::object()) {
    json entry = {{"control", control}, {"uniqueID", uniqueID}, {"fullName", name}, {"hint", name},
                  {"scriptName", name}};
    entry.update(extra);
    return entry;
}

// The value range is fixed and `value` is the default. `extra` is merged after the range, so it
// can override a bound or add keys such as skipAPI.
json Slider(int uniqueID, const std::string& name, double value, const json& extra = json::object()) {
    json settings = {{"displayMin", {{"value", 0}}},
                     {"displayMax", {{"value", 10000}}},
                     {"validMin", {{"value", 0}}},
                     {"validMax", {{"value", 100000}}},
                     {"default", {{"value", value}}}};
    settings.update(extra);
    return Entry("FloatSlider", uniqueID, name, settings);
}

// A group with a parameter of another host inside, so that description
// indexes and host indexes differ.
json Document() {
    const json parameters = json::array({
        Entry("SourceClip", 1, "Source"),
        Entry("GroupBegin", 2, "Scene"),
        Slider(3, "Other Host", 1.0, {{"skipAPI", {"AE"}}}),
        Entry("Button", 4, "Fit", {{"label", {{"value", "Fit"}}}}),
        Entry("Point2", 5, "Center", {{"defaultX", {{"value", 0.5}}}, {"defaultY", {{"value", 0.5}}}}),
        Slider(6, "Near", 1.0),
        Slider(kFarUniqueID, "Far", 5000.0),
        Entry("Checkbox", 8, "Anti-aliasing", {{"label", {{"value", "On"}}}, {"default", {{"value", false}}}}),
        Entry("Checkbox", 9, "Show Far", {{"label", {{"value", "On"}}}, {"default", {{"value", true}}}}),
        Entry("GroupEnd", 10, "Scene End"),
    });
    return {{"parameters", parameters}};
}

// Converts to 16.16 fixed point by truncation. For example, 400.0 becomes 400 * 65536 = 26214400.
PF_Fixed Fixed(double value) {
    return static_cast<PF_Fixed>(value * 65536.0);
}

nq::PluginBaseAE& Plugin() {
    return *nq::GetPlugin();
}

// A 1920 x 1080 layer in a 1600 x 800 composition, with no footage behind the source.
class BaseWiringTest : public nq::test::EffectHostTest {
protected:
    BaseWiringTest()
        : EffectHostTest(&EffectMain, {.width = kLayerWidth,
                                       .height = kLayerHeight,
                                       .compWidth = kCompWidth,
                                       .compHeight = kCompHeight,
                                       .footageSource = false,
                                       .layerName = "Solid"}) {}

    // The description document and the host the manager loads it for.
    virtual json TestDocument() { return Document(); }
    // Subclasses override this and TestDocument to load another document for another host before
    // SetUp runs.
    virtual nq::HostEditor TestHostEditor() { return nq::HostEditor::AE; }

    using Handler = std::function<void(nq::ParameterCurrentValueGetter&, nq::ParameterValueSetter&)>;
    using UIRule = std::function<void(nq::ParameterCurrentValueGetter&, nq::ParameterProperties&)>;

    // The wiring state is reset and filled before EffectHostTest::SetUp, so the plug-in reads this
    // test's document, host, hooks and handlers when the fixture sets the effect up.
    void SetUp() override {
        wiring::Reset();
        nq::test::UseFakeRenders();
        wiring::Get().parametersJSON = TestDocument().dump();
        wiring::Get().hostEditor = TestHostEditor();
        // The near plane, far plane and anti-aliasing switch that the camera tests expect
        // GetCamera to read.
        wiring::Get().hooks = {kNear, kFar, kAntiAliasing};
        wiring::Get().initFlagAnswer = true;
        // Runs once the manager is initialised. Only Fit and Show Far get change handlers, so a
        // change of Near reaches none. Each handler records the description index it is given,
        // then forwards to mOnChange if a test set one.
        wiring::Get().afterInit = [this](nq::ParametersManagerBase& manager) {
            for (const int32_t index : {kFit, kShowFar}) {
                manager.RegisterParameterChangedHandler(
                    index,
                    [this](nq::ParameterCurrentValueGetter& getter, nq::ParameterValueSetter& setter, int32_t changed) {
                        mChanged.push_back(changed);
                        if (mOnChange) {
                            mOnChange(getter, setter);
                        }
                    });
            }
            // The UI handler does nothing until a test sets mUIRule.
            manager.RegisterUIHandler([this](nq::ParameterCurrentValueGetter& getter,
                                             nq::ParameterProperties& properties) {
                if (mUIRule) {
                    mUIRule(getter, properties);
                }
            });
        };

        mEffect.InDataSettings().current_time = 0;
        EffectHostTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // Copies each stored definition's name into the stream at the same host index. This makes
        // stream labels equal the description names, which the "SameLabel" case relies on.
        for (int32_t i = 0; i < mStore.Count(); ++i) {
            mStreams->params[static_cast<size_t>(i)].name = mStore.Definition(i).name;
        }
    }

    // The base runs first, then the render factory installed by UseFakeRenders and the wiring
    // state are cleared so the next test starts fresh.
    void TearDown() override {
        EffectHostTest::TearDown();
        nq::PluginBaseCommon::SetRenderFactory({});
        wiring::Reset();
    }

    // The skipped slider has no host parameter, so every description after it sits one host index
    // lower. For example, Fit is description 3 but host index 2.
    PF_ParamIndex HostIndex(int32_t index) override {
        return wiring::Get().manager->GetDescription(index).mHostIndex;
    }

    // The user changed the parameter of this description.
    nq::host::CallResult Change(int32_t index) { return ChangeHost(HostIndex(index)); }
    // Sends a user change with a raw host index, so a test can name a host index that no
    // description has.
    nq::host::CallResult ChangeHost(PF_ParamIndex hostIndex) {
        PF_UserChangedParamExtra extra{};
        extra.param_index = hostIndex;
        return mStore.Call(PF_Cmd_USER_CHANGED_PARAM, nullptr, &extra);
    }

    // Both helpers set a keyframe at `time` on the parameter of description `index`, through the
    // fixture's KeyValue.
    void KeyCheckbox(int32_t index, A_long time, bool value) {
        KeyValue(index, time, [&](PF_ParamDefUnion& u) { u.bd.value = value ? 1 : 0; });
    }
    void KeyDouble(int32_t index, A_long time, double value) {
        KeyValue(index, time, [&](PF_ParamDefUnion& u) { u.fs_d.value = value; });
    }

    // The description indexes the change handlers received, in call order.
    std::vector<int32_t> mChanged;
    Handler mOnChange;
    UIRule mUIRule;
};

TEST_F(BaseWiringTest, ParameterSetupDefinesTheManagersParameters) {
    // The input layer, then the group, Fit, Center, Near, Far, the two
    // checkboxes and the group's end; the other host's slider is not added.
    EXPECT_EQ(mStore.Count(), 9);
    // One fewer than the store: the input layer is stored but is not among the logged definitions.
    EXPECT_EQ(mLog.Definitions().size(), 8u);
    EXPECT_STREQ(Stored(kFar).name, "Far");
    EXPECT_EQ(Stored(kFar).u.fs_d.value, 5000.0);
    EXPECT_TRUE(mLog.CustomUIRegistrations().empty());
}

// Global setup hands the manager the plug-in's host editor, its init flag
// and its binary-file registry (the logos).
TEST_F(BaseWiringTest, ManagerIsInitialisedWithTheHostEditorFlagAndBinaryFiles) {
    const auto& arguments = wiring::Get().initArguments;
    ASSERT_TRUE(arguments.has_value());
    EXPECT_EQ(arguments->host, nq::HostEditor::AE);
    EXPECT_TRUE(arguments->flag);
    ASSERT_NE(arguments->binFiles, nullptr);
    // The plug-in's loader is read while a call is running.
    Call call(*this);
    EXPECT_EQ(arguments->binFiles, Plugin().GetBinFileLoader());
}

// Each handler must report its own description index, not the host index the change arrived with.
TEST_F(BaseWiringTest, UserChangeRunsTheHandlerOfTheChangedDescription) {
    // Host and description indexes differ (the skipped slider), so a mix-up
    // reaches no handler or the wrong one.
    ASSERT_NE(HostIndex(kFit), kFit);
    ASSERT_NE(HostIndex(kShowFar), kShowFar);
    // Set before the change, so the getter must read it back through the description index.
    SetFloat(kNear, 12.5);
    float nearSeen = 0.0f;
    mOnChange = [&](nq::ParameterCurrentValueGetter& getter, nq::ParameterValueSetter&) {
        nearSeen = getter.GetFloat(kNear);
    };

    for (const int32_t index : {kFit, kShowFar}) {
        SCOPED_TRACE(index);
        mChanged.clear();
        const auto result = Change(index);
        ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
        EXPECT_EQ(mChanged, std::vector<int32_t>{index});
    }
    EXPECT_EQ(nearSeen, 12.5f);

    // A parameter without a handler changes nothing.
    mChanged.clear();
    // Near has no registered handler, so the change succeeds without calling one.
    EXPECT_EQ(Change(kNear).err, PF_Err_NONE);
    EXPECT_TRUE(mChanged.empty());
}

// The setter converts fractions to composition pixels: 0.25 * 1600 = 400 and 0.75 * 800 = 600. The
// stored point is in 16.16 fixed point.
TEST_F(BaseWiringTest, HandlersSetterWritesBackInCompositionUnits) {
    mOnChange = [](nq::ParameterCurrentValueGetter&, nq::ParameterValueSetter& setter) {
        // Fractions of the composition (1600 x 800), not of the layer.
        setter.SetSerializedVec2(kCenter, {0.25f, 0.75f});
        setter.SetDouble(kFar, 7000.0);
    };
    const auto result = Change(kFit);
    ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
    EXPECT_EQ(Stored(kCenter).u.td.x_value, Fixed(400.0));
    EXPECT_EQ(Stored(kCenter).u.td.y_value, Fixed(600.0));
    EXPECT_EQ(Stored(kFar).u.fs_d.value, 7000.0);
}

// No description maps to host index 42. The lookup's exception reaches the host as
// PF_Err_INTERNAL_STRUCT_DAMAGED with its message, before any handler runs.
TEST_F(BaseWiringTest, ChangeOfAnUnknownHostParameterFails) {
    const auto result = ChangeHost(42);
    EXPECT_EQ(result.err, PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_THAT(result.message, HasSubstr("nq::ParametersManagerBase::GetDescriptionByHostIndex() with message \"No "
                                          "parameter description has the host index 42\""));
    EXPECT_TRUE(mChanged.empty());
}

// A file path with its own open and reset buttons (a host that shows them,
// here as loaded for Final Cut): the open button shows the host's file-open
// dialog with the parameter's caption and filter, a chosen file points the
// parameter at that footage's layer, and a cancelled dialog leaves the
// parameter where it was; only the reset button clears it.
class FilePathButtonsTest : public BaseWiringTest {
protected:
    // Description indexes in the document below. The model's openButtonIndex and resetButtonIndex
    // refer to the buttons by these indexes.
    static constexpr int32_t kOpen = 1;
    static constexpr int32_t kReset = 2;
    static constexpr int32_t kModel = 3;

    json TestDocument() override {
        json model = Entry("FilePath", 13, "Model",
                           {{"openButtonIndex", kOpen},
                            {"resetButtonIndex", kReset},
                            {"openDialog",
                             {{"caption", "Load Model"},
                              {"filters", {{{"caption", "Obj Model"}, {"extensions", {"obj"}}}}}}}});
        return {{"parameters", json::array({Entry("SourceClip", 1, "Source"),
                                            Entry("Button", 11, "Open", {{"label", {{"value", "Open"}}}}),
                                            Entry("Button", 12, "Reset", {{"label", {{"value", "Reset"}}}}),
                                            model})}};
    }
    nq::HostEditor TestHostEditor() override { return nq::HostEditor::FinalCut; }
};

TEST_F(FilePathButtonsTest, OpenChoosesCancelKeepsResetClears) {
    // Each footage item gets its own layer in the composition. A chosen path must select the layer
    // of the footage at that path.
    nq::host::ProjectItem& teapot = mModel.AddFootageItem("teapot.obj", u"/footage/teapot.obj", 100, 100);
    nq::host::ProjectItem& cube = mModel.AddFootageItem("cube.obj", u"/footage/cube.obj", 100, 100);
    const AEGP_LayerIDVal teapotLayer = mModel.AddLayer(*mComp, &teapot).id;
    const AEGP_LayerIDVal cubeLayer = mModel.AddLayer(*mComp, &cube).id;
    // Steps run in order and share state. A cancel keeps whatever layer the step before left,
    // including 0 after the reset.
    const struct {
        const char* name;
        int32_t button;
        bool dialog;                        // the press shows the dialog
        std::optional<std::string> answer;  // the dialog's answer; nullopt: cancel
        AEGP_LayerIDVal layer;              // the parameter's layer afterwards
    } steps[] = {
        {"teapot chosen", kOpen, true, "/footage/teapot.obj", teapotLayer},
        {"cancelled", kOpen, true, std::nullopt, teapotLayer},
        {"cube chosen", kOpen, true, "/footage/cube.obj", cubeLayer},
        {"reset", kReset, false, std::nullopt, 0},
        {"cancelled with no file", kOpen, true, std::nullopt, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // Counted before the press, so each step checks that it added one dialog or none.
        const size_t shown = mModel.Scripts().Shown().size();
        if (step.dialog) {
            // Queued before the press, which consumes the answer when it shows the dialog.
            mModel.Scripts().QueueOpenDialogAnswer(step.answer);
        }
        const auto result = Change(step.button);
        ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
        // The model's layer is read from its host stream after every step, cancelled ones
        // included.
        EXPECT_EQ(mStreams->params.at(static_cast<size_t>(HostIndex(kModel))).value.layer_id, step.layer);
        const auto& dialogs = mModel.Scripts().Shown();
        ASSERT_EQ(dialogs.size(), shown + (step.dialog ? 1u : 0u));
        if (step.dialog) {
            EXPECT_EQ(dialogs.back().kind, "openDialog");
            EXPECT_EQ(dialogs.back().title, "Load Model");
            // The dialog gets each filter as its caption, a colon, then a pattern for each
            // extension.
            EXPECT_EQ(dialogs.back().texts, std::vector<std::string>{"Obj Model:*.obj"});
        }
    }
}

// Getters and setters work on the records the host hands to the call; a call
// that came without them fails naming the command's operation.
TEST_F(BaseWiringTest, ParameterCommandsWithoutTheCallsParametersFail) {
    // The extra names a valid host index, so only the missing parameter records make the change
    // fail.
    PF_UserChangedParamExtra extra{};
    extra.param_index = HostIndex(kFit);
    const struct {
        PF_Cmd cmd;
        void* extra;
        const char* function;
        const char* operation;
    } cases[] = {
        {PF_Cmd_USER_CHANGED_PARAM, &extra, "UserChangedParam", "A parameter change"},
        {PF_Cmd_UPDATE_PARAMS_UI, nullptr, "UpdateParamsUI", "A parameter UI update"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        // Unlike mStore.Call, this passes no in-data or parameter records to the effect.
        const auto result = mEffect.Call(c.cmd, nullptr, nullptr, c.extra);
        EXPECT_EQ(result.err, PF_Err_INTERNAL_STRUCT_DAMAGED);
        EXPECT_THAT(result.message, HasSubstr(std::string("Throw in function nq::PluginBaseAE::") + c.function +
                                              "() with message \"" + c.operation +
                                              " needs the parameters of the host call, and this call has none\""));
    }
    EXPECT_TRUE(mChanged.empty());
}

// `farHidden` sets Far's stream flag before the update. `refresh` is whether the update must ask
// for a UI refresh.
struct UICase {
    const char* name;
    bool farHidden;  // before the update
    std::function<void(nq::ParameterProperties&)> rule;
    bool refresh;
};

void PrintTo(const UICase& c, std::ostream* os) {
    *os << c.name;
}

class UIUpdateTest : public BaseWiringTest, public ::testing::WithParamInterface<UICase> {};

TEST_P(UIUpdateTest, RefreshOnlyWhenARuleChangedSomething) {
    const UICase& c = GetParam();
    // Set directly on the stream, so the rule starts from a known state.
    mStreams->params[static_cast<size_t>(HostIndex(kFar))].flags = c.farHidden ? AEGP_DynStreamFlag_HIDDEN : 0;
    mUIRule = [&](nq::ParameterCurrentValueGetter&, nq::ParameterProperties& properties) { c.rule(properties); };
    // out_flags must be exactly PF_OutFlag_REFRESH_UI or exactly 0, so no other flag may be set.
    const auto result = mStore.Call(PF_Cmd_UPDATE_PARAMS_UI);
    ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
    EXPECT_EQ(result.out.out_flags, c.refresh ? PF_OutFlag_REFRESH_UI : 0);
}

// Each change comes with a no-op twin that repeats the current state. Only the change may request
// a refresh, and a rule that only reads requests none.
INSTANTIATE_TEST_SUITE_P(
    Rules, UIUpdateTest,
    ::testing::Values(
        UICase{"HideShown", false, [](nq::ParameterProperties& p) { p.Show(kFar, false); }, true},
        UICase{"HideHidden", true, [](nq::ParameterProperties& p) { p.Show(kFar, false); }, false},
        UICase{"ShowHidden", true, [](nq::ParameterProperties& p) { p.Show(kFar, true); }, true},
        UICase{"ShowShown", false, [](nq::ParameterProperties& p) { p.Show(kFar, true); }, false},
        UICase{"DisableEnabled", false, [](nq::ParameterProperties& p) { p.Enable(kNear, false); }, true},
        UICase{"EnableEnabled", false, [](nq::ParameterProperties& p) { p.Enable(kNear, true); }, false},
        UICase{"Relabel", false, [](nq::ParameterProperties& p) { p.SetLabel(kNear, "Near Plane"); }, true},
        UICase{"SameLabel", false, [](nq::ParameterProperties& p) { p.SetLabel(kNear, "Near"); }, false},
        UICase{"OnlyReads", true,
               [](nq::ParameterProperties& p) {
                   EXPECT_FALSE(p.IsVisible(kFar));
                   EXPECT_EQ(p.GetLabel(kNear), "Near");
               },
               false}),
    [](const ::testing::TestParamInfo<UICase>& info) { return std::string(info.param.name); });

// Near is keyed 1.0 at time 0 and 3.0 at time 50. Read at time 25, the test expects 2.0.
TEST_F(BaseWiringTest, ValueServicesReadAndWriteTheCallsParameters) {
    SetFloat(kFar, 123.5);
    KeyDouble(kNear, 0, 1.0);
    KeyDouble(kNear, 50, 3.0);
    mEffect.InDataSettings().current_time = 25;  // halfway between the keys

    json values;
    float nearAtCallTime = 0.0f;
    mOnChange = [&](nq::ParameterCurrentValueGetter&, nq::ParameterValueSetter&) {
        // Read before the writes below, so it must hold Far's earlier value of 123.5.
        values = Plugin().GetParameterValuesJSON(kGroup);
        nearAtCallTime = Plugin().CreateCurrentValueGetterAtTime()->GetFloat(kNear);
        // Names Far by its uniqueID; the new value reaches the host's stored parameter.
        Plugin().SetParameterValuesFromJSON(json::array({{{"id", kFarUniqueID}, {"value", 42.0}}}));
        Plugin().CreateValueSetter()->SetBool(kShowFar, false);
    };
    const auto changed = Change(kFit);
    ASSERT_EQ(changed.err, PF_Err_NONE) << changed.message;

    EXPECT_EQ(nearAtCallTime, 2.0f);
    ASSERT_TRUE(values.is_array());
    const auto far = std::find_if(values.begin(), values.end(), [](const json& v) { return v["id"] == kFarUniqueID; });
    ASSERT_NE(far, values.end()) << values.dump();
    EXPECT_EQ((*far)["value"], 123.5);
    EXPECT_EQ(Stored(kFar).u.fs_d.value, 42.0);
    EXPECT_EQ(Stored(kShowFar).u.bd.value, 0);

    // Reset of the group brings the defaults back into the host.
    mOnChange = [](nq::ParameterCurrentValueGetter&, nq::ParameterValueSetter&) {
        Plugin().ResetParametersToDefaults(kGroup);
    };
    const auto reset = Change(kFit);
    ASSERT_EQ(reset.err, PF_Err_NONE) << reset.message;
    EXPECT_EQ(Stored(kFar).u.fs_d.value, 5000.0);
    EXPECT_EQ(Stored(kShowFar).u.bd.value, 1);
}

// GetCamera inside a running change, with the temporal getter the base makes.
class CameraTest : public BaseWiringTest {
protected:
    // Runs GetCamera inside a change of Fit at the given time. `camera` keeps its default value if
    // the handler does not run.
    nq::CameraInfo CameraAt(A_long time) {
        mEffect.InDataSettings().current_time = time;
        nq::CameraInfo camera;
        mOnChange = [&](nq::ParameterCurrentValueGetter& getter, nq::ParameterValueSetter&) {
            const auto temporal = Plugin().CreateTemporalValueGetter();
            camera = Plugin().GetCamera(getter, *temporal);
        };
        const auto result = Change(kFit);
        EXPECT_EQ(result.err, PF_Err_NONE) << result.message;
        return camera;
    }
};

// With no camera layer, the focal length equals the layer width (1920). The view moves by minus
// half the layer size in x and y (-960, -540) and by the layer width in z. The planes and switch
// come from the hooks.
TEST_F(CameraTest, WithoutACameraTheDefaultsWithTheHooksPlanesAndSwitch) {
    SetFloat(kNear, 2.5);
    SetFloat(kFar, 8000.0);
    // The switch is keyframed: it is read at the call's time.
    KeyCheckbox(kAntiAliasing, 0, false);
    // At time 25 the switch reads true; at time 0 it reads false, which the last check uses.
    KeyCheckbox(kAntiAliasing, 25, true);

    const nq::CameraInfo camera = CameraAt(25);
    EXPECT_EQ(camera.mNear, 2.5f);
    EXPECT_EQ(camera.mFar, 8000.0f);
    EXPECT_EQ(camera.mIsMSAA, 1u);
    EXPECT_EQ(camera.mCameraType, nq::CameraType::Unknown);
    EXPECT_EQ(camera.mFocalLength, static_cast<float>(kLayerWidth));
    EXPECT_EQ(camera.mView[3][0], -kLayerWidth / 2.0f);
    EXPECT_EQ(camera.mView[3][1], -kLayerHeight / 2.0f);
    EXPECT_EQ(camera.mView[3][2], static_cast<float>(kLayerWidth));
    EXPECT_EQ(camera.mZoom, 1.0f);
    EXPECT_EQ(camera.mDOFEnabled, 0u);

    EXPECT_EQ(CameraAt(0).mIsMSAA, 0u);
}

// A perspective camera whose zoom stream is 2000 sets the focal length. The planes and
// anti-aliasing still come from the hooks, not the camera.
TEST_F(CameraTest, CompositionCameraKeepsTheHooksPlanesAndSwitch) {
    nq::host::ProjectLayer& cameraLayer = mModel.AddCamera(*mComp, "Camera 1", AEGP_CameraType_PERSPECTIVE);
    AEGP_StreamVal2 zoom{};
    zoom.one_d = 2000.0;
    cameraLayer.streams[AEGP_LayerStream_ZOOM] = zoom;
    SetFloat(kNear, 10.0);
    SetFloat(kFar, 9000.0);
    SetCheckbox(kAntiAliasing, true);

    const nq::CameraInfo camera = CameraAt(0);
    EXPECT_EQ(camera.mCameraType, nq::CameraType::Perspective);
    EXPECT_EQ(camera.mFocalLength, 2000.0f);
    EXPECT_EQ(camera.mNear, 10.0f);
    EXPECT_EQ(camera.mFar, 9000.0f);
    EXPECT_EQ(camera.mIsMSAA, 1u);
}

// Qualified calls bypass the wiring plug-in's overrides and reach the base versions directly.
// GetClipPlanes throws, while IsAntiAliasingEnabled returns false.
TEST_F(CameraTest, TheBaseHasNoClipPlanesToGive) {
    std::string text;
    mOnChange = [&](nq::ParameterCurrentValueGetter& getter, nq::ParameterValueSetter&) {
        const auto temporal = Plugin().CreateTemporalValueGetter();
        // The exception is caught inside the handler, so the change itself still returns
        // PF_Err_NONE.
        try {
            Plugin().nq::PluginBaseAE::GetClipPlanes(getter, *temporal);
        } catch (const nq::Exception& e) {
            text = e.what();
        }
        EXPECT_FALSE(Plugin().nq::PluginBaseAE::IsAntiAliasingEnabled(getter, *temporal));
    };
    const auto result = Change(kFit);
    ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
    EXPECT_THAT(text, HasSubstr("nq::PluginBaseAE::GetClipPlanes() with message \"The plug-in gives no clip planes "
                                "for the camera\""));
}

}  // namespace

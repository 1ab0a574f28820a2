#pragma once

// An effect with layer and custom-value parameters, driven through
// EffectMain in the in-process host: the host's parameter store holds the
// values (arbitrary data through the plug-in's callbacks) and its project
// model the composition, the effect's layer and streams, footage and masks.
// Each test body runs inside one host command; after every test nothing the
// plug-in borrowed may be left (handles, streams, footage, mask paths).

#include "TestPlugin.h"
#include "ParamsTestUtil.h"
#include "EffectHostFixture.h"

#include <PluginBase/AE/EffectMainAE.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Parameters/AE/ArbHandlerAE.h>
#include <PluginBase/Parameters/AE/ParameterDefinerAE.h>
#include <PluginBase/Parameters/ParameterCustomSettings.h>
#include <PluginBase/Parameters/ParameterInitialProperties.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>
#include <PluginBase/Parameters/SpatialValues.h>
#include <PluginBase/Parameters/Gradient.h>
#include <PluginBase/Parameters/GradientColorSpace.h>
#include <PluginBase/Parameters/VectorPath2DData.h>
#include <PluginBase/Ramp.h>

#include <NqHost/HostTesting.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace params4 {

using nlohmann::json;

// Description positions and the host parameters they become.
enum Position : int32_t {
    kSource = 0,     // host 0, the effect's own layer
    kModel = 1,      // FilePath, host 1
    kOpen = 2,       // its buttons, skipped on this host
    kReset = 3,
    kTexture = 4,    // Clip, host 2
    kWidth = 5,      // Ramp, host 3
    kColors = 6,     // Gradient, host 4
    kFog = 7,        // GradientColorSpace, host 5
    kOutline = 8,    // VectorPath2D, host 6
    kSkippedRamp = 9,  // a Ramp of another host
};

inline constexpr PF_ParamIndex kModelHost = 1;
inline constexpr PF_ParamIndex kTextureHost = 2;
inline constexpr PF_ParamIndex kWidthHost = 3;
inline constexpr PF_ParamIndex kColorsHost = 4;
inline constexpr PF_ParamIndex kFogHost = 5;
inline constexpr PF_ParamIndex kOutlineHost = 6;

inline const char* const kRampDefault = R"({"interpolation":1,"keys":[[0.0,0.0],[1.0,1.0]],"type":1})";
inline const char* const kGradientDefault =
    R"({"keys":[[0.0,{"color":[1.0,0.0,0.0],"type":0}],[1.0,{"color":[0.0,0.0,1.0],"type":0}]]})";

inline json Descriptions() {
    using nqtest::Entry;
    auto custom = [](const std::string& type, int id, const std::string& name, const json& value) {
        return Entry("Custom", id, name, {{"valueType", type}, {"default", value}});
    };
    return json::array({
        Entry("SourceClip", 1, "Source"),
        nqtest::FilePath(2, "Model", kOpen, kReset),
        Entry("Button", 3, "Open Model", {{"label", {{"value", "Open"}}}}),
        Entry("Button", 4, "Reset Model", {{"label", {{"value", "Reset"}}}}),
        Entry("Clip", 5, "Texture"),
        custom("Ramp", 6, "Width", json::parse(kRampDefault)),
        custom("Gradient", 7, "Colors", json::parse(kGradientDefault)),
        custom("GradientColorSpace", 8, "Fog", json::parse(kGradientDefault)),
        custom("VectorPath2D", 9, "Outline", json::parse(R"({"paths":[]})")),
        Entry("Custom", 10, "Other Ramp",
              {{"valueType", "Ramp"}, {"default", json::parse(kRampDefault)}, {"skipAPI", {"AE"}}}),
    });
}

template <typename T>
void RegisterCustomType(nq::ParametersManagerBase& manager, const std::string& name) {
    manager.RegisterCustomParameterType(
        name, [](nq::ParameterDescription&, const json&) { return nq::ParameterInteractInfo{{}, 150, 50, false}; },
        [name](nq::ParameterDescription&, const json&) {
            auto* settings = new nq::ParameterCustomSettings;
            settings->mTypeName = name;
            settings->mMakeDefaultValue = [] { return nq::ArbHandlerAE<T>::Get().New(); };
            settings->mArbHandler = &nq::ArbHandlerAE<T>::Get();
            return nq::ParameterCustomSettingsPtr(settings, [](nq::ParameterCustomSettings* s) { delete s; });
        },
        {});
}

class ParamsHostTest : public nq::test::EffectHostTest {
protected:
    using Body = std::function<void(PF_ParamDef** params)>;

    ParamsHostTest() : EffectHostTest(&EffectMain, {}) {}

    void SetUp() override {
        testplugin::Reset();
        mManager = std::make_unique<nq::ParametersManagerBase>();
        RegisterCustomType<nq::Ramp>(*mManager, "Ramp");
        RegisterCustomType<nq::Gradient>(*mManager, "Gradient");
        RegisterCustomType<nq::GradientColorSpace>(*mManager, "GradientColorSpace");
        RegisterCustomType<nq::VectorPath2DData>(*mManager, "VectorPath2D");
        mManager->LoadDescriptions(nq::HostEditor::AE, Descriptions());
        testplugin::Get().behaviour = [this](const testplugin::CallInfo& call) { Dispatch(call); };
        EffectHostTest::SetUp();
    }

    void TearDown() override {
        mBody = nullptr;
        EffectHostTest::TearDown();
        testplugin::Reset();
    }

    // Runs body inside command cmd of the effect at frame (time scale 25);
    // the command's parameter array comes from the store.
    nq::host::CallResult Run(PF_Cmd cmd, A_long frame, Body body) {
        mEffect.InDataSettings().current_time = frame;
        mBody = std::move(body);
        nq::host::CallResult result;
        if (cmd == PF_Cmd_USER_CHANGED_PARAM) {
            PF_UserChangedParamExtra extra{};
            result = mStore.Call(cmd, nullptr, &extra);
        } else {
            result = mStore.Call(cmd);
        }
        mBody = nullptr;
        return result;
    }

    // The layer id the effect's stream of a layer parameter holds.
    AEGP_LayerIDVal StreamLayer(PF_ParamIndex index) const {
        return mStreams->params.at(static_cast<size_t>(index)).value.layer_id;
    }
    void SetStreamLayer(PF_ParamIndex index, AEGP_LayerIDVal id) {
        mStreams->params.at(static_cast<size_t>(index)).value.layer_id = id;
    }

    nq::SpatialValues mComposition = nq::SpatialValues::ForComposition(1920, 1080);
    std::unique_ptr<nq::ParametersManagerBase> mManager;

private:
    void Dispatch(const testplugin::CallInfo& call) {
        if (call.op == "ParamsSetup") {
            auto properties = mManager->MakeInitialProperties();
            nq::ParameterDefinerAE definer(*mManager, *properties);
            mManager->DefineParameters(definer);
        } else if (call.op == "ArbitraryCallback") {
            nq::ArbHandlerBaseAE::HandleArbitraryCallback(*static_cast<PF_ArbParamsExtra*>(call.extra));
        } else if (mBody) {
            mBody(call.params);
        }
    }

    Body mBody;
};

}  // namespace params4

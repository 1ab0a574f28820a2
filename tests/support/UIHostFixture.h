#pragma once

// An effect with custom-UI parameters in the in-process host, driven through
// EffectMain with the host-bridge test plug-in: the plug-in's parameter
// manager is the fixture's (descriptions from Descriptions(), custom types
// from RegisterTypes()), parameter setup and custom-UI events run through the
// plug-in base's own operations (nq::PluginBaseAE::ParamsSetup and Event),
// and the host's CustomUI draws into window pixels.
//
// Derive, give the descriptions (and the custom types when not the
// framework's), and open windows with OpenEffectPanel / OpenWindow. After
// every test the windows are closed and nothing may be left: DrawBot
// objects, drawings, host handles (the interacts' context records).

#include "EffectHostFixture.h"
#include "ImageCompare.h"
#include "RecordingInteract.h"
#include "TestPlugin.h"

#include <PluginBase/AE/EffectMainAE.h>
#include <PluginBase/Parameters/AE/ArbHandlerAE.h>
#include <PluginBase/Parameters/FrameworkCustomTypes.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>
#include <PluginBase/PluginBase.h>

#include <NqHost/CustomUI.h>
#include <NqHost/HostTesting.h>
#include <NqHost/UIWindow.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace nq::test {

class UIHostTest : public EffectHostTest {
protected:
    UIHostTest() : EffectHostTest(&EffectMain, {}) {}

    // The parameter description entries of the effect.
    virtual nlohmann::json Descriptions() = 0;
    // The custom parameter types the descriptions use; the framework's four
    // by default.
    virtual void RegisterTypes(ParametersManagerBase& manager) {
        RegisterFrameworkCustomParameterTypes(manager, HostEditor::AE);
    }
    // Extra set-up of the manager after its descriptions are loaded
    // (overlay factories, change handlers).
    virtual void PrepareManager(ParametersManagerBase& manager) {}

    void SetUp() override {
        testplugin::Reset();
        mManager = std::make_unique<ParametersManagerBase>();
        RegisterTypes(*mManager);
        mManager->LoadDescriptions(HostEditor::AE, Descriptions());
        PrepareManager(*mManager);
        testplugin::Get().behaviour = [this](const testplugin::CallInfo& call) { Dispatch(call); };
        EffectHostTest::SetUp();
    }

    void TearDown() override {
        for (auto& window : mWindows) {
            if (window->IsOpen()) {
                const auto& closed = window->Close();
                EXPECT_FALSE(closed.Failed()) << closed.call.message;
            }
        }
        mWindows.clear();
        const auto problems = mUI.Problems();
        EXPECT_TRUE(problems.empty()) << "custom UI:" << nq::host::testing::JoinProblems(problems);
        EffectHostTest::TearDown();
        testplugin::Reset();
    }

    PF_ParamIndex HostIndex(int32_t position) override { return mManager->GetDescription(position).mHostIndex; }

    // An effect panel of the effect; closed after the test.
    nq::host::UIWindow& OpenEffectPanel() {
        mWindows.push_back(std::make_unique<nq::host::UIWindow>(mStore, mUI));
        return *mWindows.back();
    }
    // A composition or layer window showing a width x height frame at zoom.
    nq::host::UIWindow& OpenWindow(PF_WindowType type, int width, int height, double zoom) {
        mWindows.push_back(std::make_unique<nq::host::UIWindow>(mStore, mUI, type, width, height, zoom));
        return *mWindows.back();
    }

    // Writes the window's pixels into the test's output folder as name.png.
    std::filesystem::path SaveWindow(nq::host::UIWindow& window, const std::string& name) {
        const auto path = TestOutputFolder() / (name + ".png");
        window.Surface().SavePng(path);
        return path;
    }

    // The stored custom value of description position `position` at frame 0,
    // as the host prints it (the value's JSON).
    std::string StoredCustom(int32_t position) {
        return mStore.Arbitrary(HostIndex(position)).CopyText(0);
    }

    nq::host::CustomUI mUI{mHost};
    std::unique_ptr<ParametersManagerBase> mManager;

private:
    // The plug-in runs the base's own parameter setup, arbitrary-data
    // callback and event handling over the fixture's manager.
    void Dispatch(const testplugin::CallInfo& call) {
        if (call.op == "GlobalSetup" || call.op == "GlobalSetdown") {
            return;
        }
        auto* plugin = static_cast<testplugin::TestPlugin*>(nq::GetPlugin());
        if (plugin->GetParametersManager() != mManager.get()) {
            plugin->LendParametersManager(mManager.get());
        }
        if (call.op == "ParamsSetup") {
            plugin->nq::PluginBaseAE::ParamsSetup();
        } else if (call.op == "ArbitraryCallback") {
            plugin->nq::PluginBaseAE::ArbitraryCallback(static_cast<PF_ArbParamsExtra*>(call.extra));
        } else if (call.op == "Event") {
            plugin->nq::PluginBaseAE::Event(call.params, static_cast<PF_EventExtra*>(call.extra));
        }
    }

    std::vector<std::unique_ptr<nq::host::UIWindow>> mWindows;
};

}  // namespace nq::test

#pragma once

// The in-process host with a project (a composition holding the effect's
// layer), the smart-render test effect behind EffectMain with its
// parameters set up, and the host's smart-render driver. After every test
// nothing may be left: checkouts, worlds, handles, suites.

#include "SmartRenderPlugin.h"

#include <PluginBase/AE/EffectMainAE.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Render/Render.h>

#include <NqHost/EffectInstance.h>
#include <NqHost/Host.h>
#include <NqHost/HostTesting.h>
#include <NqHost/ParamStore.h>
#include <NqHost/ProjectModel.h>
#include <NqHost/SmartRender.h>

#include <gtest/gtest.h>

#include <optional>

// A render without devices, for the tests that draw nothing.
class NoDeviceRender final : public nq::render::Render {
public:
    explicit NoDeviceRender(int32_t mode) : Render(mode) {}
};

class SmartRenderTest : public ::testing::Test {
public:
    // Tests that draw on the GPU make the plug-in's real render.
    virtual bool UsesDevice() const { return false; }

    void SetUp() override {
        smartrender::Reset();
        if (!UsesDevice()) {
            nq::PluginBaseCommon::SetRenderFactory([](int32_t, int32_t, int32_t mode) {
                return nq::render::MakeUnique<nq::render::Render, NoDeviceRender>(mode);
            });
        }
        mEffect.InDataSettings().width = 64;
        mEffect.InDataSettings().height = 48;
        const auto global = mEffect.Call(PF_Cmd_GLOBAL_SETUP);
        ASSERT_EQ(global.err, PF_Err_NONE) << global.message;
        const auto params = mStore.Setup();
        ASSERT_EQ(params.err, PF_Err_NONE) << params.message;
        mComp = &mModel.AddComp("Comp 1", 64, 48);
        mLayer = &mModel.AddLayer(*mComp, nullptr, "Effect layer");
        mModel.AttachEffect(mEffect.GetEffectRef(), *mLayer, mStore.Count());
    }

    void TearDown() override {
        smartrender::Get().smartRender = nullptr;
        const auto result = mEffect.Call(PF_Cmd_GLOBAL_SETDOWN);
        EXPECT_EQ(result.err, PF_Err_NONE) << result.message;
        EXPECT_TRUE(mRender.Problems().empty()) << nq::host::testing::JoinProblems(mRender.Problems());
        EXPECT_TRUE(mStore.Problems().empty()) << nq::host::testing::JoinProblems(mStore.Problems());
        const auto problems = mModel.Problems();
        EXPECT_TRUE(problems.empty()) << "project:" << nq::host::testing::JoinProblems(problems);
        NQ_EXPECT_HOST_CLEAN(mHost);
        nq::PluginBaseCommon::SetRenderFactory({});
        smartrender::Reset();
    }

    // A layer whose pixel (x, y) is (alpha 1, x / width, y / height, 0.5).
    static nq::host::LayerPixels Gradient(A_long width, A_long height) {
        nq::host::LayerPixels layer{width, height, {}};
        for (A_long y = 0; y < height; ++y) {
            for (A_long x = 0; x < width; ++x) {
                layer.pixels.push_back({1.0f, float(x) / float(width), float(y) / float(height), 0.5f});
            }
        }
        return layer;
    }

    // One running host call of the effect with the instance's settings.
    class Call {
    public:
        explicit Call(SmartRenderTest& test, PF_Cmd cmd = PF_Cmd_SMART_RENDER) {
            mIn = test.mEffect.InDataSettings();
            mIn.pica_basicP = test.mHost.GetBasicSuite();
            mIn.utils = test.mHost.GetUtilCallbacks();
            mIn.effect_ref = test.mEffect.GetEffectRef();
            mIn.global_data = test.mEffect.GetGlobalData();
            mContext.emplace(cmd, &mIn, &mOut, nullptr, nullptr);
        }
        PF_InData& In() { return mIn; }

    private:
        PF_InData mIn{};
        PF_OutData mOut{};
        std::optional<nq::ThreadContextAE> mContext;
    };

    nq::host::Host mHost;
    nq::host::ProjectModel mModel{mHost};
    nq::host::EffectInstance mEffect{mHost, &EffectMain};
    nq::host::ParamStore mStore{mEffect};
    nq::host::SmartRenderHost mRender{mEffect, &mStore};
    nq::host::ProjectItem* mComp = nullptr;
    nq::host::ProjectLayer* mLayer = nullptr;
};

// Builds a request record in one expression.
inline nq::ClipRequest Request(int32_t index, int32_t resultClipType, int32_t type = 0, nq::ClipRect rect = {},
                               std::vector<nq::Time> frames = {}, bool empty = false) {
    nq::ClipRequest request;
    request.Index = index;
    request.ResultClipType = resultClipType;
    request.Type = type;
    request.Rect = rect;
    request.Frames = std::move(frames);
    request.Empty = empty;
    return request;
}

#pragma once

// The in-process host with a project (a composition holding the effect's
// layer), the smart-render test effect behind EffectMain with its
// parameters set up, and the host's smart-render driver. After every test
// nothing may be left: checkouts, worlds, handles, suites.

#include "SmartRenderPlugin.h"

#include <PluginBase/AE/EffectMainAE.h>
#include <PluginBase/Render/Render.h>

#include <NqHost/HostTesting.h>
#include <NqHost/SmartRender.h>

#include <gtest/gtest.h>

#include "EffectHostFixture.h"

// A render without devices, for the tests that draw nothing.
class NoDeviceRender final : public nq::render::Render {
public:
    explicit NoDeviceRender(int32_t mode) : Render(mode) {}
};

class SmartRenderTest : public nq::test::EffectHostTest {
public:
    // Tests that draw on the GPU make the plug-in's real render (and skip
    // without a Vulkan device); the others a render without devices.
    explicit SmartRenderTest(bool usesDevice = false)
        : EffectHostTest(&EffectMain, {.needsVulkan = usesDevice,
                                       .width = 64,
                                       .height = 48,
                                       .footageSource = false,
                                       .layerName = "Effect layer"}) {}

    void SetUp() override {
        smartrender::Reset();
        if (!mSetup.needsVulkan) {
            nq::PluginBaseCommon::SetRenderFactory([](int32_t, int32_t, int32_t mode) {
                return nq::render::MakeUnique<nq::render::Render, NoDeviceRender>(mode);
            });
        }
        EffectHostTest::SetUp();
    }

    void TearDown() override {
        smartrender::Get().smartRender = nullptr;
        if (mSetUp) {
            EXPECT_TRUE(mRender.Problems().empty()) << nq::host::testing::JoinProblems(mRender.Problems());
        }
        EffectHostTest::TearDown();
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

    nq::host::SmartRenderHost mRender{mEffect, &mStore};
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

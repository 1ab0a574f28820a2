// The effect's own gradient parameters in the effect panel of the in-process
// host: the wire gradient, the randomize gradient and the fog colour
// gradient each get the gradient editor (their show-control and colour
// entries are not defined in this host), which draws the stored value and
// edits it through the host's events and colour picker.

#include "EffectEventsFixture.h"

#include <PackedParameters.h>

#include <PluginBase/Parameters/Gradient.h>

#include <NqHost/CustomUI.h>
#include <NqHost/HostTesting.h>
#include <NqHost/UIWindow.h>

#include "ImageCompare.h"

#include <cmath>
#include <memory>
#include <string>

namespace {

using nq::host::Rgba8;

class EffectGradientsTest : public events_test::EffectEvents {
protected:
    void TearDown() override {
        if (mPanel && mPanel->IsOpen()) {
            const auto& closed = mPanel->Close();
            EXPECT_FALSE(closed.Failed()) << closed.call.message;
        }
        mPanel.reset();
        const auto problems = mUI.Problems();
        EXPECT_TRUE(problems.empty()) << "custom UI:" << nq::host::testing::JoinProblems(problems);
        EffectEvents::TearDown();
    }

    nq::host::UIWindow& Panel() {
        if (!mPanel) {
            mPanel = std::make_unique<nq::host::UIWindow>(mStore, mUI);
        }
        return *mPanel;
    }

    nq::Gradient Stored(int32_t position) {
        nq::Gradient value(1, glm::vec3(0.0f), glm::vec3(0.0f));
        value.FromJSON(mStore.Arbitrary(HostIndex(position)).CopyText(0));
        return value;
    }

    nq::host::CustomUI mUI{mHost};
    std::unique_ptr<nq::host::UIWindow> mPanel;
};

Rgba8 Bytes(const glm::vec3& color) {
    auto byte = [](float c) { return static_cast<uint8_t>(static_cast<int>(c * 255.0f)); };
    return {byte(color.r), byte(color.g), byte(color.b), 255};
}

TEST_F(EffectGradientsTest, EachGradientParameterDrawsAndEditsItsValue) {
    const int32_t gradients[] = {ParamInd::Gradient, ParamInd::RandomizeGradient_randomizeGradient,
                                 ParamInd::RenderSettings_fog_colorGradient};
    for (const int32_t position : gradients) {
        SCOPED_TRACE(position);
        const PF_Rect control = Panel().ControlFrame(HostIndex(position));
        ASSERT_EQ(control.right - control.left, 150);
        ASSERT_EQ(control.bottom - control.top, 50);

        // The stored default, drawn column by column (138 columns from 6
        // pixels in), as the value itself gives its colours.
        const auto drawn = Panel().Draw(HostIndex(position));
        ASSERT_FALSE(drawn.Failed()) << drawn.call.message;
        EXPECT_TRUE(drawn.Handled());
        const nq::Gradient value = Stored(position);
        int mismatches = 0;
        for (int i = 0; i < 138; ++i) {
            const Rgba8 expected = Bytes(value.GetColor(static_cast<float>(i) / 137.0f, nullptr));
            const Rgba8 actual = Panel().Surface().Pixel(control.left + 6 + i, control.top + 16);
            mismatches += actual == expected ? 0 : 1;
        }
        EXPECT_EQ(mismatches, 0);

        // A double click away from the keys adds the bar's colour there.
        const size_t before = value.GetKeys().size();
        const auto added = Panel().Click({static_cast<A_short>(control.left + 6 + 35), static_cast<A_short>(control.top + 16)},
                                         HostIndex(position), PF_Mod_NONE, 2);
        ASSERT_FALSE(added.Failed()) << added.call.message;
        const nq::Gradient edited = Stored(position);
        ASSERT_EQ(edited.GetKeys().size(), before + 1);
        const float m = 35.0f / 138.0f;
        const auto key = edited.GetKeys().find(m);
        ASSERT_NE(key, edited.GetKeys().end());
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(key->second.mColor[c], value.GetColor(m, nullptr)[c], 1e-6);
        }
        EXPECT_EQ(edited.GetUseOklabInsteadOfLinear(), value.GetUseOklabInsteadOfLinear());
    }
    const auto redrawn = Panel().Draw(HostIndex(ParamInd::Gradient));
    ASSERT_FALSE(redrawn.Failed()) << redrawn.call.message;
    Panel().Surface().SavePng(nq::test::TestOutputFolder() / "effect-panel.png");

    // The wire gradient's first key through the host's colour picker.
    PF_PixelFloat picked{};
    picked.alpha = 1.0f;
    picked.green = 0.5f;
    mModel.QueueColorPick(picked);
    const PF_Rect control = Panel().ControlFrame(HostIndex(ParamInd::Gradient));
    const auto recoloured = Panel().Click({static_cast<A_short>(control.left + 7), static_cast<A_short>(control.top + 16)},
                                          HostIndex(ParamInd::Gradient), PF_Mod_NONE, 2);
    ASSERT_FALSE(recoloured.Failed()) << recoloured.call.message;
    const nq::Gradient picked0 = Stored(ParamInd::Gradient);
    ASSERT_FALSE(picked0.GetKeys().empty());
    EXPECT_EQ(picked0.GetKeys().begin()->second.mColor, glm::vec3(0.0f, 0.5f, 0.0f));
    EXPECT_EQ(mModel.ColorPickerTitles(), std::vector<std::string>{"Gradient Color"});
}

}  // namespace

// The effect's own custom controls in the host's effect panel: the version
// logo drawn into its VersionInfo control and a ramp edited by a Control
// click, through the plug-in's global setup, which hands the parameter
// manager the library's stored pictures.

#include "EffectEventsFixture.h"
#include "ImageCompare.h"

#include <PluginBase/Parameters/Custom/RampInteract.h>
#include <PluginBase/Ramp.h>

#include <NqHost/CustomUI.h>
#include <NqHost/UIWindow.h>

#include <memory>

namespace {

constexpr int kVersionInfo = 1;
constexpr int kFirstRamp = 70;

class EffectPanel : public events_test::EffectEvents {
protected:
    void TearDown() override {
        if (mPanel) {
            EXPECT_FALSE(mPanel->Close().Failed());
            mPanel.reset();
        }
        EXPECT_TRUE(mUI.Problems().empty()) << nq::host::testing::JoinProblems(mUI.Problems());
        EffectEvents::TearDown();
    }

    nq::host::CustomUI mUI{mHost};
    std::unique_ptr<nq::host::UIWindow> mPanel;
};

TEST_F(EffectPanel, TheLogoAndARampEditorWork) {
    ASSERT_EQ(Manager().GetDescription(kVersionInfo).mControl, nq::ParameterControlType::VersionInfo);
    ASSERT_EQ(Manager().GetDescription(kFirstRamp).mValueType, nq::ParameterValueType::Custom);
    mPanel = std::make_unique<nq::host::UIWindow>(mStore, mUI);

    // The logo: the control is as high as the stored picture and shows its
    // ink over the panel's grey.
    const PF_Rect logo = mPanel->ControlFrame(HostIndex(kVersionInfo));
    EXPECT_EQ(logo.bottom - logo.top, 42);
    const auto drawn = mPanel->Draw(HostIndex(kVersionInfo));
    ASSERT_FALSE(drawn.Failed()) << drawn.call.message;
    EXPECT_TRUE(drawn.Handled());
    int inked = 0;
    for (A_long y = logo.top; y < logo.bottom; ++y) {
        for (A_long x = logo.left; x < logo.right; ++x) {
            inked += !(mPanel->Surface().Pixel(x, y) == nq::host::Rgba8{0x33, 0x33, 0x33, 255});
        }
    }
    EXPECT_GT(inked, 300);
    const auto clicked = mPanel->Click({logo.left + 10, logo.top + 10}, HostIndex(kVersionInfo));
    ASSERT_FALSE(clicked.Failed()) << clicked.call.message;
    EXPECT_TRUE(clicked.Handled());

    // A ramp: a Control click moves its interpolation one step on.
    auto stored = [&] {
        nq::Ramp ramp(0, 1, 1);
        ramp.FromJSON(mStore.Arbitrary(HostIndex(kFirstRamp)).CopyText(0));
        return ramp;
    };
    const nq::Ramp before = stored();
    const PF_Rect control = mPanel->ControlFrame(HostIndex(kFirstRamp));
    EXPECT_EQ(control.bottom - control.top, 140);
    const auto switched =
        mPanel->Click({control.left + 75, control.top + 70}, HostIndex(kFirstRamp), PF_Mod_CMD_CTRL_KEY);
    ASSERT_FALSE(switched.Failed()) << switched.call.message;
    EXPECT_TRUE(switched.Handled());
    const nq::Ramp after = stored();
    EXPECT_EQ(after.GetInterpolation(),
              nq::RampInteract::NextInterpolation(before.GetType(), before.GetInterpolation()));
    EXPECT_NE(after.GetInterpolation(), before.GetInterpolation());
    EXPECT_EQ(after.GetKeys(), before.GetKeys());
    ASSERT_FALSE(mPanel->Draw(HostIndex(kFirstRamp)).Failed());
    mPanel->Surface().SavePng(nq::test::TestOutputFolder() / "effect-panel.png");
}

}  // namespace

// Visibility and labels of parameters through the effect's streams in the
// host's project model.

#include "ParamsTestUtil.h"

#include <NqHost/EffectInstance.h>
#include <NqHost/Host.h>
#include <NqHost/HostTesting.h>
#include <NqHost/ProjectModel.h>

#include <PluginBase/AE/EffectMainAE.h>
#include <PluginBase/AE/ThreadContextAE.h>

#include "EffectHostFixture.h"
#include "HostCall.h"
#include <PluginBase/Parameters/AE/ParameterPropertiesAE.h>

#include <optional>

namespace {

using namespace nqtest;

// Six streams stand in for the effect's host parameters, named in SetUp, and the fixture defines
// no parameters itself, so the manager loaded in SetUp maps its descriptions onto these streams.
class StreamProperties : public nq::test::EffectHostTest {
protected:
    StreamProperties()
        : EffectHostTest(&EffectMain,
                         {.defineParameters = false,
                          .attachedStreams = 6,
                          .footageSource = false,
                          .layerName = "Solid"}) {}

    void SetUp() override {
        EffectHostTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // Stream 5 is hidden while the others stay shown. The angle description spans streams 2 to
        // 4, so "On" (description 3) lands on stream 5 and starts hidden. The "Skipped" slider has
        // no stream on this host.
        const char* names[] = {"Source", "Depth", "Rot X", "Rot Y", "Rot Z", "On"};
        for (int i = 0; i < 6; ++i) {
            mStreams->params[static_cast<size_t>(i)].name = names[i];
        }
        mStreams->params[5].flags = AEGP_DynStreamFlag_HIDDEN;
        mManager = Load(json::array({Entry("SourceClip", 1, "Source"), Slider(2, "Depth"), Angle3D(3, "Rot", 30),
                                     Entry("Checkbox", 4, "On"), Slider(5, "Skipped", {{"skipAPI", {"AE"}}})}));
    }

    // One running parameter-UI update.
    class Call : public nq::test::HostCall {
    public:
        // Built first in each test so that the properties below work inside a running parameter-UI
        // update.
        explicit Call(StreamProperties& test) : HostCall(test.mHost, PF_Cmd_UPDATE_PARAMS_UI, In(test)) {}

    private:
        static PF_InData In(StreamProperties& test) {
            PF_InData in = EffectIn(test.mEffect);
            // One host parameter for each of the six streams.
            in.num_params = 6;
            return in;
        }
    };

    std::unique_ptr<nq::ParametersManagerBase> mManager;
};

TEST_F(StreamProperties, VisibilityAndLabelsThroughTheEffectStreams) {
    Call call(*this);
    nq::ParameterPropertiesAE properties(*mManager, nullptr);
    EXPECT_TRUE(properties.IsVisible(1));
    EXPECT_FALSE(properties.IsVisible(3));
    EXPECT_EQ(properties.GetLabel(1), "Depth");
    EXPECT_EQ(properties.GetLabel(2), "Rot X");  // split angles answer through x

    // Both requests repeat the current state, so neither counts as a change.
    properties.Show(3, false);  // already hidden
    properties.SetLabel(1, "Depth");  // same name
    EXPECT_FALSE(properties.IsChanged());

    // Hiding the split angle (description 2) must hide all three of its streams, 2, 3 and 4.
    properties.Show(2, false);
    for (const size_t stream : {2u, 3u, 4u}) {
        EXPECT_EQ(mStreams->params[stream].flags & AEGP_DynStreamFlag_HIDDEN, AEGP_DynStreamFlag_HIDDEN) << stream;
    }
    EXPECT_TRUE(properties.IsChanged());
    // Description 3 maps to stream 5, which SetUp hid.
    properties.Show(3, true);
    EXPECT_EQ(mStreams->params[5].flags & AEGP_DynStreamFlag_HIDDEN, 0);
    properties.SetLabel(1, "Contour Depth");
    EXPECT_EQ(mStreams->params[1].name, "Contour Depth");
    // The "Skipped" description is skipped for this host, so any access to it throws.
    EXPECT_TRUE(Throws([&] { properties.IsVisible(4); }, TextPart("Parameter \"Skipped\" has no host parameter on this host")));
}

}  // namespace

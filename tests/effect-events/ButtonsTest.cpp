// The effect's buttons through the host's user-changed-parameter command:
// the documentation page goes to the system's opener, render information to
// the host's text dialog, and a change of any other parameter does neither.

#include "EffectEventsFixture.h"

#include "ParametersManager.h"

#include <PackedParameters.h>

#include <PluginBase/Misc/ShellOpen.h>
#include <PluginBase/Render/Render.h>

#include <string>
#include <vector>

namespace events_test {
namespace {

// Records what the opener was asked to open, and restores the system's
// opener afterwards.
class OpenerRecorder {
public:
    OpenerRecorder() {
        mPrevious = nq::SetShellOpenHandler([this](const std::string& target) { mTargets.push_back(target); });
    }
    ~OpenerRecorder() { nq::SetShellOpenHandler(mPrevious); }
    OpenerRecorder(const OpenerRecorder&) = delete;
    OpenerRecorder& operator=(const OpenerRecorder&) = delete;

    std::vector<std::string> mTargets;

private:
    nq::ShellOpenHandler mPrevious;
};

TEST_F(EffectEvents, DocumentationOpensTheFixedPageWithoutAShell) {
    OpenerRecorder opener;
    const auto result = Press(ParamInd::Documentation);
    ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
    ASSERT_EQ(opener.mTargets.size(), 1u);
    EXPECT_EQ(opener.mTargets[0], "https://quorvane.com/mirvo/documentation");
    // The opener is started with the address as its one argument.
    const auto command = nq::ShellOpenCommand(opener.mTargets[0]);
    ASSERT_EQ(command.size(), 2u);
    EXPECT_EQ(command[1], opener.mTargets[0]);
    EXPECT_TRUE(Dialogs().empty());
}

TEST_F(EffectEvents, RenderInfoShowsTheDevicesInTheTextDialog) {
    const std::string devices = CurrentPlugin()->GetRender().GetDevicesDescription();
    ASSERT_FALSE(devices.empty());
    ASSERT_NE(devices, "No suitable render device was found.");

    const auto result = Press(ParamInd::RenderSettings_renderInfo);
    ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
    ASSERT_EQ(Dialogs().size(), 1u);
    EXPECT_EQ(Dialogs()[0].kind, "window");
    EXPECT_EQ(Dialogs()[0].title, "Render Info");
    EXPECT_EQ(Dialogs()[0].texts, (std::vector<std::string>{devices, "OK"}));
}

TEST_F(EffectEvents, RenderInfoWithoutScriptingShowsNothingAndSucceeds) {
    mModel.Scripts().SetAvailable(false);
    const auto result = Press(ParamInd::RenderSettings_renderInfo);
    EXPECT_EQ(result.err, PF_Err_NONE) << result.message;
    EXPECT_TRUE(Dialogs().empty());
}

TEST_F(EffectEvents, OtherParametersRunNoAction) {
    OpenerRecorder opener;
    for (const int position : {ParamInd::WiresSource_sourceType, ParamInd::Transform_uniformScale,
                               ParamInd::EnvironmentMap_enabled, ParamInd::RenderSettings_dOFEnabled}) {
        SCOPED_TRACE(position);
        const PF_ParamDef before = Value(ParamInd::ModelAlign_alignScale);
        const auto result = Press(position);
        ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
        EXPECT_EQ(Value(ParamInd::ModelAlign_alignScale).u.fs_d.value, before.u.fs_d.value);
    }
    EXPECT_TRUE(opener.mTargets.empty());
    EXPECT_TRUE(Dialogs().empty());
    EXPECT_TRUE(mModel.UndoGroups().empty());
    EXPECT_EQ(mComp->comp->layers.size(), 1u);
}

}  // namespace
}  // namespace events_test

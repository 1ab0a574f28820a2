#pragma once

// The effect's own plug-in object in the in-process host, in a 1920 x 1080
// composition at frame 50 of 25 per second, with helpers that press buttons
// through the host's user-changed-parameter command and read the effect's
// streams in the project.

#include "Plugin.h"

#include <PluginBase/AE/EffectMainAE.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>

#include <NqHost/ScriptHost.h>

#include "EffectHostFixture.h"

#include <vector>

namespace events_test {

// The plug-in object the host's global setup made; null outside a session.
Plugin* CurrentPlugin();

class EffectEvents : public nq::test::EffectHostTest {
protected:
    EffectEvents();

    // The base's checks, and no undo group left open.
    void TearDown() override;

    const nq::ParametersManagerBase& Manager() const { return *CurrentPlugin()->GetParametersManager(); }
    PF_ParamIndex HostIndex(int32_t position) override { return Manager().GetDescription(position).mHostIndex; }

    PF_ParamDef Value(int position) { return Stored(position); }
    void SetBool(int position, bool value) { SetCheckbox(position, value); }

    // The host's parameter-UI update.
    nq::host::CallResult UpdateUI() { return mStore.Call(PF_Cmd_UPDATE_PARAMS_UI); }
    // The user changing (or pressing) the parameter at a description
    // position.
    nq::host::CallResult Press(int position);

    // The effect instance's streams in the project, by host index.
    nq::host::ProjectStream& Stream(PF_ParamIndex hostIndex) { return mStreams->params.at(hostIndex); }
    const std::vector<nq::host::ShownDialog>& Dialogs() { return mModel.Scripts().Shown(); }
};

}  // namespace events_test

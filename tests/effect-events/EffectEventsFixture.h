#pragma once

// The effect's own plug-in object in the in-process host, in a 1920 x 1080
// composition, with helpers that set values the way the user does and press
// buttons through the host's user-changed-parameter command.

#include "Plugin.h"

#include <PluginBase/AE/EffectMainAE.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>

#include <NqHost/EffectInstance.h>
#include <NqHost/Host.h>
#include <NqHost/ParamStore.h>
#include <NqHost/ProjectModel.h>
#include <NqHost/ScriptHost.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace events_test {

// The plug-in object the host's global setup made; null outside a session.
Plugin* CurrentPlugin();

class EffectEvents : public ::testing::Test {
protected:
    static constexpr A_long kCompWidth = 1920;
    static constexpr A_long kCompHeight = 1080;

    void SetUp() override;
    void TearDown() override;

    const nq::ParametersManagerBase& Manager() const { return *CurrentPlugin()->GetParametersManager(); }
    PF_ParamIndex HostIndex(int position) const { return Manager().GetDescription(position).mHostIndex; }

    void SetValue(int position, const std::function<void(PF_ParamDefUnion&)>& change);
    PF_ParamDef Value(int position) const { return mStore.Definition(HostIndex(position)); }
    // Popups by 0-based item position, as the effect counts them.
    void SetPopup(int position, int item);
    void SetBool(int position, bool value);
    void SetFloat(int position, double value);

    // The host's parameter-UI update.
    nq::host::CallResult UpdateUI();
    // The user changing (or pressing) the parameter at a description
    // position.
    nq::host::CallResult Press(int position);

    // The effect instance's streams in the project.
    nq::host::ProjectEffect& Streams() { return *mModel.FindEffect(mEffect.GetEffectRef()); }
    nq::host::ProjectStream& Stream(PF_ParamIndex hostIndex) { return Streams().params.at(hostIndex); }
    const std::vector<nq::host::ShownDialog>& Dialogs() { return mModel.Scripts().Shown(); }

    nq::host::Host mHost;
    nq::host::ProjectModel mModel{mHost};
    nq::host::EffectInstance mEffect{mHost, &EffectMain};
    nq::host::ParamStore mStore{mEffect};
    nq::host::ProjectItem* mComp = nullptr;
    nq::host::ProjectItem* mSource = nullptr;
    nq::host::ProjectLayer* mLayer = nullptr;
    bool mSetUp = false;
};

}  // namespace events_test

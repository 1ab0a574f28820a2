// The effect's names and factory for the test program, and the fixture that
// runs the effect in the in-process host.

#include "EffectEventsFixture.h"

#include "ParametersManager.h"

#include <PluginBase/Misc/TextFileLoader.h>

namespace {

Plugin* gPlugin = nullptr;

bool MissesAVulkanDevice(const std::string& message) {
    for (const char* text :
         {"volkInitialize()", "No suitable render device was found.", "VK_ERROR_INCOMPATIBLE_DRIVER"}) {
        if (message.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace

nq::PluginOwner CreatePlugin() {
    gPlugin = new Plugin();
    return nq::PluginOwner(gPlugin, [](nq::PluginBase* plugin) {
        delete static_cast<Plugin*>(plugin);
        gPlugin = nullptr;
    });
}
const char* GetPluginName() { return "Mirvo"; }
const char* GetPluginMatchName() { return "quorvane Mirvo"; }
const char* GetPluginCategory() { return "quorvane"; }
void RegisterPluginEmbeddedTextFiles(nq::TextFileLoader& loader) { RegisterEffectTextFiles(loader); }

namespace events_test {

Plugin* CurrentPlugin() { return gPlugin; }

void EffectEvents::SetUp() {
    const auto global = mEffect.Call(PF_Cmd_GLOBAL_SETUP);
    if (global.err != PF_Err_NONE && MissesAVulkanDevice(global.message)) {
        GTEST_SKIP() << "No Vulkan device: " << global.message;
    }
    ASSERT_EQ(global.err, PF_Err_NONE) << global.message;
    mSetUp = true;
    PF_InData& settings = mEffect.InDataSettings();
    settings.time_scale = 25;
    settings.time_step = 1;
    settings.current_time = 50;
    settings.width = kCompWidth;
    settings.height = kCompHeight;
    settings.downsample_x = {1, 1};
    settings.downsample_y = {1, 1};
    const auto setup = mStore.Setup();
    ASSERT_EQ(setup.err, PF_Err_NONE) << setup.message;

    mComp = &mModel.AddComp("Comp 1", kCompWidth, kCompHeight);
    mSource = &mModel.AddFootageItem("Source", u"/footage/source.png", kCompWidth, kCompHeight);
    mLayer = &mModel.AddLayer(*mComp, mSource);
    mModel.AttachEffect(mEffect.GetEffectRef(), *mLayer, mStore.Count());
}

void EffectEvents::TearDown() {
    if (!mSetUp) {
        return;
    }
    EXPECT_EQ(mModel.OpenUndoGroups(), 0);
    EXPECT_TRUE(mModel.Problems().empty()) << mModel.Problems().front();
    mStore.Release();
    EXPECT_EQ(mStore.OutstandingCheckouts(), 0);
    const auto setdown = mEffect.Call(PF_Cmd_GLOBAL_SETDOWN);
    EXPECT_EQ(setdown.err, PF_Err_NONE) << setdown.message;
    EXPECT_EQ(mHost.Handles().LiveCount(), 0u);
}

void EffectEvents::SetValue(int position, const std::function<void(PF_ParamDefUnion&)>& change) {
    PF_ParamDef def = mStore.Definition(HostIndex(position));
    change(def.u);
    mStore.SetValue(HostIndex(position), def.u);
}

void EffectEvents::SetPopup(int position, int item) {
    SetValue(position, [item](PF_ParamDefUnion& u) { u.pd.value = item + 1; });
}

void EffectEvents::SetBool(int position, bool value) {
    SetValue(position, [value](PF_ParamDefUnion& u) { u.bd.value = value ? 1 : 0; });
}

void EffectEvents::SetFloat(int position, double value) {
    SetValue(position, [value](PF_ParamDefUnion& u) { u.fs_d.value = value; });
}

nq::host::CallResult EffectEvents::UpdateUI() { return mStore.Call(PF_Cmd_UPDATE_PARAMS_UI); }

nq::host::CallResult EffectEvents::Press(int position) {
    PF_UserChangedParamExtra extra{};
    extra.param_index = HostIndex(position);
    return mStore.Call(PF_Cmd_USER_CHANGED_PARAM, nullptr, &extra);
}

}  // namespace events_test

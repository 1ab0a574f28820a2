// The effect's plug-in factory for the test program, and the fixture that
// runs the effect in the in-process host.

#include "EffectEventsFixture.h"

#include "ParametersManager.h"


namespace {

Plugin* gPlugin = nullptr;

}  // namespace

nq::PluginOwner CreatePlugin() {
    gPlugin = new Plugin();
    return nq::PluginOwner(gPlugin, [](nq::PluginBase* plugin) {
        delete static_cast<Plugin*>(plugin);
        gPlugin = nullptr;
    });
}

namespace events_test {

Plugin* CurrentPlugin() {
    return gPlugin;
}

namespace {

// The effect's global setup makes its render on a Vulkan device.
nq::test::EffectHostSetup EventsSetup() {
    nq::test::EffectHostSetup setup;
    setup.needsVulkan = true;
    return setup;
}

}  // namespace

EffectEvents::EffectEvents() : EffectHostTest(&EffectMain, EventsSetup()) {
    PF_InData& settings = mEffect.InDataSettings();
    settings.time_scale = 25;
    settings.time_step = 1;
    settings.current_time = 50;
    settings.downsample_x = {1, 1};
    settings.downsample_y = {1, 1};
}

void EffectEvents::TearDown() {
    if (mSetUp) {
        EXPECT_EQ(mModel.OpenUndoGroups(), 0);
    }
    EffectHostTest::TearDown();
}

nq::host::CallResult EffectEvents::Press(int position) {
    PF_UserChangedParamExtra extra{};
    extra.param_index = HostIndex(position);
    return mStore.Call(PF_Cmd_USER_CHANGED_PARAM, nullptr, &extra);
}

}  // namespace events_test

// The plug-in object of the project tests: the base's own host services,
// nothing overridden.

#include <PluginBase/PluginBase.h>

#include "FakeRender.h"

namespace {

// These tests drive the host side only: no render device.
[[maybe_unused]] const bool kFakeRenders = nq::test::UseFakeRenders();
class ProjectTestPlugin : public nq::PluginBase {};
}  // namespace

nq::PluginOwner CreatePlugin() {
    return nq::PluginOwner(new ProjectTestPlugin(),
                           [](nq::PluginBase* plugin) { delete static_cast<ProjectTestPlugin*>(plugin); });
}

const char* GetPluginName() {
    return "ProjectTestPlugin";
}

const char* GetPluginMatchName() {
    return "test ProjectTestPlugin";
}

const char* GetPluginCategory() {
    return "test";
}

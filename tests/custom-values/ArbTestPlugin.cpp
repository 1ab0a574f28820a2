/*
 * Defines a test plug-in whose only override forwards the arbitrary-data callback to the shared
 * handler dispatch. It also provides the free functions that create it and give its names. A
 * namespace-scope initializer switches renders to fakes when the file loads.
 */
#include "ArbTestPlugin.h"

#include <PluginBase/PluginBase.h>

#include "FakeRender.h"

namespace {

// These tests drive the host side only: no render device.
[[maybe_unused]] const bool kFakeRenders = nq::test::UseFakeRenders();

class ArbTestPlugin final : public nq::PluginBase {
public:
    void ArbitraryCallback(PF_ArbParamsExtra* extra) override {
        nq::ArbHandlerBaseAE::HandleArbitraryCallback(*extra);
    }
};

}  // namespace

nq::PluginOwner CreatePlugin() {
    return nq::PluginOwner(new ArbTestPlugin, [](nq::PluginBase* plugin) { delete plugin; });
}

const char* GetPluginName() {
    return "Arbitrary Data Test";
}

const char* GetPluginMatchName() {
    return "NQ Arbitrary Data Test";
}

const char* GetPluginCategory() {
    return "Test";
}

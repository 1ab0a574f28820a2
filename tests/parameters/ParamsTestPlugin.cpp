// The plug-in the parameter tests link against: the framework's entry point
// needs one, and AEGP contexts read the plug-in's host id from it.

#include <PluginBase/PluginBase.h>

#include "FakeRender.h"

namespace {

// These tests drive the host side only: no render device.
[[maybe_unused]] const bool kFakeRenders = nq::test::UseFakeRenders();

class ParamsTestPlugin final : public nq::PluginBase {};

}  // namespace

nq::PluginOwner CreatePlugin() {
    return nq::PluginOwner(new ParamsTestPlugin, [](nq::PluginBase* plugin) { delete plugin; });
}

const char* GetPluginName() { return "Parameters Test"; }

const char* GetPluginMatchName() { return "NQ Parameters Test"; }

const char* GetPluginCategory() { return "Test"; }

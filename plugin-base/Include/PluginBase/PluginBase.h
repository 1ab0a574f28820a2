#pragma once

// The class an effect derives from, and what the effect supplies to the
// framework: the factory of its one plug-in object and its name texts. The
// framework is a static library; these are resolved by whatever links it
// (the effect's library, or a test with a test plug-in).

#include <PluginBase/AE/PluginBaseAE.h>

#include <functional>
#include <memory>

namespace nq {

class PluginBase : public PluginBaseAE {};

// Owner of the plug-in object; the deleter comes from the factory.
using PluginOwner = std::unique_ptr<PluginBase, std::function<void(PluginBase*)>>;

// The plug-in object of the running host call (in_data's global data).
// Fails outside a host call, and when the global data holds no object.
PluginBase* GetPlugin();

}  // namespace nq

// Supplied by the effect.
nq::PluginOwner CreatePlugin();
const char* GetPluginName();
const char* GetPluginMatchName();
const char* GetPluginCategory();

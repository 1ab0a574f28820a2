#pragma once

// Root of the plug-in base chain: PluginBaseCommon <- PluginBaseAE <-
// PluginBase <- the effect's Plugin. It holds what does not depend on the
// host. Only the effect's class is instantiated; its one object is made by
// CreatePlugin and lives in the effect's global data.

namespace nq {

class PluginBaseCommon {
public:
    PluginBaseCommon() = default;
    virtual ~PluginBaseCommon() = default;

    PluginBaseCommon(const PluginBaseCommon&) = delete;
    PluginBaseCommon& operator=(const PluginBaseCommon&) = delete;
};

}  // namespace nq

#pragma once

// Builds the render-state blob from a plug-in's hooks. The plug-in base's
// MakeState adapts the plug-in (its hooks with the call's value getters) and
// the parameter packer to PluginStateSource and calls BuildPluginState.

#include <span>
#include <vector>

#include <glm/mat4x4.hpp>
#include <nlohmann/json.hpp>

#include <PluginBase/PluginState.h>

namespace nq {

class PluginStateSource {
public:
    virtual ~PluginStateSource() = default;

    virtual glm::mat4 GetGlobalTransform() = 0;
    virtual bool IsAntiAliasingEnabled() = 0;
    virtual bool NeedCamera() = 0;
    virtual CameraInfo GetCamera() = 0;
    virtual bool NeedLights() = 0;
    virtual std::vector<LightInfo> GetLights() = 0;
    // Appends the whole PackedParameters part through the writer.
    virtual void PackParameters(PluginState::PartWriter& writer) = 0;
    virtual nlohmann::json GetPreDrawData() = 0;
    virtual nlohmann::json GetDrawData() = 0;
    virtual void WriteDrawBinary(PluginState::PartWriter& writer) = 0;
};

// Builds the parts of the listed types in ascending type order, whatever the
// order of the list. A type outside the table fails with "Unexpected plugin
// state part type {}" once the valid types before it in that order are
// written; any failure discards the partly built blob.
PluginState BuildPluginState(PluginStateSource& source, std::span<const PluginStatePartType> types);

}  // namespace nq

#pragma once

// Reading and writing one description's value in host parameter records,
// shared by the current and temporal getters and the setter. Each returns
// false (or nothing) where the control has no such value; the caller throws
// with its own name.

#include <PluginBase/Parameters/AE/ParameterConversionAE.h>
#include <PluginBase/AE/AEGPObjects.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterDescription.h>
#include <PluginBase/Parameters/ParameterTime.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nq::detail {

// The host record of a description's host parameter plus offset; throws for
// a description without a host parameter or an index past the call's
// parameters.
PF_ParamDef& HostParamAE(PF_ParamDef** params, const ParameterDescription& description, int offset = 0);

// Throws when the description has no host parameter on this host.
void RequireHostIndexAE(const ParameterDescription& description);

using ParamFetchAE = std::function<const PF_ParamDef&(int offset)>;

std::optional<int> IntFromHostAE(const ParameterDescription& description, const PF_ParamDef& def);
std::optional<double> DoubleFromHostAE(const ParameterDescription& description, const PF_ParamDef& def);
std::optional<glm::vec2> Vec2FromHostAE(const ParameterDescription& description, const PF_ParamDef& def);
// Angle3D reads three records through fetch.
std::optional<glm::vec3> Vec3FromHostAE(const ParameterDescription& description, const ParamFetchAE& fetch);
std::optional<bool> BoolFromHostAE(const ParameterDescription& description, const PF_ParamDef& def);
std::optional<int> PopupFromHostAE(const ParameterDescription& description, const PF_ParamDef& def);

// Whether the control is a host layer parameter (FilePath, Clip,
// SourceClip), whose path and clip are read through the layer queries.
bool IsLayerControlAE(const ParameterDescription& description);

// The masks of the effect's layer at `time`, through the getter's suites
// object, made on first use and kept for the getter's life (the query and its
// paths use it).
VectorPath2DQueryPtr MaskPathsAE(std::unique_ptr<AEGP::Suites>& suites, const Time& time);

// The JSON text of the value in a Custom parameter's handle, and replacing
// that value from JSON text; the handle is locked for the access only.
std::string CustomFromHostAE(const ParameterDescription& description, const PF_ParamDef& def);
void CustomToHostAE(const ParameterDescription& description, PF_ParamDef& def, const std::string& json);

}  // namespace nq::detail

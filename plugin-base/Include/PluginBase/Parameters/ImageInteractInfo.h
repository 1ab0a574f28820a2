#pragma once

#include <PluginBase/Parameters/ParameterDescription.h>

#include <cstdint>
#include <vector>

namespace nq {

// The editor of ImagePreview and VersionInfo parameters: not an overlay,
// the given size, and a factory that makes the image editor for a
// description index with the show-control index and watched parameters.
ParameterInteractInfo MakeImageInteractInfo(int32_t showControlIndex, int32_t width, int32_t height,
                                            const std::vector<int32_t>& watchedParameters);

}  // namespace nq

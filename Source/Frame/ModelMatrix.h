#pragma once

// The model matrix that places the seed surface in the scene: the model
// alignment of the CppParameters pack, then either the contour layout (source
// pixels centred on the frame) or a half turn about x (OBJ models, spheres and
// rounded boxes are y-up, the scene is y-down).

#include <PackedParameters.h>

#include <PluginBase/DrawContext.h>

#include <glm/mat4x4.hpp>

// Scene units per OBJ unit.
inline constexpr float kObjUnitScale = 1000.0f;

glm::mat4 MakeModelAlignMatrix(const CppParameters& parameters);
glm::mat4 MakeFrameModelMatrix(const nq::DrawContext& context, const CppParameters& parameters,
                               bool contoursPresent);

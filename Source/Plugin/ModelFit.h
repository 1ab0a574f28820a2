#pragma once

// Model fitting: the Fit Model button measures the current seed surface and
// sets the Model Align group so that the surface sits centred in the
// composition and fills 80 % of it. Runs inside the host's user-changed-
// parameter call, with that call's getter and setter; messages to the user
// are script dialogs ("Warning", "Error"), not failures of the call.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <optional>

namespace nq {
class ParameterCurrentValueGetter;
class ParameterValueSetter;
}  // namespace nq

// Scene units per OBJ unit; the frame renderer scales OBJ models by it too.
constexpr float GetObjUnitScale() { return 1000.0f; }

// The fraction of the composition a fitted surface fills.
inline constexpr double kModelFitFill = 0.8;

// The align scale (a fraction, 1 is 100 %) that makes a surface of `size`
// (scene units after `scale`) fill kModelFitFill of a width x height
// composition along its tighter axis; none when the surface has no extent on
// either axis.
std::optional<double> ComputeModelFitScale(const glm::vec2& size, float scale, int32_t width, int32_t height);

// Writes the align translation (zero), the anchor point (`centre`) and, when
// ComputeModelFitScale gives one, the align scale.
void ApplyModelFit(nq::ParameterValueSetter& setter, const glm::vec3& centre, const glm::vec2& size, float scale);

// The Fit Model button for the current source type.
void FitModel(nq::ParameterCurrentValueGetter& getter, nq::ParameterValueSetter& setter);

#pragma once

// The conversion of parameter values at the host boundary, one pair per
// control: the host keeps percent sliders in percent, angles in 16.16 fixed
// degrees, colours in 8 bits, popups counted from 1 and points in the
// (possibly downsampled) pixels of the current call; the framework sees
// fractions, radians, colours from 0 to 1, popups counted from 0 and
// full-resolution pixels.
//
// PointScale is the pair of AEGetDVecParamInvScale: x (and z) are scaled by
// the horizontal factor, y by the vertical one.

#include <AE_Effect.h>

#include <utility>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace nq {

using PointScaleAE = std::pair<double, double>;

double FloatSliderFromHostAE(const PF_FloatSliderDef& def, bool percent);
void FloatSliderToHostAE(PF_FloatSliderDef& def, double value, bool percent);

double AngleFromHostAE(const PF_AngleDef& def);
// Radians to fixed degrees, halves away from zero; throws outside the
// host's range.
void AngleToHostAE(PF_AngleDef& def, double radians);
// The component form of a three-angle parameter (single precision degrees).
void AngleComponentToHostAE(PF_AngleDef& def, float radians);

glm::vec2 PointFromHostAE(const PF_PointDef& def, const PointScaleAE& scale);
void PointToHostAE(PF_PointDef& def, const glm::vec2& value, const PointScaleAE& scale);

glm::vec3 Point3FromHostAE(const PF_Point3DDef& def, const PointScaleAE& scale);
void Point3ToHostAE(PF_Point3DDef& def, const glm::vec3& value, const PointScaleAE& scale);

// Alpha is neither read nor written.
glm::vec3 ColorFromHostAE(const PF_ColorDef& def);
void ColorToHostAE(PF_ColorDef& def, const glm::vec3& value);

int PopupFromHostAE(const PF_PopupDef& def);
void PopupToHostAE(PF_PopupDef& def, int choice);

bool CheckboxFromHostAE(const PF_CheckBoxDef& def);
void CheckboxToHostAE(PF_CheckBoxDef& def, bool value);

}  // namespace nq

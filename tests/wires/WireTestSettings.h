/*
 * Builds the parameter sets that the wire reference tests start from. DefaultInputs takes the
 * constant ramps and gradients from MakeInputs, then overwrites the parameter fields, nine ramp
 * rows and two gradient rows. Tests that need a placed model call SetModelTransform on the
 * returned inputs afterwards, usually with SkewedModel.
 */
#pragma once

// Parameter sets of the wire tests: the description's defaults for what the
// wire passes read, on a sphere or a rounded box.

#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include "WireReference.h"

namespace wiretest {

inline PackedFloat3 P3(float x, float y, float z) {
    return {x, y, z};
}

// modelType 0 sphere, 1 rounded box; identity model transform.
inline wireref::Inputs DefaultInputs(int modelType) {
    // MakeInputs must come first, since the gradient writes below index into the vectors it
    // returns.
    wireref::Inputs inputs = wireref::MakeInputs(modelType);
    AllParameters& ap = inputs.parameters;
    // Only modelType 0 gives source type 2; every other value, not just 1, gives 3.
    ap.wiresSource_sourceType = modelType == 0 ? 2 : 3;
    ap.wiresSource_useAlphaFromModelTexture = 1;
    ap.wiresSource_diameter = 1000.0f;
    // The reference tests read the box as centred on the origin with half these sizes; with
    // roundRadius 100 and height 600, a corner sphere is centred at (400, 200, 400).
    ap.wiresSource_width = 1000.0f;
    ap.wiresSource_height = 1000.0f;
    ap.wiresSource_depth = 1000.0f;
    ap.wiresSource_roundRadius = 100.0f;
    ap.scatteringSphere_diameter = 1000.0f;
    ap.scatteringSphere_feather = 0.5f;
    ap.beginModSphere_offset = 1.0f;
    ap.beginModSphere_diameter = 1000.0f;
    ap.beginModSphere_feather = 0.5f;
    ap.endModSphere_offset = 1.0f;
    ap.endModSphere_diameter = 1000.0f;
    ap.endModSphere_feather = 0.5f;
    ap.wiresCount = 500;
    ap.wireLength = 200.0f;
    ap.wireSegmentLength = 10.0f;
    ap.wireEnd = 1.0f;
    ap.flowNoise_type = 1;
    ap.flowNoise_scale = 1000.0f;
    ap.repulsionDistanceToSurface = 100.0f;
    ap.attractionDistanceToSurface = 100.0f;
    ap.sphereAttractor_diameter = 1000.0f;
    ap.sphereAttractor_feather = 0.5f;
    ap.distortion_type = 1;
    ap.distortion_coordinates = 1;
    ap.distortion_amplitude = 10.0f;
    ap.distortion_scale = 1000.0f;
    ap.distortion_wireIndexOffset = 1000.0f;
    ap.gradientImageSettings_sampleY = 0.5f;
    ap.gradientImageSettings_loopSampleY = 1;
    ap.gradientFactor = 1.0f;
    ap.wire_wireDiameter = 1.5f;
    ap.wire_wireSegments = 7;
    ap.stuck_detectionSegmentPart = 0.3f;
    ap.stuck_noise_type = 1;
    ap.stuck_noise_scale = 1000.0f;
    ap.stuck_mixVector = 0.1f;
    // Ramps and gradients as the description's defaults.
    wireref::SetRampRow(inputs, kRampRow_flowNoise_factorRamp, 0.0f, 0.1f);
    // Each row gets a start and an end value; equal ends give a flat row, and rows such as surface
    // repulsion fall from 1 to 0.
    wireref::SetRampRow(inputs, kRampRow_flowVector_factorRamp, 0.0f, 0.0f);
    wireref::SetRampRow(inputs, kRampRow_flowNormalsFactorRamp, 0.0f, 0.0f);
    wireref::SetRampRow(inputs, kRampRow_surfaceDistanceRepulsionRamp, 1.0f, 0.0f);
    wireref::SetRampRow(inputs, kRampRow_attractionFactorRamp, 1.0f, 1.0f);
    wireref::SetRampRow(inputs, kRampRow_distanceAttractionRamp, 1.0f, 0.0f);
    wireref::SetRampRow(inputs, kRampRow_sphereAttractorFactorRamp, 1.0f, 1.0f);
    wireref::SetRampRow(inputs, kRampRow_distortion_factorRamp, 0.0f, 0.0f);
    wireref::SetRampRow(inputs, kRampRow_wire_widthRamp, 1.0f, 1.0f);
    for (int i = 0; i < wireref::kRampWidth; ++i) {
        // Dividing by kRampWidth - 1 makes t reach both ends: i = 0 gives 0 and i = 1023 gives
        // exactly 1.
        const float t = static_cast<float>(i) / (wireref::kRampWidth - 1);
        // Rows are stored one after another, so row r starts at r * kRampWidth; the size_t cast
        // keeps that product out of int arithmetic.
        inputs.gradients[static_cast<size_t>(kGradientRow_gradient) * wireref::kRampWidth + i] =
            glm::mix(glm::vec4(1.0f, 0.0f, 0.298f, 1.0f), glm::vec4(0.0f, 0.514f, 1.0f, 1.0f), t);
        // Red rises and green falls across the row while blue stays at 0.5, so t = 0.5 gives (0.5,
        // 0.5, 0.5, 1).
        inputs.gradients[static_cast<size_t>(kGradientRow_randomizeGradient) * wireref::kRampWidth + i] =
            glm::vec4(t, 1.0f - t, 0.5f, 1.0f);
    }
    return inputs;
}

inline void SetModelTransform(wireref::Inputs& inputs, const glm::mat4& model) {
    // Both matrices are set together so the inverse always matches the model; a singular model
    // gives glm::inverse a zero determinant and non-finite entries.
    inputs.constants.mModelTransform = model;
    inputs.constants.mInvModelTransform = glm::inverse(model);
}

// A transform with translation, rotation and non-uniform scale.
inline glm::mat4 SkewedModel() {
    // glm::translate, rotate and scale each multiply on the right, so a point is scaled first,
    // then rotated by 0.7 radians, then moved.
    glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(120.0f, -340.0f, 75.0f));
    m = glm::rotate(m, 0.7f, glm::normalize(glm::vec3(1.0f, 2.0f, -0.5f)));
    return glm::scale(m, glm::vec3(1.3f, 0.6f, 0.9f));
}

}  // namespace wiretest

#pragma once

// A CPU reference of the wire passes, written from the behaviour the passes
// promise rather than from their shaders: seeding on a sphere or a rounded
// box, the wire step with its noise fields and forces, the dots of a whole
// wire, and the tube sweep. Texture reads are bilinear with clamped edges,
// as the GPU's linear clamp sampler reads them. Everything is 32-bit float.

#include <cstdint>
#include <optional>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <PackedParameters.h>

#include "WireRecords.h"

namespace wireref {

inline constexpr int kRampWidth = 1024;
inline constexpr int kRampRows = 9;
inline constexpr int kGradientRows = 3;

// What one batch reads: the constant records and the two textures.
struct Inputs {
    AllParameters parameters{};
    WireConstants constants;
    int modelType = 0;                // 0 sphere, 1 rounded box
    std::vector<float> ramps;         // kRampRows rows of kRampWidth values
    std::vector<glm::vec4> gradients;  // kGradientRows rows of kRampWidth colours
};

// Ramps that are constant per row, and gradients constant per row.
Inputs MakeInputs(int modelType);
void SetRampRow(Inputs& inputs, uint32_t row, float start, float end);

uint32_t Triple32(uint32_t x);
float HashToUnit(uint32_t hash);

float ValueNoise(glm::vec3 x, glm::vec3* gradient);
glm::vec3 NoiseVector(glm::vec3 p, int type, float scale, glm::vec3 offset, float evolution, float evolutionLoop,
                      glm::vec3 seedOffset);
glm::vec3 FlowSeedOffset(int32_t seed);
float SphereWeight(glm::vec3 p, glm::vec3 center, float diameter, float feather);
glm::vec3 RotateTowards(glm::vec3 a, glm::vec3 b, float t);

float SampleRamp(const Inputs& inputs, uint32_t row, float u);
glm::vec4 SampleGradient(const Inputs& inputs, uint32_t row, float u);

struct SurfacePoint {
    glm::vec3 pos{0.0f};
    glm::vec3 normal{0.0f};
};
SurfacePoint ClosestPoint(const Inputs& inputs, glm::vec3 q);

struct StepState {
    glm::vec3 pos{0.0f};
    glm::vec3 dir{0.0f};
    glm::vec3 normal{0.0f};
    float dist = 0.0f;
    float len = 0.0f;
    glm::vec3 history[3]{};  // previous positions, most recent first
    int steps = 0;           // up to 3
};
void Step(const Inputs& inputs, StepState& state, float wireLength);

struct Seed {
    glm::vec3 pos{0.0f};
    glm::vec3 normal{0.0f};
    glm::vec2 texCoord{0.0f};
};
Seed SeedPoint(const Inputs& inputs, uint32_t globalIndex);
// Texture coordinate of a local point of the rounded box on the unfolded
// cube.
glm::vec2 BoxCrossTexCoord(glm::vec3 local);

// The dots of wire g, or nothing when the wire is dropped.
std::optional<std::vector<WireDot>> GenerateWire(const Inputs& inputs, uint32_t globalIndex);

// The tube of one wire's dots with R radial segments; indices count from
// the wire's first vertex.
struct Tube {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
};
Tube SweepTube(const std::vector<WireDot>& dots, int radialSegments, const glm::mat4& world,
               const glm::mat4& normalWorld);

}  // namespace wireref

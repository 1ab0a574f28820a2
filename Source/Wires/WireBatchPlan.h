#pragma once

// How the wires of one view are cut into batches, so that no batch buffer
// (wires, dots, tube vertices, tube indices) exceeds the budget. The per-wire
// maxima use the passes' own arithmetic: the dots a wire reserves are counted
// as the wire kernel counts them (a float division truncated to an integer),
// and the tube counts are what the tube pass writes for that many dots.

#include <PluginBase/Render/Device.h>

#include <cstdint>

struct WireBatchPlan {
    int32_t dotsPerWire = 0;      // the most dots a wire reserves
    int32_t verticesPerWire = 0;  // a ring per dot and two cap rings
    int32_t indicesPerWire = 0;   // what the tube pass writes for dotsPerWire dots
    int64_t bytesPerWire = 0;     // the largest per-wire share of one buffer
    int32_t batchSize = 0;        // wires per batch
    int32_t batchCount = 0;
    // Elements each batch buffer is sized for: the per-wire maxima times the
    // batch size, never 0, so that no buffer of zero bytes is asked for (a
    // tube of one radial segment writes no index).
    int64_t wireElements = 1;
    int64_t dotElements = 1;
    int64_t vertexElements = 1;
    int64_t indexElements = 1;
};

// The most bytes one batch buffer may take: 256 MiB, or less on a device
// whose largest buffer is smaller.
int64_t GetWireBatchBudget(const nq::render::Device& device);
// Lowers the budget for every frame of the process (0 restores it); for
// tests that need several batches from a small frame.
void SetWireBatchBudgetOverride(int64_t bytes);

// The index count the tube pass writes for a wire of `dots` dots and
// `radialSegments` radial segments: 6 * R * (n - 1) side indices when
// R >= 2, plus 3 * (R - 2) per cap when R > 2 (6 * n * R - 12 for R >= 2).
// A tube of one radial segment has no area and writes none; fewer than two
// dots write nothing.
int64_t GetTubeIndexCount(int64_t dots, int64_t radialSegments);
// (n + 2) * R for n >= 2 dots, else 0.
int64_t GetTubeVertexCount(int64_t dots, int64_t radialSegments);

// Throws naming the values when a parameter set cannot be batched: a
// segment length below 1 (the parameter's floor), a negative or not finite
// wire length, radial segments below 1, or a single wire larger than the
// budget. No wires give no batch.
WireBatchPlan PlanWireBatches(float wireLength, float wireSegmentLength, int32_t radialSegments, int32_t wiresCount,
                              int64_t budget);

#pragma once

// How the wires of one view are cut into batches, so that no batch buffer
// (wires, dots, tube vertices, tube indices) exceeds the budget.

#include <PluginBase/Render/Device.h>

#include <cstdint>

// How the wires of one view are cut into batches: every batch buffer holds
// at most `budget` bytes.
struct WireBatchPlan {
    int32_t dotsPerWire = 0;
    int32_t verticesPerWire = 0;
    int32_t indicesPerWire = 0;
    int64_t bytesPerWire = 0;
    int32_t batchSize = 0;
    int32_t batchCount = 0;
};

// The most bytes one batch buffer may take: 256 MiB, or less on a device
// whose largest buffer is smaller.
int64_t GetWireBatchBudget(const nq::render::Device& device);
// Lowers the budget for every frame of the process (0 restores it); for
// tests that need several batches from a small frame.
void SetWireBatchBudgetOverride(int64_t bytes);

// Throws naming the values when a valid parameter set cannot be batched: a
// segment length below 1 (the parameter's floor), a segment count beyond the
// 32-bit range, radial segments below 1, or a single wire larger than the
// budget. No wires give no batch.
WireBatchPlan PlanWireBatches(float wireLength, float wireSegmentLength, int32_t radialSegments, int32_t wiresCount,
                              int64_t budget);

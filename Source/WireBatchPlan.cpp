/*
 * Sizes the batches that split a view's wires so that no per-batch buffer exceeds a byte budget.
 * GetWireBatchBudget lowers 256 MiB to the device's largest buffer and to any positive override,
 * which is held in one atomic. PlanWireBatches turns wire length, segment length and radial
 * segments into per-wire counts, takes the largest per-wire byte share, and divides the budget by
 * it.
 */
#include "WireBatchPlan.h"

#include <PluginBase/Exception.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace {

constexpr int64_t kWireBatchBytes = 268435456;  // 256 MiB
// Zero or a negative value leaves the budget alone; see GetWireBatchBudget.
std::atomic<int64_t> gWireBatchBudgetOverride{0};

}  // namespace

int64_t GetWireBatchBudget(const nq::render::Device& device) {
    int64_t budget = kWireBatchBytes;
    const uint64_t largest = device.GetMaxBufferSize();
    // A reported maximum of 0 is taken as no limit and leaves the 256 MiB in place.
    if (largest != 0 && largest < static_cast<uint64_t>(budget)) {
        budget = static_cast<int64_t>(largest);
    }
    const int64_t override = gWireBatchBudgetOverride.load();
    if (override > 0 && override < budget) {
        budget = override;
    }
    return budget;
}

void SetWireBatchBudgetOverride(int64_t bytes) { gWireBatchBudgetOverride.store(bytes); }

WireBatchPlan PlanWireBatches(float wireLength, float wireSegmentLength, int32_t radialSegments, int32_t wiresCount,
                              int64_t budget) {
    if (!(wireSegmentLength >= 1.0f)) {
        NQ_THROW("Invalid wire segment length of {}: it must be at least 1", wireSegmentLength);
    }
    if (radialSegments < 1) {
        NQ_THROW("Invalid number of wire segments of {}: it must be at least 1", radialSegments);
    }
    const double segments = std::trunc(static_cast<double>(wireLength) / static_cast<double>(wireSegmentLength));
    // Dots, vertices and indices per wire are 32-bit counts on the GPU.
    const double largestSegments = static_cast<double>(std::numeric_limits<int32_t>::max()) / 6.0 / radialSegments - 4.0;
    // Negative and NaN quotients fail the first test. The limit keeps the index count, which is
    // below 6 * R * (segments + 4), within int32.
    if (!(segments >= 0.0) || segments > largestSegments) {
        NQ_THROW("A wire length of {} with a segment length of {} gives {} segments per wire; at most {} fit",
                 wireLength, wireSegmentLength, segments, static_cast<int64_t>(largestSegments));
    }
    WireBatchPlan plan;
    plan.dotsPerWire = static_cast<int32_t>(segments) + 2;
    plan.verticesPerWire = radialSegments * (plan.dotsPerWire + 2);
    plan.indicesPerWire = (radialSegments * plan.dotsPerWire - 2) * 6;
    // Example: length 100, segment 3 and R = 4 give 33 segments, 35 dots, 148 vertices and 828
    // indices, so the shares are 1120, 7104 and 3312 bytes and the vertex buffer's 7104 wins.
    plan.bytesPerWire = std::max({int64_t{16}, int64_t{32} * plan.dotsPerWire, int64_t{48} * plan.verticesPerWire,
                                  int64_t{4} * plan.indicesPerWire});
    if (plan.bytesPerWire > budget) {
        NQ_THROW("One wire needs {} bytes of tube buffers (length {}, segment length {}, {} segments around), more "
                 "than the {} bytes a batch buffer may take",
                 plan.bytesPerWire, wireLength, wireSegmentLength, radialSegments, budget);
    }
    if (wiresCount <= 0) {
        return plan;
    }
    // After the check above, budget / bytesPerWire is at least 1 and wiresCount is positive, so
    // batchSize is at least 1 and the division below is defined.
    plan.batchSize = static_cast<int32_t>(std::min<int64_t>(budget / plan.bytesPerWire, wiresCount));
    plan.batchCount = (wiresCount + plan.batchSize - 1) / plan.batchSize;
    return plan;
}


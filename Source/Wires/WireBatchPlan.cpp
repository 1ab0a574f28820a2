/*
 * Plans wire batches with the counts the GPU passes themselves produce. GetWireBatchBudget caps
 * 256 MiB by the device's largest buffer and by a positive atomic override. GetTubeVertexCount and
 * GetTubeIndexCount give a tube's sizes for a dot count. PlanWireBatches validates the parameters
 * and derives the most dots a wire reserves. It then takes the largest per-wire byte share over
 * the four buffers and sizes each batch buffer in elements.
 */
#include "WireBatchPlan.h"

#include "WireRecords.h"

#include <PluginBase/Exception.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include <fmt/format.h>

namespace {

constexpr int64_t kWireBatchBytes = 268435456;  // 256 MiB
std::atomic<int64_t> gWireBatchBudgetOverride{0};

}  // namespace

int64_t GetWireBatchBudget(const nq::render::Device& device) {
    int64_t budget = kWireBatchBytes;
    const uint64_t largest = device.GetMaxBufferSize();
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

int64_t GetTubeIndexCount(int64_t dots, int64_t radialSegments) {
    if (dots < 2 || radialSegments < 1) {
        return 0;
    }
    // Example: 127 dots and R = 8 give 6 * 8 * 126 = 6048 side indices and 2 * 3 * 6 = 36 cap
    // indices, 6084 in all.
    const int64_t sides = radialSegments >= 2 ? 6 * radialSegments * (dots - 1) : 0;
    const int64_t caps = radialSegments > 2 ? 2 * 3 * (radialSegments - 2) : 0;
    return sides + caps;
}

int64_t GetTubeVertexCount(int64_t dots, int64_t radialSegments) {
    if (dots < 2 || radialSegments < 1) {
        return 0;
    }
    return (dots + 2) * radialSegments;
}

WireBatchPlan PlanWireBatches(float wireLength, float wireSegmentLength, int32_t radialSegments, int32_t wiresCount,
                              int64_t budget) {
    if (!(wireSegmentLength >= 1.0f)) {
        NQ_THROW("Invalid wire segment length of {}: it must be at least 1", wireSegmentLength);
    }
    if (radialSegments < 1) {
        NQ_THROW("Invalid number of wire segments of {}: it must be at least 1", radialSegments);
    }
    // This runs after the segment length check, so the quotient below is finite and not negative.
    if (!(wireLength >= 0.0f) || !std::isfinite(wireLength)) {
        NQ_THROW("Invalid wire length of {}: it must be a number of at least 0", wireLength);
    }
    // The most dots a wire reserves, in the wire kernel's own arithmetic:
    // uint(length / segment) + 2 with the quotient in float (200 / 1.6 is
    // 125 in float, 124.99999... in double). A quotient beyond 1e15 makes one
    // wire larger than any budget; it is refused below without reaching
    // integers it would not fit.
    const float segments = wireLength / wireSegmentLength;
    // When this is set, dots stay at 0, so the int64 cast never sees a quotient it could not hold;
    // the wire is then refused further down.
    const bool beyondAnyBudget = !(segments < 1.0e15f);
    const int64_t dots = beyondAnyBudget ? 0 : static_cast<int64_t>(segments) + 2;
    const int64_t vertices = GetTubeVertexCount(dots, radialSegments);
    const int64_t indices = GetTubeIndexCount(dots, radialSegments);
    // Example: length 200, segment 1.6 and R = 8 give 127 dots, 1032 vertices and 6084 indices, or
    // 4064, 49536 and 24336 bytes, so the vertex buffer's 49536 sets the share.
    const int64_t bytes = std::max({static_cast<int64_t>(sizeof(Wire)), static_cast<int64_t>(sizeof(WireDot)) * dots,
                                    static_cast<int64_t>(sizeof(Vertex)) * vertices,
                                    static_cast<int64_t>(sizeof(uint32_t)) * indices});
    if (beyondAnyBudget || bytes > budget) {
        NQ_THROW("A wire length of {} with a segment length of {} and {} segments around needs {} bytes of tube "
                 "buffers per wire, more than the {} bytes a batch buffer may take",
                 wireLength, wireSegmentLength, radialSegments,
                 beyondAnyBudget ? fmt::format("more than {}", budget) : fmt::format("{}", bytes), budget);
    }
    WireBatchPlan plan;
    // Within the budget, so within 32 bits.
    plan.dotsPerWire = static_cast<int32_t>(dots);
    plan.verticesPerWire = static_cast<int32_t>(vertices);
    plan.indicesPerWire = static_cast<int32_t>(indices);
    plan.bytesPerWire = bytes;
    if (wiresCount <= 0) {
        return plan;
    }
    // The quotient is at least 1 because bytes fits the budget. With the example above, 268435456
    // / 49536 is 5418 wires per batch, and 10000 wires take 2 batches.
    const int64_t batch = std::min<int64_t>(budget / bytes, wiresCount);
    plan.batchSize = static_cast<int32_t>(batch);
    // The sum is done in 64 bits so that a wiresCount near the int32 maximum does not overflow.
    plan.batchCount = static_cast<int32_t>((int64_t{wiresCount} + batch - 1) / batch);
    plan.wireElements = batch;
    plan.dotElements = std::max<int64_t>(dots * batch, 1);
    plan.vertexElements = std::max<int64_t>(vertices * batch, 1);
    // With R = 1 the index count is 0, so the floor of 1 keeps the index buffer from being empty.
    plan.indexElements = std::max<int64_t>(indices * batch, 1);
    return plan;
}

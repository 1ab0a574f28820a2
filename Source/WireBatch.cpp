/*
 * Works out, from wire length, segment length and radial segments, how many dots, tube vertices
 * and tube indices one wire needs. It then checks that one wire fits kWireBatchBufferBytes and
 * splits wiresCount into batches that fit it.
 */
#include "WireBatch.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <PluginBase/Exception.h>

// Each of the dots − 1 spans has radialSegments quads of 6 indices, and each end has a fan of
// radialSegments − 2 triangles. For example, dots 3 and 8 radial segments give 96 + 36 = 132
// indices.
int64_t GetTubeIndexCount(int64_t dots, int64_t radialSegments) {
    if (dots < 2 || radialSegments < 1) {
        return 0;
    }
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

WireBatchLayout ComputeWireBatchLayout(float wireLength, float wireSegmentLength, int32_t radialSegments,
                                       int32_t wiresCount) {
    // These tests are written negated so that NaN fails them too.
    if (!(wireSegmentLength >= 1.0f)) {
        NQ_THROW("Wire segment length {} is below 1", wireSegmentLength);
    }
    if (radialSegments < 1) {
        NQ_THROW("Wire segments {} is below 1", radialSegments);
    }
    if (!(wireLength >= 0.0f)) {
        NQ_THROW("Wire length {} is negative", wireLength);
    }
    const float segments = wireLength / wireSegmentLength;
    // The kernel counts whole segments as a 32-bit unsigned value.
    if (!(segments < 2147483647.0f)) {
        NQ_THROW("Wire length {} with segment length {} gives {} segments, more than a wire may have", wireLength,
                 wireSegmentLength, segments);
    }
    WireBatchLayout layout;
    // For example, length 10 with segment length 3 gives 3.33 segments, truncated to 3, so 5 dots.
    const int64_t dots = static_cast<int64_t>(segments) + 2;
    const int64_t vertices = GetTubeVertexCount(dots, radialSegments);
    const int64_t indices = GetTubeIndexCount(dots, radialSegments);
    // bytesPerWire is the largest of 32 bytes per dot, 48 per vertex and 4 per index, and at least
    // 16. Any batch of bytesPerWire-sized wires therefore fits each kind within
    // kWireBatchBufferBytes.
    const int64_t bytes = std::max({int64_t{16}, 32 * dots, 48 * vertices, 4 * indices});
    if (bytes > kWireBatchBufferBytes) {
        NQ_THROW("Wires of length {} with segment length {} and {} radial segments need {} bytes each, more than a "
                 "batch buffer may hold ({} bytes)",
                 wireLength, wireSegmentLength, radialSegments, bytes, kWireBatchBufferBytes);
    }
    layout.dotsPerWire = static_cast<int32_t>(dots);
    layout.verticesPerWire = static_cast<int32_t>(vertices);
    layout.indicesPerWire = static_cast<int32_t>(indices);
    layout.bytesPerWire = static_cast<int32_t>(bytes);
    // With no wires, only the per-wire counts are filled in.
    if (wiresCount < 1) {
        return layout;
    }
    const int64_t batch = std::min<int64_t>(kWireBatchBufferBytes / bytes, wiresCount);
    layout.batchSize = static_cast<int32_t>(batch);
    layout.batchCount = static_cast<int32_t>((int64_t{wiresCount} + batch - 1) / batch);
    // Element counts never drop below 1, even when a kind needs none per wire, as with indices for
    // one radial segment.
    layout.wireElements = std::max<int64_t>(batch, 1);
    layout.dotElements = std::max<int64_t>(dots * batch, 1);
    layout.vertexElements = std::max<int64_t>(vertices * batch, 1);
    layout.indexElements = std::max<int64_t>(indices * batch, 1);
    return layout;
}

#pragma once

// How many wires one batch holds and how large its buffers are: every batch
// buffer stays within 256 MiB, and as many wires as fit run per batch. The
// per-wire maxima come from the wire's length, its segment length and the
// tube's radial segments.

#include <cstdint>

struct WireBatchLayout {
    int32_t dotsPerWire = 0;      // at most uint(wireLength / wireSegmentLength) + 2
    int32_t verticesPerWire = 0;  // a ring per dot and two cap rings
    int32_t indicesPerWire = 0;   // what the tube pass writes for a wire of dotsPerWire dots
    int32_t bytesPerWire = 0;     // the largest per-wire share of one buffer
    int32_t batchSize = 0;        // wires per batch
    int32_t batchCount = 0;
    // Elements to reserve in each buffer; never 0, so no buffer of zero
    // bytes is asked for.
    int64_t wireElements = 1;
    int64_t dotElements = 1;
    int64_t vertexElements = 1;
    int64_t indexElements = 1;
};

// The most bytes one batch buffer may take.
inline constexpr int64_t kWireBatchBufferBytes = 268435456;

// The index count the tube pass writes for a wire of `dots` dots and
// `radialSegments` radial segments: 6 * R * (n - 1) side indices when
// R >= 2, plus 3 * (R - 2) per cap when R > 2 (6 * n * R - 12 for R >= 2).
// A tube of one radial segment has no area and writes none; fewer than two
// dots write nothing.
int64_t GetTubeIndexCount(int64_t dots, int64_t radialSegments);
// (n + 2) * R for n >= 2 dots, else 0.
int64_t GetTubeVertexCount(int64_t dots, int64_t radialSegments);

// Throws nq::Exception naming the values when a single wire does not fit a
// batch buffer or the segment count leaves the 32-bit range, and for a
// segment length or radial segment count below 1. wiresCount < 1 gives no
// batch.
WireBatchLayout ComputeWireBatchLayout(float wireLength, float wireSegmentLength, int32_t radialSegments,
                                       int32_t wiresCount);

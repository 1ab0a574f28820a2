// Batch sizing: per-wire maxima, wires per batch within 256 MiB per buffer,
// the last batch's share, tubes of one or two radial segments, and wires
// that do not fit a batch at all.

#include <gtest/gtest.h>

#include <PluginBase/Exception.h>

#include "WireBatch.h"

namespace {

struct LayoutCase {
    const char* name;
    float wireLength;
    float segmentLength;
    int32_t radialSegments;
    int32_t wiresCount;
    int32_t dots, vertices, indices, bytes, batchSize, batchCount;
};

void PrintTo(const LayoutCase& value, std::ostream* out) {
    *out << value.name;
}

class WireBatchLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(WireBatchLayoutTest, SizesFollowTheWire) {
    const LayoutCase& c = GetParam();
    const WireBatchLayout layout = ComputeWireBatchLayout(c.wireLength, c.segmentLength, c.radialSegments,
                                                          c.wiresCount);
    EXPECT_EQ(layout.dotsPerWire, c.dots);
    EXPECT_EQ(layout.verticesPerWire, c.vertices);
    EXPECT_EQ(layout.indicesPerWire, c.indices);
    EXPECT_EQ(layout.bytesPerWire, c.bytes);
    EXPECT_EQ(layout.batchSize, c.batchSize);
    EXPECT_EQ(layout.batchCount, c.batchCount);
    // No buffer of zero bytes, none beyond 256 MiB.
    for (int64_t elements : {layout.wireElements, layout.dotElements, layout.vertexElements, layout.indexElements}) {
        EXPECT_GE(elements, 1);
    }
    EXPECT_LE(layout.wireElements * 16, kWireBatchBufferBytes);
    EXPECT_LE(layout.dotElements * 32, kWireBatchBufferBytes);
    EXPECT_LE(layout.vertexElements * 48, kWireBatchBufferBytes);
    EXPECT_LE(layout.indexElements * 4, kWireBatchBufferBytes);
    if (c.batchSize > 0) {
        EXPECT_EQ(layout.dotElements, int64_t{c.dots} * c.batchSize);
        EXPECT_EQ(layout.vertexElements, int64_t{c.vertices} * c.batchSize);
        EXPECT_EQ(layout.indexElements, std::max<int64_t>(int64_t{c.indices} * c.batchSize, 1));
        // The last batch holds the rest.
        const int64_t last = int64_t{c.wiresCount} - int64_t{c.batchCount - 1} * c.batchSize;
        EXPECT_GT(last, 0);
        EXPECT_LE(last, c.batchSize);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Wires, WireBatchLayoutTest,
    ::testing::Values(
        // Defaults: 50 segments, 52 dots, 7 radial segments: one batch.
        LayoutCase{"Defaults", 500.0f, 10.0f, 7, 500, 52, 378, 2172, 18144, 500, 1},
        // One radial segment: no indices, yet an index buffer of one element.
        LayoutCase{"OneRadialSegment", 500.0f, 10.0f, 1, 100, 52, 54, 0, 2592, 100, 1},
        LayoutCase{"TwoRadialSegments", 500.0f, 10.0f, 2, 100, 52, 108, 612, 5184, 100, 1},
        LayoutCase{"ThreeRadialSegments", 500.0f, 10.0f, 3, 100, 52, 162, 924, 7776, 100, 1},
        LayoutCase{"ZeroLengthOneSegment", 0.0f, 1.0f, 1, 1, 2, 4, 0, 192, 1, 1},
        LayoutCase{"PartialSegment", 25.5f, 10.0f, 7, 3, 4, 42, 156, 2016, 3, 1},
        // Ten million long wires: batches of 11, the last holds 10.
        LayoutCase{"TenMillionLongWires", 5000.0f, 1.0f, 100, 10000000, 5002, 500400, 3001188, 24019200, 11,
                   909091},
        LayoutCase{"NoWires", 100.0f, 10.0f, 7, 0, 12, 98, 492, 4704, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WireBatch, TubeCountsPerWire) {
    for (int64_t R : {2, 3, 7, 100}) {
        for (int64_t n : {2, 3, 17}) {
            EXPECT_EQ(GetTubeIndexCount(n, R), 6 * n * R - 12) << n << " dots, R " << R;
            EXPECT_EQ(GetTubeVertexCount(n, R), (n + 2) * R);
        }
        // Two dots: two rings, two caps.
        EXPECT_EQ(GetTubeIndexCount(2, R), 6 * R + (R > 2 ? 6 * (R - 2) : 0));
    }
    EXPECT_EQ(GetTubeIndexCount(17, 1), 0);
    EXPECT_EQ(GetTubeVertexCount(17, 1), 19);
    EXPECT_EQ(GetTubeIndexCount(1, 7), 0);
    EXPECT_EQ(GetTubeVertexCount(1, 7), 0);
}

TEST(WireBatch, WiresThatDoNotFitABatchAreRefusedByName) {
    try {
        ComputeWireBatchLayout(100000.0f, 1.0f, 100, 1);
        FAIL() << "no exception";
    } catch (const nq::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("need 480019200 bytes each"), std::string::npos) << e.what();
    }
    EXPECT_THROW(ComputeWireBatchLayout(1e12f, 1.0f, 1, 1), nq::Exception);
    EXPECT_THROW(ComputeWireBatchLayout(100.0f, 0.5f, 7, 1), nq::Exception);
    EXPECT_THROW(ComputeWireBatchLayout(100.0f, 10.0f, 0, 1), nq::Exception);
}

}  // namespace

// Batch sizing: per-wire maxima, wires per batch within 256 MiB per buffer,
// the last batch's share, tubes of one or two radial segments, wires that do
// not fit a batch at all, and the dots per wire counted as the wire kernel
// counts them.

#include <gtest/gtest.h>

#include <PluginBase/Exception.h>

#include "WireBatchPlan.h"

namespace {

constexpr int64_t k256MiB = 268435456;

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
    const WireBatchPlan layout =
        PlanWireBatches(c.wireLength, c.segmentLength, c.radialSegments, c.wiresCount, k256MiB);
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
    EXPECT_LE(layout.wireElements * 16, k256MiB);
    EXPECT_LE(layout.dotElements * 32, k256MiB);
    EXPECT_LE(layout.vertexElements * 48, k256MiB);
    EXPECT_LE(layout.indexElements * 4, k256MiB);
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
        PlanWireBatches(100000.0f, 1.0f, 100, 1, k256MiB);
        FAIL() << "no exception";
    } catch (const nq::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("needs 480019200 bytes of tube buffers per wire"), std::string::npos)
            << e.what();
    }
    EXPECT_THROW(PlanWireBatches(1e12f, 1.0f, 1, 1, k256MiB), nq::Exception);
    EXPECT_THROW(PlanWireBatches(100.0f, 0.5f, 7, 1, k256MiB), nq::Exception);
    EXPECT_THROW(PlanWireBatches(100.0f, 10.0f, 0, 1, k256MiB), nq::Exception);
}

// The wire kernel reserves uint(length / segment) + 2 dots with the division
// in float; the tube pass then writes rings and indices for those dots. The
// pairs below give one segment more in float than in double (200 / 1.6 is
// 124.99999999999999 in double and exactly 125 in float), so a plan in double
// arithmetic sizes a full batch one segment per wire short.
TEST(WireBatch, DotsPerWireAreCountedAsTheKernelCountsThem) {
    const struct {
        float length, segment;
        int32_t dots;  // whole float segments + 2, worked out by hand
    } cases[] = {
        {200.0f, 1.6f, 127},
        {1000.0f, 1.6f, 627},
        {6.0f, 1.2f, 7},
        {5.5f, 1.1f, 7},
        {0.5f, 1.0f, 2},  // shorter than one segment
        {500.0f, 10.0f, 52},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " / " << c.segment);
        const WireBatchPlan plan = PlanWireBatches(c.length, c.segment, 7, 1000, k256MiB);
        EXPECT_EQ(plan.dotsPerWire, c.dots);
        EXPECT_EQ(plan.verticesPerWire, 7 * (c.dots + 2));
        EXPECT_EQ(plan.indicesPerWire, 6 * 7 * c.dots - 12);
        EXPECT_EQ(plan.dotElements, int64_t{c.dots} * plan.batchSize);
    }
}

// Every length 0.1 .. 2000 and segment length 1.0 .. 30 in steps of 0.1: the
// plan's dots per wire are the kernel's reservation for a whole wire (begin 0,
// end 1), evaluated in float exactly as the shader does.
TEST(WireBatch, DotsPerWireMatchTheKernelOverASweep) {
    int64_t differFromDouble = 0;
    for (int segmentTenths = 10; segmentTenths <= 300; ++segmentTenths) {
        const float segment = static_cast<float>(segmentTenths) / 10.0f;
        for (int lengthTenths = 1; lengthTenths <= 20000; ++lengthTenths) {
            const float length = static_cast<float>(lengthTenths) / 10.0f;
            // Step 8 of the kernel with beginLen = 0 and endLen = length.
            const volatile float endOverSegment = length / segment;
            const volatile float beginOverSegment = 0.0f / segment;
            const uint32_t reserved = static_cast<uint32_t>(endOverSegment) + 2u -
                                      static_cast<uint32_t>(beginOverSegment);
            const int64_t dots = PlanWireBatches(length, segment, 7, 1, k256MiB).dotsPerWire;
            if (dots != int64_t{reserved}) {
                ADD_FAILURE() << length << " / " << segment << ": plan " << dots << ", kernel " << reserved;
                return;
            }
            if (static_cast<int64_t>(static_cast<double>(length) / static_cast<double>(segment)) + 2 != dots) {
                ++differFromDouble;
            }
        }
    }
    // The sweep holds the pairs where the arithmetic matters.
    EXPECT_GT(differFromDouble, 1000);
}

}  // namespace

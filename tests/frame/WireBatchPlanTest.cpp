// Batch sizing of the wires of one view, worked out by hand: per wire at
// most o = trunc(length / segment) + 2 dots, R (o + 2) tube vertices and
// (R o - 2) 6 indices (none for one radial segment, whose tube has no area);
// a wire's share of the largest buffer decides how many wires a batch holds.

#include "WireBatchPlan.h"

#include <PluginBase/Exception.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

constexpr int64_t k256MiB = 268435456;
constexpr int64_t k128MiB = 134217728;

TEST(WireBatchPlan, BatchesFollowTheLargestPerWireBuffer) {
    struct Case {
        std::string what;
        float length, segment;
        int32_t radial, wires;
        int64_t budget;
        int32_t dots, vertices, indices;
        int64_t bytes;
        int32_t batchSize, batchCount;
    };
    const Case cases[] = {
        // o = 22, vertices 7 * 24 = 168 (8064 bytes), indices (154 - 2) * 6 = 912 (3648 bytes).
        {"defaults, one batch", 200.0f, 10.0f, 7, 500, k256MiB, 22, 168, 912, 8064, 500, 1},
        {"the software device's budget", 200.0f, 10.0f, 7, 10000000, k128MiB, 22, 168, 912, 8064, 16644, 601},
        {"a budget of three wires", 200.0f, 10.0f, 7, 10, 3 * 8064 + 100, 22, 168, 912, 8064, 3, 4},
        // Two radial segments: indices (2o - 2) 6 = 12o - 12 with o = 3.
        {"a flat band", 10.0f, 10.0f, 2, 5, k256MiB, 3, 10, 24, 480, 5, 1},
        // A wire shorter than a segment still has two dots; one radial
        // segment writes no index, yet an index buffer of one element is
        // asked for.
        {"one radial segment", 0.0f, 1.0f, 1, 1, k256MiB, 2, 4, 0, 192, 1, 1},
        {"one radial segment, a wire shorter than a segment", 0.5f, 1.0f, 1, 500, k256MiB, 2, 4, 0, 192, 500, 1},
        {"no wires, no batch", 200.0f, 10.0f, 7, 0, k256MiB, 22, 168, 912, 8064, 0, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const WireBatchPlan plan = PlanWireBatches(test.length, test.segment, test.radial, test.wires, test.budget);
        EXPECT_EQ(plan.dotsPerWire, test.dots);
        EXPECT_EQ(plan.verticesPerWire, test.vertices);
        EXPECT_EQ(plan.indicesPerWire, test.indices);
        EXPECT_EQ(plan.bytesPerWire, test.bytes);
        EXPECT_EQ(plan.batchSize, test.batchSize);
        EXPECT_EQ(plan.batchCount, test.batchCount);
        if (plan.batchCount > 0) {
            // Every wire is in a batch, the last one not empty, and no
            // buffer of a batch exceeds the budget.
            const int64_t last = test.wires - int64_t{plan.batchCount - 1} * plan.batchSize;
            EXPECT_GT(last, 0);
            EXPECT_LE(last, plan.batchSize);
            EXPECT_LE(int64_t{48} * plan.verticesPerWire * plan.batchSize, test.budget);
            EXPECT_LE(int64_t{4} * plan.indicesPerWire * plan.batchSize, test.budget);
            EXPECT_LE(int64_t{32} * plan.dotsPerWire * plan.batchSize, test.budget);
            // What the frame asks for: every buffer at least one element.
            EXPECT_EQ(plan.wireElements, plan.batchSize);
            EXPECT_EQ(plan.dotElements, std::max<int64_t>(int64_t{plan.dotsPerWire} * plan.batchSize, 1));
            EXPECT_EQ(plan.vertexElements, std::max<int64_t>(int64_t{plan.verticesPerWire} * plan.batchSize, 1));
            EXPECT_EQ(plan.indexElements, std::max<int64_t>(int64_t{plan.indicesPerWire} * plan.batchSize, 1));
        }
    }
}

TEST(WireBatchPlan, ParameterValuesThatCannotBeBatchedFailByValue) {
    struct Case {
        std::string what;
        float length, segment;
        int32_t radial;
        std::string message;
    };
    const Case cases[] = {
        {"a wire longer than a batch buffer", 1000000.0f, 1.0f, 100,
         "A wire length of 1000000 with a segment length of 1 and 100 segments around needs 4800019200 bytes of tube "
         "buffers per wire, more than the 268435456 bytes a batch buffer may take"},
        {"more segments than 32-bit counts hold", 1e12f, 1.0f, 7,
         "A wire length of 1000000000000 with a segment length of 1 and 7 segments around needs 335999998625088 "
         "bytes of tube buffers per wire, more than the 268435456 bytes a batch buffer may take"},
        {"more segments than any count holds", 3e38f, 1.0f, 7,
         "A wire length of 3e+38 with a segment length of 1 and 7 segments around needs more than 268435456 bytes "
         "of tube buffers per wire, more than the 268435456 bytes a batch buffer may take"},
        {"a segment length below its floor", 200.0f, 0.0f, 7, "Invalid wire segment length of 0: it must be at least 1"},
        {"no radial segment", 200.0f, 10.0f, 0, "Invalid number of wire segments of 0: it must be at least 1"},
        {"a negative length", -50.0f, 10.0f, 7, "Invalid wire length of -50: it must be a number of at least 0"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        try {
            PlanWireBatches(test.length, test.segment, test.radial, 500, k256MiB);
            ADD_FAILURE() << "no exception";
        } catch (const nq::Exception& e) {
            EXPECT_NE(std::string(e.what()).find("\"" + test.message + "\""), std::string::npos) << e.what();
        }
    }
}

}  // namespace

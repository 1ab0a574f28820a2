// The tube passes on the Vulkan device: vertex and index counts per wire for
// several dot counts and radial segments, ring positions at the tube radius,
// vertices and indices equal to the CPU sweep, tubes in the order of the
// wires' batch indices whatever slots the records took, writes that stay
// inside each wire's range, and the dispatch and draw arguments the GPU
// derives.

#include <algorithm>
#include <cmath>
#include <map>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include <gtest/gtest.h>

#include "WireGpuFixture.h"
#include "WireTestSettings.h"

namespace wiretest {
namespace {

constexpr uint32_t kSentinel = 0xDEADBEEFu;

// Dots of wire `id` along a bent path; colour red carries id + 1 so the
// tube's vertices can be told apart. One dot has radius 0.
std::vector<WireDot> MakeDots(int id, int count) {
    std::vector<WireDot> dots;
    for (int k = 0; k < count; ++k) {
        const float t = static_cast<float>(k);
        WireDot dot;
        dot.pos = glm::vec3(20.0f * id + 10.0f * t, 5.0f * std::sin(0.7f * t + id), 3.0f * std::cos(0.4f * t) * t);
        dot.radius = k == count / 2 && count > 2 ? 0.0f : 1.0f + 0.25f * static_cast<float>(k % 3);
        dot.color = glm::vec4(static_cast<float>(id + 1), 0.25f, 0.5f, 1.0f);
        dots.push_back(dot);
    }
    return dots;
}

class GenerateTubeGpuTest : public WireGpuTest, public ::testing::WithParamInterface<int> {
protected:
    template <typename T>
    void Fill(Buffer& buffer, const std::vector<T>& values) {
        std::vector<uint8_t> bytes(buffer.GetSize(), 0);
        if (!values.empty()) {
            std::memcpy(bytes.data(), values.data(), std::min(bytes.size(), values.size() * sizeof(T)));
        }
        auto upload = vktest::MakeUpload(Device(), bytes);
        Record([&](nq::CommandListWrapper& list) { list.CopyBuffer(&buffer, upload.get()); });
    }

    // Loads the wires into the batch buffers as ComputeWire would leave them:
    // wire j (batch index j) in record slot slots[j], or slot j without
    // `slots`.
    void LoadWires(const std::vector<std::vector<WireDot>>& wires, int radialSegments,
                   const std::vector<uint32_t>& slots = {}) {
        int64_t maxDots = 2;
        std::vector<Wire> records(wires.size());
        std::vector<WireDot> dots;
        for (size_t j = 0; j < wires.size(); ++j) {
            const auto& wire = wires[j];
            maxDots = std::max<int64_t>(maxDots, static_cast<int64_t>(wire.size()));
            records.at(slots.empty() ? j : slots.at(j)) = {static_cast<uint32_t>(dots.size()),
                                                           static_cast<uint32_t>(wire.size()),
                                                           static_cast<uint32_t>(j), 0.0f};
            dots.insert(dots.end(), wire.begin(), wire.end());
        }
        mBatchWires = static_cast<int32_t>(wires.size());
        SizeBuffers(std::max<int64_t>(static_cast<int64_t>(wires.size()), 1), maxDots, radialSegments);
        Fill(*mWires, records);
        Fill(*mDots, dots);
        Fill(*mWireCounters, std::vector<uint32_t>{static_cast<uint32_t>(wires.size()),
                                                   static_cast<uint32_t>(dots.size()), 0u, 0u});
        Fill(*mIndices, std::vector<uint32_t>(mIndices->GetSize() / 4, kSentinel));
    }

    static GeometryConstants Geometry() {
        GeometryConstants geometry;
        geometry.mWorld = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(-50.0f, 30.0f, 200.0f)), 0.9f,
                                      glm::normalize(glm::vec3(0.2f, 1.0f, 0.4f)));
        geometry.mWorld = glm::scale(geometry.mWorld, glm::vec3(2.0f));
        geometry.mNormalWorld = glm::transpose(glm::inverse(geometry.mWorld));
        return geometry;
    }
};

TEST_P(GenerateTubeGpuTest, TubesOfEachWireAsTheSweepGivesThem) {
    const int R = GetParam();
    const std::vector<int> dotCounts = {2, 3, 5, 17, 2, 9};
    std::vector<std::vector<WireDot>> wires;
    for (size_t id = 0; id < dotCounts.size(); ++id) {
        wires.push_back(MakeDots(static_cast<int>(id), dotCounts[id]));
    }
    // The records in slots other than their batch indices, as threads that
    // arrive out of order leave them.
    LoadWires(wires, R, {3, 0, 5, 1, 4, 2});
    AllParameters parameters{};
    parameters.wire_wireSegments = R;
    const GeometryConstants geometry = Geometry();

    Record([&](nq::CommandListWrapper& list) { RecordTubes(list, parameters, geometry); });

    const auto counters = Read<VertIndCounters>(*mVertIndCounters, 1).at(0);
    const auto dispatch = Read<DispatchIndirectArguments>(*mGeometryArgs, 1).at(0);
    const auto draw = Read<DrawIndexedInstancedIndirectArguments>(*mDrawArgs, 1).at(0);
    const auto vertices = Read<Vertex>(*mVertices, counters.vertsCount);
    const auto allIndices = Read<uint32_t>(*mIndices, mIndices->GetSize() / 4);

    uint32_t expectedVertices = 0;
    uint32_t expectedIndices = 0;
    for (int n : dotCounts) {
        expectedVertices += static_cast<uint32_t>((n + 2) * R);
        expectedIndices += static_cast<uint32_t>(GetTubeIndexCount(n, R));
        if (R >= 2) {
            EXPECT_EQ(GetTubeIndexCount(n, R), 6 * n * R - 12) << n << " dots";
        }
    }
    EXPECT_EQ(counters.vertsCount, expectedVertices);
    EXPECT_EQ(counters.indsCount, expectedIndices);
    EXPECT_EQ(dispatch.mThreadGroupCountX, 1u);
    EXPECT_EQ(dispatch.mThreadGroupCountY, 1u);
    EXPECT_EQ(dispatch.mThreadGroupCountZ, 1u);
    EXPECT_EQ(draw.mIndexCountPerInstance, expectedIndices);
    EXPECT_EQ(draw.mInstanceCount, 1u);
    EXPECT_EQ(draw.mStartIndexLocation, 0u);
    EXPECT_EQ(draw.mBaseVertexLocation, 0);
    EXPECT_EQ(draw.mStartInstanceLocation, 0u);
    // Nothing is written past the indices reserved.
    for (size_t i = counters.indsCount; i < allIndices.size(); ++i) {
        ASSERT_EQ(allIndices[i], kSentinel) << "index " << i << " written outside every reservation";
    }
    ASSERT_EQ(vertices.size(), expectedVertices);

    // Vertex blocks by the wire id in their colour.
    std::map<int, uint32_t> firstVertex;
    for (uint32_t v = 0; v < vertices.size(); ++v) {
        const int id = static_cast<int>(std::lround(vertices[v].color.r)) - 1;
        ASSERT_GE(id, 0) << "vertex " << v << " was not written";
        firstVertex.try_emplace(id, v);
    }
    ASSERT_EQ(firstVertex.size(), wires.size());
    // The tubes follow one another in batch-index order, vertices and
    // indices alike.
    uint32_t nextVertex = 0;
    for (size_t id = 0; id < wires.size(); ++id) {
        EXPECT_EQ(firstVertex.at(static_cast<int>(id)), nextVertex) << "wire " << id;
        nextVertex += static_cast<uint32_t>(GetTubeVertexCount(dotCounts[id], R));
    }
    EXPECT_TRUE(std::is_sorted(allIndices.begin(), allIndices.begin() + counters.indsCount,
                               [&](uint32_t a, uint32_t b) {
                                   return vertices.at(a).color.r < vertices.at(b).color.r;
                               }))
        << "an index of a later wire comes before one of an earlier wire";
    for (size_t id = 0; id < wires.size(); ++id) {
        SCOPED_TRACE("wire " + std::to_string(id) + " with " + std::to_string(wires[id].size()) + " dots");
        const uint32_t base = firstVertex.at(static_cast<int>(id));
        const wireref::Tube tube = wireref::SweepTube(wires[id], R, geometry.mWorld, geometry.mNormalWorld);
        ASSERT_LE(base + tube.vertices.size(), vertices.size());
        const size_t n = wires[id].size();
        for (size_t v = 0; v < tube.vertices.size(); ++v) {
            const Vertex& got = vertices[base + v];
            EXPECT_LT(glm::length(got.pos - tube.vertices[v].pos), 0.001f) << "vertex " << v;
            EXPECT_LT(glm::length(got.normal - tube.vertices[v].normal), 0.0001f) << "vertex " << v;
            EXPECT_EQ(got.color, tube.vertices[v].color) << "vertex " << v;
            // Every ring lies at the tube radius (scaled by the world's 2)
            // around its dot: rings 0 .. n - 1, then the two caps.
            const size_t ringIndex = v / static_cast<size_t>(R);
            const WireDot& dot = ringIndex < n ? wires[id][ringIndex] : wires[id][ringIndex == n ? 0 : n - 1];
            const glm::vec3 centre(geometry.mWorld * glm::vec4(dot.pos, 1.0f));
            EXPECT_NEAR(glm::length(glm::vec3(got.pos) - centre), 2.0f * dot.radius, 0.0005f) << "vertex " << v;
            EXPECT_NEAR(glm::length(glm::vec3(got.normal)), 1.0f, 0.0001f) << "vertex " << v;
            EXPECT_EQ(got.normal.w, 0.0f);
            EXPECT_EQ(got.pos.w, 1.0f);
        }
        // The wire's indices: the run of indices into its vertex block.
        std::vector<uint32_t> run;
        for (uint32_t i = 0; i < counters.indsCount; ++i) {
            const uint32_t index = allIndices[i];
            if (index >= base && index < base + tube.vertices.size()) {
                run.push_back(index - base);
            }
        }
        EXPECT_EQ(run, tube.indices);
    }
}

INSTANTIATE_TEST_SUITE_P(RadialSegments, GenerateTubeGpuTest, ::testing::Values(1, 2, 3, 7),
                         [](const auto& info) { return "R" + std::to_string(info.param); });

TEST_F(GenerateTubeGpuTest, NoWireWrittenGivesNoGroupsAndNoIndices) {
    LoadWires({}, 7);
    AllParameters parameters{};
    parameters.wire_wireSegments = 7;

    Record([&](nq::CommandListWrapper& list) { RecordTubes(list, parameters, Geometry()); });

    const auto dispatch = Read<DispatchIndirectArguments>(*mGeometryArgs, 1).at(0);
    const auto draw = Read<DrawIndexedInstancedIndirectArguments>(*mDrawArgs, 1).at(0);
    EXPECT_EQ(dispatch.mThreadGroupCountX, 0u);
    EXPECT_EQ(dispatch.mThreadGroupCountY, 1u);
    EXPECT_EQ(draw.mIndexCountPerInstance, 0u);
    EXPECT_EQ(draw.mInstanceCount, 1u);
}

// Wire generation and the tube passes in one recording: the counts the
// tube pass reserves follow the wires the GPU wrote, and the dispatch
// covers every one of them (300 wires: two groups).
TEST_F(GenerateTubeGpuTest, TubesFollowTheGeneratedWires) {
    wireref::Inputs inputs = DefaultInputs(1);
    inputs.parameters.wireLengthRandomize = 0.8f;
    inputs.parameters.wire_wireSegments = 5;
    UploadTextures(inputs);
    const int32_t count = 300;
    SizeBuffers(PlanWireBatches(inputs.parameters.wireLength, inputs.parameters.wireSegmentLength, 5, count,
                                int64_t{1} << 28));

    Record([&](nq::CommandListWrapper& list) {
        RecordWires(list, inputs, 0, count);
        RecordTubes(list, inputs.parameters, Geometry());
    });

    const auto wires = ReadWires();
    ASSERT_EQ(wires.size(), static_cast<size_t>(count));
    uint32_t vertices = 0;
    uint32_t indices = 0;
    for (const GpuWire& wire : wires) {
        vertices += static_cast<uint32_t>(GetTubeVertexCount(wire.record.dotsCount, 5));
        indices += static_cast<uint32_t>(GetTubeIndexCount(wire.record.dotsCount, 5));
    }
    const auto counters = Read<VertIndCounters>(*mVertIndCounters, 1).at(0);
    EXPECT_EQ(counters.vertsCount, vertices);
    EXPECT_EQ(counters.indsCount, indices);
    EXPECT_EQ(Read<DispatchIndirectArguments>(*mGeometryArgs, 1).at(0).mThreadGroupCountX, 2u);
    EXPECT_EQ(Read<DrawIndexedInstancedIndirectArguments>(*mDrawArgs, 1).at(0).mIndexCountPerInstance, indices);

    // Every written wire is placed once, in batch-index order, its ranges
    // right after the previous wire's.
    const auto placements = Read<TubePlacement>(*mPlacements, wires.size());
    uint32_t vertexBase = 0;
    uint32_t indexBase = 0;
    for (size_t i = 0; i < placements.size(); ++i) {
        SCOPED_TRACE("placement " + std::to_string(i));
        ASSERT_LT(placements[i].wireSlot, wires.size());
        const Wire& record = wires[placements[i].wireSlot].record;
        EXPECT_EQ(record.batchIndex, i) << "all 300 wires are written, so the i-th placed is wire i";
        EXPECT_EQ(placements[i].vertexBase, vertexBase);
        EXPECT_EQ(placements[i].indexBase, indexBase);
        vertexBase += static_cast<uint32_t>(GetTubeVertexCount(record.dotsCount, 5));
        indexBase += static_cast<uint32_t>(GetTubeIndexCount(record.dotsCount, 5));
    }
}

// Wires of length 200 in segments of 1.6 reserve 127 dots each: the kernel
// divides in float, where 200 / 1.6 is 125 (in double it is 124.99999...).
// A batch filled to the size the plan allows (a budget of 64 wires) reads
// back counters within every buffer the plan sized, and the dots reserved
// are exactly the plan's dots per wire for every wire.
TEST_F(GenerateTubeGpuTest, AFullBatchStaysWithinEveryBufferThePlanSized) {
    wireref::Inputs inputs = DefaultInputs(0);
    inputs.parameters.wireLength = 200.0f;
    inputs.parameters.wireSegmentLength = 1.6f;
    inputs.parameters.wire_wireSegments = 5;
    UploadTextures(inputs);
    constexpr int32_t kWires = 200;
    const int64_t bytesPerWire = PlanWireBatches(200.0f, 1.6f, 5, kWires, int64_t{1} << 28).bytesPerWire;
    const WireBatchPlan plan = PlanWireBatches(200.0f, 1.6f, 5, kWires, 64 * bytesPerWire);
    ASSERT_EQ(plan.batchSize, 64);
    ASSERT_EQ(plan.dotsPerWire, 127);
    SizeBuffers(plan);
    ASSERT_EQ(mDots->GetSize(), uint64_t{64} * 127 * sizeof(WireDot));

    Record([&](nq::CommandListWrapper& list) {
        RecordWires(list, inputs, 0, plan.batchSize);
        RecordTubes(list, inputs.parameters, Geometry());
    });

    const WireCounters wires = Read<WireCounters>(*mWireCounters, 1).at(0);
    const VertIndCounters tubes = Read<VertIndCounters>(*mVertIndCounters, 1).at(0);
    EXPECT_EQ(wires.wiresCount, 64u) << "every wire of the batch is written";
    EXPECT_EQ(wires.wireDotsCount, 64u * 127u) << "each wire reserves the plan's dots per wire";
    EXPECT_LE(int64_t{wires.wiresCount}, plan.wireElements);
    EXPECT_LE(int64_t{wires.wireDotsCount}, plan.dotElements);
    EXPECT_LE(int64_t{tubes.vertsCount}, plan.vertexElements);
    EXPECT_LE(int64_t{tubes.indsCount}, plan.indexElements);
    // Every wire's dots lie inside the dot buffer, none beyond its reservation.
    uint64_t end = 0;
    for (const Wire& wire : Read<Wire>(*mWires, wires.wiresCount)) {
        EXPECT_LE(wire.dotsCount, 127u);
        end = std::max<uint64_t>(end, uint64_t{wire.dotsOffset} + wire.dotsCount);
    }
    EXPECT_LE(end, static_cast<uint64_t>(plan.dotElements));
}

// The plan forced one dot short of what the kernel counts, as on a device
// whose division truncates a quotient just below a whole number to that
// number: the kernel reserves no more than the plan's dots per wire, so the
// counters, the records, the dots, the tube vertices and indices all stay
// within the buffers the short plan sized (each followed by guard words that
// must stay untouched). A wire that needs every dot of its full reservation
// (205 / 10: the start, 20 steps and the end) ends one sample early and is
// otherwise the wire of the full plan, bit for bit; one whose last reserved
// dot is slack (200 / 1.6, 125 in float: 126 of 127 written) is unchanged.
TEST_F(GenerateTubeGpuTest, APlanOneDotShortOfTheKernelsCountBoundsEveryWrite) {
    struct Case {
        float length;
        float segment;
        int32_t kernelDots;  // uint(length / segment) + 2
        uint32_t fullDots;   // what each wire writes under the full plan
    };
    constexpr int32_t kWires = 64;
    constexpr int32_t kRadial = 5;
    for (const Case& c : {Case{205.0f, 10.0f, 22, 22u}, Case{200.0f, 1.6f, 127, 126u}}) {
        SCOPED_TRACE(std::to_string(c.length) + " / " + std::to_string(c.segment));
        wireref::Inputs inputs = DefaultInputs(0);
        inputs.parameters.wireLength = c.length;
        inputs.parameters.wireSegmentLength = c.segment;
        inputs.parameters.wire_wireSegments = kRadial;
        UploadTextures(inputs);
        const WireBatchPlan full = PlanWireBatches(c.length, c.segment, kRadial, kWires, int64_t{1} << 28);
        ASSERT_EQ(full.batchSize, kWires);
        ASSERT_EQ(full.dotsPerWire, c.kernelDots);
        WireBatchPlan shortPlan = full;
        shortPlan.dotsPerWire = full.dotsPerWire - 1;
        shortPlan.verticesPerWire = static_cast<int32_t>(GetTubeVertexCount(shortPlan.dotsPerWire, kRadial));
        shortPlan.indicesPerWire = static_cast<int32_t>(GetTubeIndexCount(shortPlan.dotsPerWire, kRadial));
        shortPlan.dotElements = int64_t{kWires} * shortPlan.dotsPerWire;
        shortPlan.vertexElements = int64_t{kWires} * shortPlan.verticesPerWire;
        shortPlan.indexElements = int64_t{kWires} * shortPlan.indicesPerWire;

        // Each wire's dots by batch index, as the given plan lets the GPU
        // write them.
        const auto run = [&](const WireBatchPlan& plan) {
            SizeBuffers(plan, 4096);
            Record([&](nq::CommandListWrapper& list) {
                RecordWires(list, inputs, 0, kWires);
                RecordTubes(list, inputs.parameters, Geometry());
            });
            std::map<uint32_t, std::vector<WireDot>> byIndex;
            for (GpuWire& wire : ReadWires()) {
                EXPECT_TRUE(byIndex.emplace(wire.record.batchIndex, std::move(wire.dots)).second);
            }
            return byIndex;
        };
        const auto whole = run(full);
        EXPECT_EQ(Read<WireCounters>(*mWireCounters, 1).at(0).wireDotsCount, uint32_t(kWires * c.kernelDots))
            << "the kernel's own count is the full plan's";
        const auto shortened = run(shortPlan);

        const uint32_t written = std::min(c.fullDots, static_cast<uint32_t>(shortPlan.dotsPerWire));
        const WireCounters wires = Read<WireCounters>(*mWireCounters, 1).at(0);
        const VertIndCounters tubes = Read<VertIndCounters>(*mVertIndCounters, 1).at(0);
        EXPECT_EQ(wires.wiresCount, uint32_t{kWires});
        EXPECT_EQ(int64_t{wires.wireDotsCount}, shortPlan.dotElements) << "each wire reserves the plan's dots";
        EXPECT_EQ(int64_t{tubes.vertsCount}, kWires * GetTubeVertexCount(written, kRadial));
        EXPECT_EQ(int64_t{tubes.indsCount}, kWires * GetTubeIndexCount(written, kRadial));
        EXPECT_LE(int64_t{tubes.vertsCount}, shortPlan.vertexElements);
        EXPECT_LE(int64_t{tubes.indsCount}, shortPlan.indexElements);
        EXPECT_EQ(Read<DrawIndexedInstancedIndirectArguments>(*mDrawArgs, 1).at(0).mIndexCountPerInstance,
                  tubes.indsCount);
        std::vector<bool> dotUsed(static_cast<size_t>(shortPlan.dotElements), false);
        for (const Wire& record : Read<Wire>(*mWires, wires.wiresCount)) {
            SCOPED_TRACE("wire " + std::to_string(record.batchIndex));
            ASSERT_EQ(record.dotsCount, written);
            ASSERT_LE(uint64_t{record.dotsOffset} + record.dotsCount, static_cast<uint64_t>(shortPlan.dotElements));
            for (uint32_t k = record.dotsOffset; k < record.dotsOffset + record.dotsCount; ++k) {
                EXPECT_FALSE(dotUsed[k]) << "dot " << k << " belongs to two wires";
                dotUsed[k] = true;
            }
        }
        ExpectGuardIntact(*mWires, static_cast<uint64_t>(shortPlan.wireElements) * sizeof(Wire), "WireBuffer");
        ExpectGuardIntact(*mWireSlots, static_cast<uint64_t>(shortPlan.wireElements) * 4, "WireSlots");
        ExpectGuardIntact(*mPlacements, static_cast<uint64_t>(shortPlan.wireElements) * sizeof(TubePlacement),
                          "TubePlacements");
        ExpectGuardIntact(*mDots, static_cast<uint64_t>(shortPlan.dotElements) * sizeof(WireDot), "WireDotsBuffer");
        ExpectGuardIntact(*mVertices, static_cast<uint64_t>(shortPlan.vertexElements) * sizeof(Vertex), "Vertexes");
        ExpectGuardIntact(*mIndices, static_cast<uint64_t>(shortPlan.indexElements) * 4, "Indexes");

        ASSERT_EQ(whole.size(), static_cast<size_t>(kWires));
        ASSERT_EQ(shortened.size(), static_cast<size_t>(kWires));
        for (const auto& [index, dots] : shortened) {
            const std::vector<WireDot>& wire = whole.at(index);
            ASSERT_EQ(wire.size(), c.fullDots);
            ASSERT_EQ(dots.size(), written);
            EXPECT_EQ(std::memcmp(dots.data(), wire.data(), dots.size() * sizeof(WireDot)), 0)
                << "wire " << index << " differs from the first " << written << " dots of its full form";
        }
    }
}

}  // namespace
}  // namespace wiretest

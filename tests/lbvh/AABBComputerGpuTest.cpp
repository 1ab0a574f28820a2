// Boxes on the device against the CPU: per-triangle boxes, the mesh box and
// the partial boxes each reduction pass leaves in the scratch buffers.

#include "BoundingVolumeGpuTest.h"

#include <PluginBase/RenderUtils/AABBComputer.h>

namespace {

using namespace lbvhtest;

// triangles is the count passed to ComputeTriangles, and strideFloats is the vertex size in
// floats, which is printed and named in bytes.
struct BoxCase {
    int32_t triangles;
    int32_t strideFloats;
};

void PrintTo(const BoxCase& value, std::ostream* out) {
    *out << value.triangles << " triangles, stride " << value.strideFloats * 4;
}


class AABBComputerGpuTest : public BoundingVolumeGpuTest, public ::testing::WithParamInterface<BoxCase> {};

// Counts groups of 256, rounded up: 257 boxes need 2 groups and 65,537 need 257.
int32_t Groups(int32_t count) {
    return (count + 255) / 256;
}

// The boxes of each run of 256 boxes.
std::vector<AABBMinMax> Partials(const std::vector<AABBMinMax>& boxes) {
    std::vector<AABBMinMax> partials;
    for (size_t first = 0; first < boxes.size(); first += 256) {
        partials.push_back(UnionOf(boxes, first, 256));
    }
    return partials;
}

TEST_P(AABBComputerGpuTest, BoxesEqualTheCpuAndEveryPassLeavesItsPartials) {
    const BoxCase param = GetParam();
    // Floats past the position are huge: a box that read them would show it.
    const Mesh mesh = RandomMesh(param.triangles, 17u + static_cast<uint32_t>(param.triangles), param.strideFloats,
                                 100.0f, 1e30f);
    auto buffers = Upload(mesh);
    // Each AABBMinMax takes 32 bytes, two corners of four floats each.
    auto triangleBoxes = MakeStorage(32ull * static_cast<uint64_t>(param.triangles), "triangle boxes");
    auto meshBox = MakeStorage(32, "mesh box");
    nq::AABBComputer computer(Device());

    Record([&](nq::CommandListWrapper& list) {
        computer.ComputeTriangles(list, buffers.indexes.get(), buffers.vertexes.get(), param.triangles,
                                  mesh.StrideBytes(), triangleBoxes.get(), meshBox.get());
    });

    const auto expected = TriangleBoxes(mesh);
    EXPECT_EQ(Read<AABBMinMax>(*triangleBoxes, expected.size()), expected);
    EXPECT_EQ(Read<AABBMinMax>(*meshBox, 1), std::vector<AABBMinMax>{UnionOf(expected, 0, expected.size())});

    // A single group reduces straight into meshBox, so no scratch buffer is made; otherwise buffer
    // 0 holds one partial box per group of triangle boxes.
    const int32_t groups = Groups(param.triangles);
    if (groups == 1) {
        EXPECT_EQ(computer.GetScratchBuffer(0), nullptr);
        EXPECT_EQ(computer.GetScratchBuffer(1), nullptr);
        return;
    }
    ASSERT_NE(computer.GetScratchBuffer(0), nullptr);
    const auto first = Partials(expected);
    EXPECT_EQ(Read<AABBMinMax>(*computer.GetScratchBuffer(0), first.size()), first);
    // Beyond 256 groups a second pass runs and buffer 1 holds its partials; for 65,537 triangles
    // that reduces 257 partials to 2.
    if (groups > 256) {
        const auto second = Partials(first);
        EXPECT_EQ(Read<AABBMinMax>(*computer.GetScratchBuffer(1), second.size()), second);
    }
}

// One pass (1, 256), two (257), three (65,537); strides of 12 and 16 bytes.
INSTANTIATE_TEST_SUITE_P(Triangles, AABBComputerGpuTest,
                         ::testing::Values(BoxCase{1, 4}, BoxCase{256, 3}, BoxCase{257, 4}, BoxCase{65537, 3}),
                         [](const auto& info) {
                             return std::to_string(info.param.triangles) + "Triangles" +
                                    std::to_string(info.param.strideFloats * 4) + "ByteStride";
                         });

TEST_F(BoundingVolumeGpuTest, PointBoxesAreTheirPositions) {
    const Mesh mesh = RandomMesh(100, 5u, 4, 50.0f, 1e30f);
    // With a stride of four floats, every fourth float starts a new point.
    const int32_t points = static_cast<int32_t>(mesh.vertexes.size() / 4);
    auto positions = MakeStorageWith(mesh.vertexes, "positions");
    auto boxes = MakeStorage(32ull * static_cast<uint64_t>(points), "point boxes");
    ComputePointAABB pass(Device());
    pass.SetConstants({points, mesh.StrideBytes()});
    pass.SetPositions(positions.get());
    pass.SetOutPointAABBs(boxes.get());

    Record([&](nq::CommandListWrapper& list) { pass.Dispatch(list, points, 1, 1); });

    std::vector<AABBMinMax> expected;
    for (int32_t i = 0; i < points; ++i) {
        const auto p = mesh.Position(static_cast<uint32_t>(i));
        // A point's box has identical min and max corners, with w set to 1.
        expected.push_back({{p[0], p[1], p[2], 1.0f}, {p[0], p[1], p[2], 1.0f}});
    }
    EXPECT_EQ(Read<AABBMinMax>(*boxes, expected.size()), expected);
}

}  // namespace

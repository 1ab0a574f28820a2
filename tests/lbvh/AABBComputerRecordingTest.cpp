// The box computer on a recording device: argument checks with their texts,
// the debug scope around every way out, and the buffers each reduction pass
// reads and writes.

#include <gtest/gtest.h>

#include <PluginBase/RenderUtils/AABBComputer.h>
#include <PluginBase/RenderUtils/CommandListWrapper.h>

#include "ExpectThrow.h"
#include "FakeRender.h"

#include <algorithm>
#include <functional>

namespace {

using namespace nq::test;

// Fixture whose device records each call as a text line. Tests take a log mark before the call
// under test and compare only the lines that follow it.
class AABBComputerRecordingTest : public ::testing::Test {
protected:
    // The size is clamped to at least one byte so that the zero-size argument cases still get a
    // real buffer.
    UniquePtr<Buffer> MakeBuffer(const char* name, uint64_t size) {
        return mDevice.CreateBuffer(name, std::max<uint64_t>(size, 1), HeapType::Default, {BufferUsage::Storage}, BufferState::Common,
                                    BufferFlags::AllowUnorderedAccess);
    }

    // "SRV in -> UAV out" for each reduce pass, with its dispatch.
    std::vector<std::string> ReducePasses(size_t mark) const {
        std::vector<std::string> passes;
        std::string current;
        // Only the input SRV in slot 1 and the output UAV in slot 2 are kept; each Dispatch closes
        // the pass collected so far, and all other compute lines are dropped.
        for (const auto& line : mDevice.Lines(mark, "compute.")) {
            if (line.rfind("compute.SRV(1, ", 0) == 0 || line.rfind("compute.UAV(2, ", 0) == 0) {
                current += line.substr(std::string("compute.").size()) + " ";
            } else if (line.rfind("compute.Dispatch(", 0) == 0) {
                passes.push_back(current + line.substr(std::string("compute.").size()));
                current.clear();
            }
        }
        return passes;
    }

    FakeRender mRender{kWithOneDevice};
    FakeDevice& mDevice = *mRender.mDevice;
    // Made before the list: the list's finished callbacks return constant
    // slots to the computer's passes.
    nq::AABBComputer mComputer{mDevice};
    UniquePtr<CommandList> mList = mDevice.MakeCommandList("List");
    nq::CommandListWrapper mWrapper{*mList};
};

struct ArgumentCase {
    // name labels the case in the test names, and the byte counts size each buffer created before
    // the call.
    const char* name;
    int32_t triangles;
    int32_t stride;
    uint64_t indexBytes;
    uint64_t vertexBytes;
    uint64_t boxBytes;
    uint64_t meshBoxBytes;
    const char* message;
};

void PrintTo(const ArgumentCase& value, std::ostream* out) {
    *out << value.name;
}


class AABBArgumentTest : public AABBComputerRecordingTest, public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(AABBArgumentTest, FailsBeforeAnyDispatchAndClosesItsScope) {
    const ArgumentCase param = GetParam();
    auto indexes = MakeBuffer("Indexes", param.indexBytes);
    auto vertexes = MakeBuffer("Vertexes", param.vertexBytes);
    auto boxes = MakeBuffer("Boxes", param.boxBytes);
    auto meshBox = MakeBuffer("MeshBox", param.meshBoxBytes);
    // The log position before the call, so only the lines recorded by the call itself are
    // compared.
    const size_t mark = mDevice.mLog.size();

    EXPECT_TRUE(Throws(
        [&] {
            mComputer.ComputeTriangles(mWrapper, indexes.get(), vertexes.get(), param.triangles, param.stride,
                                      boxes.get(), meshBox.get());
        },
        param.message));
    // Only the debug event pair is logged: each argument check throws before any binding or
    // dispatch, and the scope is still ended on the way out.
    EXPECT_EQ(mDevice.Lines(mark), (std::vector<std::string>{"BeginEvent(Compute AABB)", "EndEvent"}));
}

// Ten triangles of 16-byte vertices need 120 index bytes, 16 vertex bytes,
// 320 box bytes and 32 mesh-box bytes; each case breaks the first check it
// names and keeps the later ones satisfied or not, as the order requires.
INSTANTIATE_TEST_SUITE_P(
    Arguments, AABBArgumentTest,
    ::testing::Values(
        ArgumentCase{"NoTriangles", 0, 16, 120, 16, 320, 32, "AABB::Compute: triangleCount <= 0"},
        ArgumentCase{"NegativeTriangles", -3, 0, 0, 0, 0, 0, "AABB::Compute: triangleCount <= 0"},
        ArgumentCase{"ZeroStride", 10, 0, 0, 0, 0, 0, "AABB::Compute: vertexStructSizeBytes <= 0"},
        ArgumentCase{"IndexesShort", 10, 16, 119, 0, 0, 0,
                     "AABB::Compute: inIndexes buffer is too small for input range"},
        ArgumentCase{"VertexesShort", 10, 16, 120, 15, 0, 0,
                     "AABB::Compute: inVertexes buffer is too small for one vertex"},
        ArgumentCase{"BoxesShort", 10, 16, 120, 16, 319, 0, "AABB::Compute: outTriangleAABBs buffer is too small"},
        ArgumentCase{"MeshBoxShort", 10, 16, 120, 16, 320, 31,
                     "AABB::Compute: outAABB buffer is too small for AABBMinMax"},
        // 200,000,000 triangles need 2.4e9 index bytes: no 32-bit wrap-around.
        ArgumentCase{"IndexBytesBeyond32Bits", 200000000, 16, 4096, 16, 320, 32,
                     "AABB::Compute: inIndexes buffer is too small for input range"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AABBComputerRecordingTest, NullBuffersFailByName) {
    auto buffer = MakeBuffer("Any", 4096);
    // The first call nulls only outAABB and the second only the index buffer, so each message
    // names the one missing buffer.
    EXPECT_TRUE(Throws(
        [&] { mComputer.ComputeTriangles(mWrapper, buffer.get(), buffer.get(), 1, 12, buffer.get(), nullptr); },
        "AABB::Compute: outAABB buffer is null"));
    EXPECT_TRUE(Throws(
        [&] { mComputer.ComputeTriangles(mWrapper, nullptr, buffer.get(), 1, 12, buffer.get(), buffer.get()); },
        "AABB::Compute: inIndexes buffer is null"));
}

struct RoutingCase {
    // count is the number of boxes fed to Reduce; passes holds the expected "SRV UAV Dispatch"
    // line of each pass, in order.
    int32_t count;
    std::vector<std::string> passes;
};

void PrintTo(const RoutingCase& value, std::ostream* out) {
    *out << value.count << " boxes";
}


class AABBReduceRoutingTest : public AABBComputerRecordingTest, public ::testing::WithParamInterface<RoutingCase> {};

TEST_P(AABBReduceRoutingTest, PassesAlternateScratchBuffersAndEndInTheOutput) {
    auto input = MakeBuffer("In", 32);
    auto output = MakeBuffer("Out", 32);
    const size_t mark = mDevice.mLog.size();
    mComputer.Reduce(mWrapper, input.get(), GetParam().count, output.get());
    EXPECT_EQ(ReducePasses(mark), GetParam().passes);
}

// Each pass reads the previous output and dispatches ceil(n/256) groups, alternating
// AABBMinMaxBuffer0 and AABBMinMaxBuffer1 until one group remains, which writes Out. For example,
// 16,777,217 (256³+1) gives 65,537, 257, 2 and then 1 group, writing buffer 0, buffer 1, buffer 0
// and then Out.
INSTANTIATE_TEST_SUITE_P(
    Counts, AABBReduceRoutingTest,
    ::testing::Values(
        RoutingCase{1, {"SRV(1, In, 0) UAV(2, Out, 0) Dispatch(1, 1, 1, 256, 1, 1)"}},
        RoutingCase{256, {"SRV(1, In, 0) UAV(2, Out, 0) Dispatch(1, 1, 1, 256, 1, 1)"}},
        RoutingCase{257,
                    {"SRV(1, In, 0) UAV(2, AABBMinMaxBuffer0, 0) Dispatch(2, 1, 1, 256, 1, 1)",
                     "SRV(1, AABBMinMaxBuffer0, 0) UAV(2, Out, 0) Dispatch(1, 1, 1, 256, 1, 1)"}},
        RoutingCase{65536,
                    {"SRV(1, In, 0) UAV(2, AABBMinMaxBuffer0, 0) Dispatch(256, 1, 1, 256, 1, 1)",
                     "SRV(1, AABBMinMaxBuffer0, 0) UAV(2, Out, 0) Dispatch(1, 1, 1, 256, 1, 1)"}},
        RoutingCase{65537,
                    {"SRV(1, In, 0) UAV(2, AABBMinMaxBuffer0, 0) Dispatch(257, 1, 1, 256, 1, 1)",
                     "SRV(1, AABBMinMaxBuffer0, 0) UAV(2, AABBMinMaxBuffer1, 0) Dispatch(2, 1, 1, 256, 1, 1)",
                     "SRV(1, AABBMinMaxBuffer1, 0) UAV(2, Out, 0) Dispatch(1, 1, 1, 256, 1, 1)"}},
        RoutingCase{16777217,
                    {"SRV(1, In, 0) UAV(2, AABBMinMaxBuffer0, 0) Dispatch(65537, 1, 1, 256, 1, 1)",
                     "SRV(1, AABBMinMaxBuffer0, 0) UAV(2, AABBMinMaxBuffer1, 0) Dispatch(257, 1, 1, 256, 1, 1)",
                     "SRV(1, AABBMinMaxBuffer1, 0) UAV(2, AABBMinMaxBuffer0, 0) Dispatch(2, 1, 1, 256, 1, 1)",
                     "SRV(1, AABBMinMaxBuffer0, 0) UAV(2, Out, 0) Dispatch(1, 1, 1, 256, 1, 1)"}}),
    [](const auto& info) { return std::to_string(info.param.count); });

TEST_F(AABBComputerRecordingTest, ScratchBuffersOnlyGrow) {
    auto input = MakeBuffer("In", 32ull * 70000);
    auto output = MakeBuffer("Out", 32);
    // Returns the buffer creations logged since the given mark.
    const auto created = [&](size_t mark) { return mDevice.Lines(mark, "create Buffer"); };

    size_t mark = mDevice.mLog.size();
    // 300 boxes make 2 groups, so each scratch buffer is 2 × 32 = 64 bytes; both buffers are
    // created even though this count needs only one scratch pass.
    mComputer.Reduce(mWrapper, input.get(), 300, output.get());
    EXPECT_EQ(created(mark), (std::vector<std::string>{"create Buffer AABBMinMaxBuffer0 of 64",
                                                       "create Buffer AABBMinMaxBuffer1 of 64"}));
    mark = mDevice.mLog.size();
    // 257 boxes also need 2 partials, which fit in the existing 64 bytes, so no buffer is created.
    mComputer.Reduce(mWrapper, input.get(), 257, output.get());
    EXPECT_TRUE(created(mark).empty());
    mark = mDevice.mLog.size();
    // 70,000 boxes need 274 partials, or 274 × 32 = 8768 bytes, so both buffers are replaced at
    // the new size.
    mComputer.Reduce(mWrapper, input.get(), 70000, output.get());
    EXPECT_EQ(created(mark), (std::vector<std::string>{"create Buffer AABBMinMaxBuffer0 of 8768",
                                                       "create Buffer AABBMinMaxBuffer1 of 8768"}));
    EXPECT_EQ(mComputer.GetScratchBuffer(0)->GetSize(), 8768u);
}

}  // namespace

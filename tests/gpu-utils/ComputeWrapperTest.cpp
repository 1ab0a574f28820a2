// The compute wrapper base through the position transform on a recording
// device: group counts, barriers before the pass, variants and bindings.

#include <gtest/gtest.h>

#include <PluginBase/Render/ThreadResourcesCache.h>
#include <PluginBase/RenderUtils/CommandListWrapper.h>
#include <PluginBase/RenderUtils/TransformPosition.h>

#include "ExpectThrow.h"
#include "FakeRender.h"

namespace {

using namespace nq::test;
using nq::CommandListWrapper;

// Every test runs inside the device's context for the current thread, begun in SetUp and ended in
// TearDown.
class ComputeWrapperTest : public ::testing::Test {
protected:
    void SetUp() override { mDevice.BeginUsingContextByCurrentThread(); }
    void TearDown() override { mDevice.EndUsingContextByCurrentThread(); }

    UniquePtr<Buffer> MakeBuffer(const char* name, BufferState state = BufferState::Common) {
        return mDevice.CreateBuffer(name, 4096, HeapType::Default, {BufferUsage::Storage}, state, BufferFlags::None);
    }

    FakeRender mRender{kWithOneDevice};
    FakeDevice& mDevice = *mRender.mDevice;
};

// The thread count asked of Dispatch and the group count the recorded dispatch must show.
struct GroupCase {
    int32_t threads;
    uint32_t groups;
};

class GroupCountTest : public ComputeWrapperTest, public ::testing::WithParamInterface<GroupCase> {};

// Groups are 256 threads wide, and the group count is the thread count divided by 256, rounded up.
// For example, 257 threads need 2 groups, and 0 threads give a dispatch of 0 groups.
TEST_P(GroupCountTest, DispatchCoversTheThreadsWithWholeGroups) {
    auto input = MakeBuffer("In");
    auto output = MakeBuffer("Out");
    TransformPosition transform(mDevice);
    transform.SetInputBuffer(input.get(), 0);
    transform.SetOutputBuffer(output.get(), 0);
    auto list = mDevice.MakeCommandList("List");
    CommandListWrapper wrapper(*list);
    const size_t mark = mDevice.mLog.size();
    transform.Dispatch(wrapper, GetParam().threads, 1, 1);
    EXPECT_EQ(mDevice.Lines(mark, "compute.Dispatch"),
              (std::vector<std::string>{fmt::format("compute.Dispatch({}, 1, 1, 256, 1, 1)", GetParam().groups)}));
}

INSTANTIATE_TEST_SUITE_P(Threads, GroupCountTest,
                         ::testing::Values(GroupCase{0, 0}, GroupCase{1, 1}, GroupCase{256, 1}, GroupCase{257, 2}));

// Barriers for the input and output are recorded on the copy encoder, which closes before any
// compute work. The shader library, root signature and pipeline are created on the first Dispatch.
// The binding offsets 16 and 32 reach the SRV and UAV unchanged. Ten threads make one group.
TEST_F(ComputeWrapperTest, DispatchRecordsBarriersThenPipelineBindingsAndWork) {
    auto input = MakeBuffer("In");
    auto output = MakeBuffer("Out");
    TransformPosition transform(mDevice);
    transform.SetInputBuffer(input.get(), 16);
    transform.SetOutputBuffer(output.get(), 32);
    auto list = mDevice.MakeCommandList("List");
    CommandListWrapper wrapper(*list);
    const size_t mark = mDevice.mLog.size();
    transform.Dispatch(wrapper, 10, 1, 1);
    const auto lines = mDevice.Lines(mark);
    const std::vector<std::string> expected = {
        "copy.Open",
        "copy.BufferTransition(In, 3, 0, 11)",
        "copy.BufferTransition(Out, 5, 0, 11)",
        "copy.End",
        "create ShaderLibrary TransformPosition []",
        "create RootSignature TransformPositionRootSignature",
        "root TransformPositionRootSignature: CBV b0 binding 0 visibility 0",
        "root TransformPositionRootSignature: SRV t0 binding 1 visibility 0",
        "root TransformPositionRootSignature: UAV u0 binding 2 visibility 0",
        "create ComputePipelineState TransformPositionPipelineState",
        "compute.Open",
        "compute.Pipeline(TransformPositionPipelineState)",
        "compute.RootSignature(TransformPositionRootSignature)",
        "compute.CBV(0, TransformPositionConstants16, 0)",
        "compute.SRV(1, In, 16)",
        "compute.UAV(2, Out, 32)",
        "compute.Dispatch(1, 1, 1, 256, 1, 1)",
        "compute.End",
    };
    EXPECT_EQ(lines, expected);

    // A second pass: the input stays readable, the output gets a
    // write-after-write barrier; the pipeline is reused.
    const size_t second = mDevice.mLog.size();
    // Only the output gets a barrier this time, and the empty "create" lines show the pipeline was
    // not rebuilt.
    transform.Dispatch(wrapper, 10, 1, 1);
    EXPECT_EQ(mDevice.Lines(second, "copy."),
              (std::vector<std::string>{"copy.Open", "copy.BufferUAV(Out)", "copy.End"}));
    EXPECT_TRUE(mDevice.Lines(second, "create").empty());
}

// In-place mode compiles the library with NQ_MODIFY_POSITION=1. Its root signature drops the SRV,
// so the read-write buffer's UAV moves to binding 1.
TEST_F(ComputeWrapperTest, InPlaceIsASecondVariantWithItsOwnBindings) {
    auto positions = MakeBuffer("Positions");
    TransformPosition transform(mDevice);
    transform.mInPlace = true;
    transform.mReadWriteBuffer = positions.get();
    EXPECT_EQ(transform.GetVariantKey(), "{NQ_MODIFY_POSITION=1}");
    auto list = mDevice.MakeCommandList("List");
    CommandListWrapper wrapper(*list);
    const size_t mark = mDevice.mLog.size();
    transform.Dispatch(wrapper, 3, 1, 1);
    EXPECT_EQ(mDevice.Lines(mark, "create ShaderLibrary"),
              (std::vector<std::string>{"create ShaderLibrary TransformPosition [NQ_MODIFY_POSITION=1]"}));
    EXPECT_EQ(mDevice.Lines(mark, "root"),
              (std::vector<std::string>{"root TransformPositionRootSignature: CBV b0 binding 0 visibility 0",
                                        "root TransformPositionRootSignature: UAV u0 binding 1 visibility 0"}));
    EXPECT_EQ(mDevice.Lines(mark, "compute.UAV"), (std::vector<std::string>{"compute.UAV(1, Positions, 0)"}));

    // Back to the default variant, whose key is empty. The count is still 1 because only the
    // in-place variant was built in this test.
    transform.mInPlace = false;
    EXPECT_EQ(transform.GetVariantKey(), "");
    EXPECT_EQ(transform.GetVariantCount(), 1u);
}

// A missing output binding throws before any copy line is logged, so no barrier is recorded for a
// dispatch that cannot run.
TEST_F(ComputeWrapperTest, MissingBindingFailsBeforeAnyBarrier) {
    auto input = MakeBuffer("In");
    TransformPosition transform(mDevice);
    transform.SetInputBuffer(input.get(), 0);
    auto list = mDevice.MakeCommandList("List");
    CommandListWrapper wrapper(*list);
    const size_t mark = mDevice.mLog.size();
    EXPECT_TRUE(Throws([&] { transform.Dispatch(wrapper, 1, 1, 1); }, "Root parameter _OutBuffer was not set"));
    EXPECT_TRUE(mDevice.Lines(mark, "copy.").empty());
}

TEST_F(ComputeWrapperTest, FailedVariantIsRetriedOnTheNextCall) {
    auto input = MakeBuffer("In");
    auto output = MakeBuffer("Out");
    TransformPosition transform(mDevice);
    transform.SetInputBuffer(input.get(), 0);
    transform.SetOutputBuffer(output.get(), 0);
    // With this set to 1 the first pipeline build fails and the next one succeeds.
    mDevice.mFailLibraries = 1;
    EXPECT_THROW(transform.GetPipeline(), nq::Exception);
    // A failed build is not kept as a variant, so the next GetPipeline call tries again.
    EXPECT_EQ(transform.GetVariantCount(), 0u);
    EXPECT_NE(transform.GetPipeline().mPipelineState, nullptr);
    EXPECT_EQ(transform.GetVariantCount(), 1u);
}

TEST_F(ComputeWrapperTest, IndirectDispatchMovesTheArgumentsFirst) {
    auto input = MakeBuffer("In");
    auto output = MakeBuffer("Out");
    auto arguments = MakeBuffer("Args", BufferState::UnorderedAccess);
    TransformPosition transform(mDevice);
    transform.SetInputBuffer(input.get(), 0);
    transform.SetOutputBuffer(output.get(), 0);
    auto list = mDevice.MakeCommandList("List");
    CommandListWrapper wrapper(*list);
    const size_t mark = mDevice.mLog.size();
    // The argument buffer is moved first, before the input and output, and the dispatch reads its
    // arguments from Args at offset 16.
    transform.DispatchIndirect(wrapper, *arguments, 16);
    EXPECT_EQ(mDevice.Lines(mark, "copy."),
              (std::vector<std::string>{"copy.Open", "copy.BufferTransition(Args, 4, 0, 1)",
                                        "copy.BufferTransition(In, 3, 0, 11)", "copy.BufferTransition(Out, 5, 0, 11)",
                                        "copy.End"}));
    EXPECT_EQ(mDevice.Lines(mark, "compute.Dispatch"),
              (std::vector<std::string>{"compute.DispatchIndirect(Args, 16)"}));
}

// Compute takes precedence over vertex, and vertex over pixel. An empty set of shader types
// throws.
TEST(ParametersUsingStage, ComputeWinsThenVertexThenPixel) {
    using Stage = nq::ShaderWrapperBase::ParametersUsing;
    EXPECT_EQ(Stage::GetStage({ShaderType::Vertex, ShaderType::Compute}), PipelineStage::ComputeShader);
    EXPECT_EQ(Stage::GetStage({ShaderType::Vertex, ShaderType::Pixel}), PipelineStage::VertexShader);
    EXPECT_EQ(Stage::GetStage({ShaderType::Pixel}), PipelineStage::PixelShader);
    EXPECT_TRUE(Throws([] { Stage::GetStage({}); }, "Unexpected set of shader types"));
}

}  // namespace

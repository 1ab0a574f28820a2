// Barrier decisions and their order on the command-list wrapper's one copy
// encoder, followed on a recording device.

#include <gtest/gtest.h>

#include <PluginBase/RenderUtils/CommandListWrapper.h>

#include "FakeRender.h"

namespace {

using namespace nq::test;
using nq::CommandListWrapper;

class CommandListWrapperTest : public ::testing::Test {
protected:
    UniquePtr<Buffer> MakeBuffer(const char* name, BufferState state) {
        return mDevice.CreateBuffer(name, 64, HeapType::Default, {BufferUsage::Storage}, state, BufferFlags::None);
    }
    UniquePtr<Texture> MakeTexture(const char* name, TextureState state) {
        TextureDescription description;
        description.format = Format::R8G8B8A8Unorm;
        description.width = 4;
        description.height = 4;
        return mDevice.CreateTexture(name, description, HeapType::Default, state);
    }
    std::vector<std::string> Recorded() { return mDevice.Lines(mMark); }
    // Tests call this after creating their resources, so Recorded only returns lines the wrapper
    // logged from then on.
    void Mark() { mMark = mDevice.mLog.size(); }

    FakeRender mRender{kWithOneDevice};
    FakeDevice& mDevice = *mRender.mDevice;
    // Members initialise in declaration order, and this initialiser uses mDevice, which is bound
    // on the line above.
    UniquePtr<CommandList> mList = mDevice.MakeCommandList("List");
    size_t mMark = 0;
};

// Both transitions share one copy encoder, which opens at the first and closes only at
// EndCopyEncoding. The second transition's source stage (11) equals the first one's destination
// stage.
TEST_F(CommandListWrapperTest, BufferSourceStageIsTheLastRecordedDestination) {
    auto buffer = MakeBuffer("B", BufferState::Common);
    Mark();
    CommandListWrapper wrapper(*mList);
    wrapper.TransitionBuffer(buffer.get(), BufferState::GenericRead, PipelineStage::ComputeShader);
    wrapper.TransitionBuffer(buffer.get(), BufferState::UnorderedAccess, PipelineStage::VertexShader);
    wrapper.EndCopyEncoding();
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"copy.Open", "copy.BufferTransition(B, 3, 0, 11)",
                                                    "copy.BufferTransition(B, 5, 11, 3)", "copy.End"}));
    EXPECT_EQ(wrapper.GetRecordedStage(buffer.get()), PipelineStage::VertexShader);
    EXPECT_FALSE(wrapper.HasPendingCopyEncoder());
}

// A read-only state requested again records nothing, while UnorderedAccess to UnorderedAccess
// records a UAV barrier. No copy.Open appears because the first transition opened the encoder
// before the mark.
TEST_F(CommandListWrapperTest, SameStateRecordsNothingExceptUnorderedAccess) {
    auto read = MakeBuffer("R", BufferState::GenericRead);
    auto written = MakeBuffer("W", BufferState::Common);
    CommandListWrapper wrapper(*mList);
    wrapper.TransitionBuffer(written.get(), BufferState::UnorderedAccess, PipelineStage::ComputeShader);
    Mark();
    wrapper.TransitionBuffer(read.get(), BufferState::GenericRead, PipelineStage::PixelShader);
    wrapper.TransitionBuffer(written.get(), BufferState::UnorderedAccess, PipelineStage::VertexShader);
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"copy.BufferUAV(W)"}));
    // The write-after-write barrier leaves the recorded stage alone.
    EXPECT_EQ(wrapper.GetRecordedStage(written.get()), PipelineStage::ComputeShader);
    // A buffer that was never transitioned reports TopOfPipe as its recorded stage.
    EXPECT_EQ(wrapper.GetRecordedStage(read.get()), PipelineStage::TopOfPipe);
    // Closes the encoder the transitions left open.
    wrapper.EndCopyEncoding();
}

// Textures take no stage. A same-state read transition records nothing, UnorderedAccess again gets
// a UAV barrier, and a real state change gets a transition.
TEST_F(CommandListWrapperTest, TexturesGetTransitionsOrUnorderedAccessBarriers) {
    auto shaderResource = MakeTexture("S", TextureState::ShaderResource);
    auto unordered = MakeTexture("U", TextureState::UnorderedAccess);
    auto common = MakeTexture("C", TextureState::Common);
    Mark();
    CommandListWrapper wrapper(*mList);
    wrapper.TransitionTexture(shaderResource.get(), TextureState::ShaderResource);
    wrapper.TransitionTexture(unordered.get(), TextureState::UnorderedAccess);
    wrapper.TransitionTexture(common.get(), TextureState::RenderTarget);
    wrapper.EndCopyEncoding();
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"copy.Open", "copy.TextureUAV(U)", "copy.TextureTransition(C, 4)",
                                                    "copy.End"}));
}

// CopyBuffer opens its own encoder, moves both buffers, copies, and ends the encoder itself. No
// EndCopyEncoding call is needed, and both buffers are left recorded at the Transfer stage.
TEST_F(CommandListWrapperTest, CopyBufferTransitionsBothThenCopiesAndCloses) {
    auto destination = MakeBuffer("D", BufferState::UnorderedAccess);
    auto source = MakeBuffer("S", BufferState::GenericRead);
    Mark();
    CommandListWrapper wrapper(*mList);
    wrapper.CopyBuffer(destination.get(), source.get());
    EXPECT_EQ(Recorded(),
              (std::vector<std::string>{"copy.Open", "copy.BufferTransition(D, 1, 0, 12)",
                                        "copy.BufferTransition(S, 2, 0, 12)", "copy.CopyBuffer(D, S)", "copy.End"}));
    EXPECT_EQ(wrapper.GetRecordedStage(destination.get()), PipelineStage::Transfer);
    EXPECT_EQ(wrapper.GetRecordedStage(source.get()), PipelineStage::Transfer);
    EXPECT_FALSE(wrapper.HasPendingCopyEncoder());
}

// Each copy opens and ends its own encoder. The second copy records no buffer barrier because B is
// already in the state the first copy moved it to. The texture already in CopyDest gets no barrier
// either.
TEST_F(CommandListWrapperTest, CopyToTextureSkipsTheTextureBarrierWhenAlreadyCopyDest) {
    auto texture = MakeTexture("T", TextureState::CopyDest);
    auto other = MakeTexture("O", TextureState::ShaderResource);
    auto buffer = MakeBuffer("B", BufferState::Common);
    Mark();
    CommandListWrapper wrapper(*mList);
    wrapper.CopyToTextureFromBuffer(texture.get(), {}, buffer.get(), 16);
    wrapper.CopyToTextureFromBuffer(other.get(), {}, buffer.get(), 0);
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"copy.Open", "copy.BufferTransition(B, 2, 0, 12)",
                                                    "copy.CopyToTexture(T, B, 16)", "copy.End", "copy.Open",
                                                    "copy.TextureTransition(O, 7)", "copy.CopyToTexture(O, B, 0)",
                                                    "copy.End"}));
}

TEST_F(CommandListWrapperTest, EndWithNothingPendingAndMarkers) {
    Mark();
    CommandListWrapper wrapper(*mList);
    // With nothing pending this records nothing, and the expected lines contain no copy.End.
    wrapper.EndCopyEncoding();
    {
        // The marker logs BeginEvent on construction and EndEvent when the block closes, with no
        // copy. prefix.
        nq::ScopedMarker marker(wrapper, "Pass");
    }
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"BeginEvent(Pass)", "EndEvent"}));
}

}  // namespace

// The render wrapper base on a recording device: barriers before the pass,
// render passes and pipelines cached by their key texts, descriptor tables
// per command list, and its failures.

#include <gtest/gtest.h>

#include <PluginBase/RenderUtils/CommandListWrapper.h>
#include <PluginBase/RenderUtils/RenderShaderWrapperBase.h>

#include "ExpectThrow.h"
#include "FakeRender.h"

namespace {

using namespace nq::test;
using nq::CommandListWrapper;

// A draw that reads one buffer in its vertex and pixel shaders and samples a
// texture in its pixel shader.
class TestDraw : public nq::RenderShaderWrapperBase {
public:
    // "TestDraw" prefixes every object the base creates, as the log's TestDrawRootSignature,
    // TestDrawRenderPass and TestDrawPipelineState show.
    explicit TestDraw(Device& device) : RenderShaderWrapperBase(device, "TestDraw") {}

    DefineSet GetDefines() override { return {}; }
    void DefineRootSignature(RootSignature& signature) override {
        // Root index 0 is a buffer view at register 0 for all stages; SetRootParameters binds
        // _Data at this index, logged as graphics.SRV(0, Data, 0).
        signature.AddShaderResourceBufferView(0, 0, ShaderVisibility::All);
        // Root index 1 is a table of one texture range for the pixel stage; binding _Image through
        // it allocates a heap range, writes the view and logs graphics.Table(1, ...).
        signature.AddDescriptorTable({{DescriptorRangeType::ShaderResourceTexture, 1, 1, 1}}, ShaderVisibility::Pixel);
    }
    void DeclareParametersUsing(ParametersUsing& parametersUsing) override {
        // _Data is declared for two stages, yet the Draw log holds one BufferTransition for Data,
        // recorded before the pass opens.
        parametersUsing.UseShaderResourceBuffer("_Data", mData, ShaderType::Vertex);
        parametersUsing.UseShaderResourceBuffer("_Data", mData, ShaderType::Pixel);
        parametersUsing.UseShaderResourceTexture("_Image", mImage, ShaderType::Pixel);
    }
    // The indices here must match the root signature's order: 0 for the buffer and 1 for the
    // texture table.
    void SetRootParameters(GraphicsAndComputeCommandEncoderBase& encoder) override {
        SetShaderResourceBuffer(encoder, "_Data", 0, mData, 0);
        SetShaderResourceTexture(encoder, "_Image", 1, mImage);
    }
    // A stride of 8 fits the R32G32Float position used by the VertexInput test, and it shows as
    // the fourth value of graphics.VertexBuffer.
    int32_t GetVertexStride() override { return 8; }

    // Set by the fixture in SetUp; the fixture owns the resources they point at.
    Buffer* mData = nullptr;
    Texture* mImage = nullptr;
};

class RenderWrapperTest : public ::testing::Test {
protected:
    // The descriptor heaps that Draw uses come from the current thread's context, so this thread
    // takes it before every test and gives it back in TearDown.
    void SetUp() override {
        mDevice.BeginUsingContextByCurrentThread();
        mDraw.mData = mData.get();
        mDraw.mImage = mImage.get();
        // Target is the only colour attachment. The second field is its load action: the Clear
        // test sets it to 0, and the pass key then loses loadAction=1.
        mDraw.mColorAttachments.push_back({mTarget.get(), 1, 11});
        // Viewport and scissor match the 4 × 3 target and are logged as Viewport(4, 3) and
        // Scissor(4, 3).
        mDraw.mViewport.width = 4;
        mDraw.mViewport.height = 3;
        mDraw.mScissorRect = {0, 0, 4, 3};
    }
    void TearDown() override { mDevice.EndUsingContextByCurrentThread(); }

    // The start state passed here decides which transitions Draw must record; Target starts as a
    // render target, while Fresh and Image start in Common.
    UniquePtr<Texture> MakeTexture(const char* name, int32_t width, int32_t height, TextureState state,
                                   Format format = Format::R8G8B8A8Unorm) {
        TextureDescription description;
        description.format = format;
        description.width = width;
        description.height = height;
        return mDevice.CreateTexture(name, description, HeapType::Default, state);
    }
    UniquePtr<Buffer> MakeBuffer(const char* name, BufferUsage usage) {
        // Every buffer is 256 bytes, so the VertexInput offsets of 16 and 4 leave 240 and 252
        // bytes in the bound views.
        return mDevice.CreateBuffer(name, 256, HeapType::Default, {usage}, BufferState::Common, BufferFlags::None);
    }
    // Returns the key of the only pass of the variant under the empty key; any other count is
    // returned as "<n passes>", so a failed comparison also shows the count.
    std::string PassKeyOfOnlyPass() const {
        const auto& passes = mDraw.GetRenderVariants().at("").mRenderPasses;
        return passes.size() == 1 ? passes.begin()->first : "<" + std::to_string(passes.size()) + " passes>";
    }

    // Declaration order matters: mDevice reads mRender, the resources are made on mDevice, and
    // mDraw is constructed last.
    FakeRender mRender{kWithOneDevice};
    FakeDevice& mDevice = *mRender.mDevice;
    UniquePtr<Buffer> mData = MakeBuffer("Data", BufferUsage::Storage);
    UniquePtr<Texture> mImage = MakeTexture("Image", 2, 2, TextureState::Common);
    UniquePtr<Texture> mTarget = MakeTexture("Target", 4, 3, TextureState::RenderTarget);
    TestDraw mDraw{mDevice};
};

TEST_F(RenderWrapperTest, DrawRecordsBarriersPassAndBindingsInOrder) {
    auto list = mDevice.MakeCommandList("List");
    CommandListWrapper wrapper(*list);
    const size_t mark = mDevice.mLog.size();
    // First draw: barriers are recorded and closed on the copy encoder, and then the library, root
    // signature, render pass and pipeline are created. A render-target range and view follow, and
    // only then does the graphics pass open with its bindings.
    mDraw.Draw(wrapper, 0, 6);
    const std::vector<std::string> expected = {
        "copy.Open",
        "copy.TextureTransition(Image, 3)",
        "copy.BufferTransition(Data, 3, 0, 3)",
        "copy.End",
        "create ShaderLibrary TestDraw []",
        "create RootSignature TestDrawRootSignature",
        "root TestDrawRootSignature: SRV t0 binding 0 visibility 0",
        "root TestDrawRootSignature: table",
        "create RenderPass TestDrawRenderPass",
        "create GraphicsPipelineState TestDrawPipelineState",
        "range PluginBaseRenderTargetHeap#0 of 1",
        "view RTV PluginBaseRenderTargetHeap#0[0] = Target",
        "graphics.Open(TestDrawRenderPass, 4x3, PluginBaseRenderTargetHeap#0, none, none)",
        "graphics.RootSignature(TestDrawRootSignature)",
        "graphics.Pipeline(TestDrawPipelineState)",
        "graphics.SRV(0, Data, 0)",
        "range PluginBase_CB_SR_UA_Heap#0 of 1",
        "view SRV PluginBase_CB_SR_UA_Heap#0[0] = Image",
        "graphics.Table(1, PluginBase_CB_SR_UA_Heap#0, 0)",
        "graphics.Viewport(4, 3)",
        "graphics.Scissor(4, 3)",
        "graphics.Draw(0, 6)",
        "graphics.End",
    };
    EXPECT_EQ(mDevice.Lines(mark), expected);
    // The pass key lists the attachment's format, load action and initial state, and passes are
    // cached under this text.
    EXPECT_EQ(PassKeyOfOnlyPass(), "color0={format=13, loadAction=1, initialState=4}");

    // The same textures again in this list reuse their tables and views.
    const size_t second = mDevice.mLog.size();
    // In the same list, objects, tables and views are reused and the textures are already in the
    // needed states, so nothing is allocated, created or transitioned.
    mDraw.Draw(wrapper, 0, 6);
    EXPECT_TRUE(mDevice.Lines(second, "range").empty());
    EXPECT_TRUE(mDevice.Lines(second, "view").empty());
    EXPECT_TRUE(mDevice.Lines(second, "create").empty());
    EXPECT_TRUE(mDevice.Lines(second, "copy.").empty());
}

TEST_F(RenderWrapperTest, TablesLiveUntilTheirListHasFinished) {
    // The render-target heap of this thread's context; mLive counts the ranges still held.
    auto* heap = static_cast<FakeDescriptorHeap*>(
        &mDevice.GetCurrentThreadContext().GetDescriptorHeap(DescriptorHeapType::RenderTarget));
    {
        // Leaving this scope destroys list First.
        auto list = mDevice.MakeCommandList("First");
        CommandListWrapper wrapper(*list);
        mDraw.Draw(wrapper, 0, 3);
        EXPECT_EQ(heap->mLive, 1);
        EXPECT_EQ(mDraw.GetDescriptorTableCacheCount(), 1u);
    }
    // By the time First is gone, its range is back in the heap and its table cache entry is
    // dropped, so list Second must write its RTV view again.
    EXPECT_EQ(heap->mLive, 0);
    EXPECT_EQ(mDraw.GetDescriptorTableCacheCount(), 0u);
    auto list = mDevice.MakeCommandList("Second");
    CommandListWrapper wrapper(*list);
    const size_t mark = mDevice.mLog.size();
    mDraw.Draw(wrapper, 0, 3);
    EXPECT_EQ(mDevice.Lines(mark, "view RTV").size(), 1u);
}

TEST_F(RenderWrapperTest, RenderTargetTableIsReusedOnlyForTheSameTexturesInOrder) {
    auto second = MakeTexture("Second", 4, 3, TextureState::RenderTarget);
    auto list = mDevice.MakeCommandList("List");
    CommandListWrapper wrapper(*list);
    using Kind = nq::ShaderWrapperBase::DescriptorTableKind;
    // Tables are looked up by the texture list as given, order included; the second value tells
    // whether an existing table came back.
    auto [ab, abReused] = mDraw.GetDescriptorTable(*list, Kind::RenderTarget, {mTarget.get(), second.get()});
    auto [ba, baReused] = mDraw.GetDescriptorTable(*list, Kind::RenderTarget, {second.get(), mTarget.get()});
    auto [a, aReused] = mDraw.GetDescriptorTable(*list, Kind::RenderTarget, {mTarget.get()});
    auto [again, againReused] = mDraw.GetDescriptorTable(*list, Kind::RenderTarget, {mTarget.get(), second.get()});
    EXPECT_FALSE(abReused);
    EXPECT_FALSE(baReused);
    EXPECT_FALSE(aReused);
    EXPECT_TRUE(againReused);
    // Only the exact sequence {Target, Second} finds ab again; the reversed order and the
    // one-texture prefix each made a new table.
    EXPECT_EQ(again, ab);
    EXPECT_NE(ba, ab);
    EXPECT_NE(a, ab);
}

TEST_F(RenderWrapperTest, BlendSwitchAlternatesBetweenTwoPipelinesOfOnePass) {
    auto list = mDevice.MakeCommandList("List");
    CommandListWrapper wrapper(*list);
    mDraw.Draw(wrapper, 0, 3);
    // Blend on and then off again: the pass keeps both pipelines, keyed by the settings text, so
    // the third draw creates nothing.
    mDraw.mPipelineSettings.blendEnable = true;
    mDraw.Draw(wrapper, 0, 3);
    mDraw.mPipelineSettings.blendEnable = false;
    const size_t mark = mDevice.mLog.size();
    mDraw.Draw(wrapper, 0, 3);
    EXPECT_TRUE(mDevice.Lines(mark, "create").empty());
    const auto& passes = mDraw.GetRenderVariants().at("").mRenderPasses;
    ASSERT_EQ(passes.size(), 1u);
    std::set<std::string> keys;
    for (const auto& [key, pipeline] : passes.begin()->second.mPipelines) {
        keys.insert(key);
    }
    EXPECT_EQ(keys, (std::set<std::string>{"", "blend={blendEnable=true}"}));
}

TEST_F(RenderWrapperTest, NewFormatMakesNewPassAndPipeline) {
    auto list = mDevice.MakeCommandList("List");
    CommandListWrapper wrapper(*list);
    mDraw.Draw(wrapper, 0, 3);
    // A 16-bit float target changes the format in the pass key, so a second pass and its own
    // pipeline are created, while the library and root signature are reused.
    auto half = MakeTexture("Half", 4, 3, TextureState::RenderTarget, Format::R16G16B16A16Float);
    mDraw.mColorAttachments[0].mTexture = half.get();
    const size_t mark = mDevice.mLog.size();
    mDraw.Draw(wrapper, 0, 3);
    EXPECT_EQ(mDevice.Lines(mark, "create"),
              (std::vector<std::string>{"create RenderPass TestDrawRenderPass",
                                        "create GraphicsPipelineState TestDrawPipelineState"}));
    EXPECT_EQ(mDraw.GetRenderVariants().at("").mRenderPasses.size(), 2u);
}

TEST_F(RenderWrapperTest, AttachmentFailures) {
    auto list = mDevice.MakeCommandList("List");
    CommandListWrapper wrapper(*list);
    // A 4 × 2 attachment next to the 4 × 3 target: colour attachments must all match in size.
    // Clearing the list afterwards leaves none, which is refused too.
    auto shorter = MakeTexture("Shorter", 4, 2, TextureState::RenderTarget);
    mDraw.mColorAttachments.push_back({shorter.get(), 1, 11});
    EXPECT_TRUE(Throws([&] { mDraw.Draw(wrapper, 0, 3); }, "Attachments are not of the same size"));
    mDraw.mColorAttachments.clear();
    EXPECT_TRUE(Throws([&] { mDraw.Draw(wrapper, 0, 3); }, "Color attachment was not set"));
}

TEST_F(RenderWrapperTest, DepthOfAnotherSizeIsAccepted) {
    // The 8 × 8 depth texture differs in size from the 4 × 3 colour target and is still accepted.
    // Its third field, 5, reappears as the transition target and as both states in the key, and
    // its second field, 2, as loadAction.
    auto depth = MakeTexture("Depth", 8, 8, TextureState::Common, Format::D32Float);
    nq::RenderShaderWrapperBase::Attachment depthAttachment{depth.get(), 2, 5};
    mDraw.mDepthAttachment = &depthAttachment;
    auto list = mDevice.MakeCommandList("List");
    CommandListWrapper wrapper(*list);
    const size_t mark = mDevice.mLog.size();
    mDraw.Draw(wrapper, 0, 3);
    EXPECT_EQ(mDevice.Lines(mark, "copy.TextureTransition(Depth"),
              (std::vector<std::string>{"copy.TextureTransition(Depth, 5)"}));
    EXPECT_EQ(mDevice.Lines(mark, "graphics.Open"),
              (std::vector<std::string>{"graphics.Open(TestDrawRenderPass, 4x3, PluginBaseRenderTargetHeap#0, "
                                        "PluginBaseDepthStencilHeap#0, none)"}));
    EXPECT_EQ(PassKeyOfOnlyPass(), "color0={format=13, loadAction=1, initialState=4}, depth={format=23, "
                                   "loadAction=2, initialState=5, finalState=5, clearDepth=0}");
}

TEST_F(RenderWrapperTest, VertexInput) {
    auto vertices = MakeBuffer("Vertices", BufferUsage::Vertex);
    auto indices = MakeBuffer("Indices", BufferUsage::Index);
    auto list = mDevice.MakeCommandList("List");
    CommandListWrapper wrapper(*list);

    // No input layout: nothing is bound, even with buffers set.
    mDraw.mVertexBuffer = vertices.get();
    size_t mark = mDevice.mLog.size();
    mDraw.Draw(wrapper, 0, 3);
    EXPECT_TRUE(mDevice.Lines(mark, "graphics.VertexBuffer").empty());

    // Once there is an input element, a vertex buffer is required.
    mDraw.mInputLayout.push_back({"POSITION", 0, Format::R32G32Float});
    mDraw.mVertexBuffer = nullptr;
    EXPECT_TRUE(Throws([&] { mDraw.Draw(wrapper, 0, 3); }, "Vertex buffer was not set"));

    mDraw.mVertexBuffer = vertices.get();
    mDraw.mVertexBufferOffset = 16;
    mDraw.mIndexBuffer = indices.get();
    mDraw.mIndexBufferOffset = 4;
    mDraw.mIndexFormat = IndexFormat::Uint16;
    mark = mDevice.mLog.size();
    // Traced: the 256-byte buffer minus offset 16 leaves 240 bytes at stride 8, and the index view
    // is 256 - 4 = 252 bytes.
    mDraw.DrawIndexed(wrapper, 3, 6);
    EXPECT_EQ(mDevice.Lines(mark, "graphics.VertexBuffer"),
              (std::vector<std::string>{"graphics.VertexBuffer(Vertices, 16, 240, 8, 0)"}));
    EXPECT_EQ(mDevice.Lines(mark, "graphics.IndexBuffer"),
              (std::vector<std::string>{"graphics.IndexBuffer(Indices, 4, 252, 0)"}));
    EXPECT_EQ(mDevice.Lines(mark, "graphics.DrawIndexed"), (std::vector<std::string>{"graphics.DrawIndexed(3, 6)"}));
    // The index buffer's transition goes to the copy encoder with the other barriers, before the
    // pass.
    EXPECT_EQ(mDevice.Lines(mark, "copy.BufferTransition(Indices"),
              (std::vector<std::string>{"copy.BufferTransition(Indices, 3, 0, 2)"}));
}

// Declared textures move at once; declared buffers move in Apply, after the
// attachments and the arguments.
TEST_F(RenderWrapperTest, IndirectDrawMovesTheArgumentsAfterTheAttachments) {
    auto arguments = MakeBuffer("Args", BufferUsage::Indirect);
    auto fresh = MakeTexture("Fresh", 4, 3, TextureState::Common);
    // Fresh starts in Common, unlike Target, so the attachment needs a transition, which lets the
    // test check where it falls in the order.
    mDraw.mColorAttachments[0].mTexture = fresh.get();
    auto list = mDevice.MakeCommandList("List");
    CommandListWrapper wrapper(*list);
    const size_t mark = mDevice.mLog.size();
    mDraw.DrawIndexedIndirect(wrapper, *arguments, 20);
    EXPECT_EQ(mDevice.Lines(mark, "copy."),
              (std::vector<std::string>{"copy.Open", "copy.TextureTransition(Image, 3)",
                                        "copy.TextureTransition(Fresh, 4)", "copy.BufferTransition(Args, 4, 0, 1)",
                                        "copy.BufferTransition(Data, 3, 0, 3)", "copy.End"}));
    EXPECT_EQ(mDevice.Lines(mark, "graphics.DrawIndexedIndirect"),
              (std::vector<std::string>{"graphics.DrawIndexedIndirect(Args, 20)"}));
}

TEST_F(RenderWrapperTest, ClearBindsNothingButMakesThePipeline) {
    // A load action of 0 leaves loadAction out of the pass key; compare the key checked in the
    // first test.
    mDraw.mColorAttachments[0].loadAction = 0;
    auto list = mDevice.MakeCommandList("List");
    CommandListWrapper wrapper(*list);
    const size_t mark = mDevice.mLog.size();
    // Clear opens and ends the pass with only viewport and scissor, binding no root signature,
    // pipeline or draw, yet one pipeline is still created for the pass.
    mDraw.Clear(wrapper);
    EXPECT_EQ(mDevice.Lines(mark, "graphics."),
              (std::vector<std::string>{"graphics.Open(TestDrawRenderPass, 4x3, PluginBaseRenderTargetHeap#0, none, "
                                        "none)",
                                        "graphics.Viewport(4, 3)", "graphics.Scissor(4, 3)", "graphics.End"}));
    EXPECT_EQ(mDevice.Lines(mark, "create GraphicsPipelineState").size(), 1u);
    EXPECT_EQ(PassKeyOfOnlyPass(), "color0={format=13, initialState=4}");
}

}  // namespace

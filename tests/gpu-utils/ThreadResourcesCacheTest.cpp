// The per-context framework cache: one sampler and descriptor per
// description, one clear render pass per format, and per-format pipelines.

#include <gtest/gtest.h>

#include <PluginBase/Render/ThreadResourcesCache.h>
#include <PluginBase/RenderUtils/GraphicsPipelineByFormat.h>

#include "FakeRender.h"

namespace {

using namespace nq::test;

class ThreadResourcesCacheTest : public ::testing::Test {
protected:
    // The cache belongs to the current thread's context, so the thread takes the context for each
    // test and returns it in TearDown.
    void SetUp() override { mDevice.BeginUsingContextByCurrentThread(); }
    void TearDown() override { mDevice.EndUsingContextByCurrentThread(); }

    FakeRender mRender{kWithOneDevice};
    FakeDevice& mDevice = *mRender.mDevice;
};

TEST_F(ThreadResourcesCacheTest, OneSamplerAndRangePerDescription) {
    auto& cache = mDevice.GetThreadResourcesCache();
    SamplerDescription defaults;
    SamplerDescription wrapW;
    // One field differing from the defaults makes a distinct description and so a second cache
    // entry.
    wrapW.addressW = TextureAddressMode::Wrap;
    const size_t mark = mDevice.mLog.size();
    // Each new description creates a one-entry range in the sampler heap, a sampler and its view.
    // Asking again with an equal description returns the same range reference and logs nothing.
    auto& first = cache.GetSamplerDescriptorRange(mDevice, defaults);
    auto& second = cache.GetSamplerDescriptorRange(mDevice, wrapW);
    EXPECT_NE(&first, &second);
    EXPECT_EQ(&cache.GetSamplerDescriptorRange(mDevice, defaults), &first);
    EXPECT_EQ(&cache.GetSamplerDescriptorRange(mDevice, wrapW), &second);
    EXPECT_EQ(mDevice.Lines(mark), (std::vector<std::string>{
                                       "range PluginBaseSamplerHeap#0 of 1",
                                       "create Sampler ''",
                                       "view Sampler PluginBaseSamplerHeap#0[0] = ''",
                                       "range PluginBaseSamplerHeap#1 of 1",
                                       "create Sampler '{addressW=0,}'",
                                       "view Sampler PluginBaseSamplerHeap#1[0] = '{addressW=0,}'",
                                   }));
    // Two descriptions and four lookups still give only two samplers.
    EXPECT_EQ(cache.GetSamplerCount(), 2u);
}

TEST_F(ThreadResourcesCacheTest, OneClearRenderPassPerFormat) {
    auto& cache = mDevice.GetThreadResourcesCache();
    // Clear passes are cached by format: two formats give two passes, and asking again for the
    // first format returns the first object.
    auto& rgba8 = cache.GetClearRenderPass(mDevice, Format::R8G8B8A8Unorm);
    auto& half = cache.GetClearRenderPass(mDevice, Format::R16G16B16A16Float);
    EXPECT_NE(&rgba8, &half);
    EXPECT_EQ(&cache.GetClearRenderPass(mDevice, Format::R8G8B8A8Unorm), &rgba8);
    EXPECT_EQ(rgba8.GetName(), "ClearRenderPass");
    const auto& description = rgba8.GetDescription();
    // The pass has one colour attachment that clears on load and goes from Common to
    // UnorderedAccess, and it has no depth format.
    EXPECT_EQ(description.colorAttachmentCount, 1);
    EXPECT_EQ(description.colorAttachments[0].format, Format::R8G8B8A8Unorm);
    EXPECT_EQ(description.colorAttachments[0].loadAction, LoadAction::Clear);
    EXPECT_EQ(description.colorAttachments[0].initialState, TextureState::Common);
    EXPECT_EQ(description.colorAttachments[0].finalState, TextureState::UnorderedAccess);
    EXPECT_EQ(description.depthAttachment.format, Format::Unknown);
    EXPECT_EQ(half.GetDescription().colorAttachments[0].format, Format::R16G16B16A16Float);
}

TEST_F(ThreadResourcesCacheTest, PipelineByFormatMakesOnePassAndPipelinePerFormat) {
    GraphicsPipelineStateDescription pipeline;
    pipeline.inputElements.push_back({"POSITION", 0, Format::R32G32Float});
    pipeline.blendEnable = true;
    RenderPassDescription pass;
    pass.colorAttachmentCount = 1;
    pass.colorAttachments[0].loadAction = LoadAction::Load;
    // The base pipeline and pass descriptions are given once. For each format, the utility creates
    // a pass and a pipeline named from "Convert" with the numeric suffix seen in the log.
    nq::GraphicsPipelineByFormat byFormat(mDevice, "Convert", pipeline, pass);
    const size_t mark = mDevice.mLog.size();
    auto* first = byFormat.GetPipelineState(Format::R8G8B8A8Unorm);
    auto* second = byFormat.GetPipelineState(Format::R16G16B16A16Float);
    // A repeated format creates nothing, so the log holds exactly two pass and pipeline pairs.
    EXPECT_EQ(byFormat.GetPipelineState(Format::R8G8B8A8Unorm), first);
    EXPECT_NE(first, second);
    EXPECT_EQ(mDevice.Lines(mark), (std::vector<std::string>{
                                       "create RenderPass ConvertPass_13",
                                       "create GraphicsPipelineState Convert_13",
                                       "create RenderPass ConvertPass_5",
                                       "create GraphicsPipelineState Convert_5",
                                   }));
    // The pipeline refers to the same pass that GetRenderPass returns for its format, and the
    // settings from the base descriptions (load action, input element, blend) carry over.
    EXPECT_EQ(first->GetDescription().mRenderPass, byFormat.GetRenderPass(Format::R8G8B8A8Unorm));
    EXPECT_EQ(first->GetDescription().mRenderPass->GetDescription().colorAttachments[0].format,
              Format::R8G8B8A8Unorm);
    EXPECT_EQ(first->GetDescription().mRenderPass->GetDescription().colorAttachments[0].loadAction, LoadAction::Load);
    EXPECT_EQ(first->GetDescription().inputElements.size(), 1u);
    EXPECT_TRUE(first->GetDescription().blendEnable);
}

}  // namespace

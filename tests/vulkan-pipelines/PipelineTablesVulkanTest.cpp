// Pipeline and render-pass settings as Vulkan values, without a device.

#include "ExpectThrow.h"
#include <PluginBase/Exception.h>
#include <PluginBase/Render/Vulkan/CommandEncoderCommonVulkan.h>
#include <PluginBase/Render/Vulkan/DescriptorPoolVulkan.h>
#include <PluginBase/Render/Vulkan/PipelineTablesVulkan.h>

#include <gtest/gtest.h>

namespace {

using namespace nq::render;

TEST(PipelineTablesVulkan, CullModesMapOneToOne) {
    EXPECT_EQ(GetCullModeVulkan(CullMode::None), VkCullModeFlags{VK_CULL_MODE_NONE});
    EXPECT_EQ(GetCullModeVulkan(CullMode::Front), VkCullModeFlags{VK_CULL_MODE_FRONT_BIT});
    EXPECT_EQ(GetCullModeVulkan(CullMode::Back), VkCullModeFlags{VK_CULL_MODE_BACK_BIT});
    // An out-of-range cull value falls back to no culling instead of throwing, unlike the topology
    // lookup below.
    EXPECT_EQ(GetCullModeVulkan(static_cast<CullMode>(9)), VkCullModeFlags{VK_CULL_MODE_NONE});
    EXPECT_EQ(GetFrontFaceVulkan(FrontFace::Clockwise), VK_FRONT_FACE_CLOCKWISE);
    EXPECT_EQ(GetFrontFaceVulkan(FrontFace::CounterClockwise), VK_FRONT_FACE_COUNTER_CLOCKWISE);
}

TEST(PipelineTablesVulkan, TopologiesAndTheirErrors) {
    EXPECT_EQ(GetPrimitiveTopologyVulkan(PrimitiveTopology::LineList), VK_PRIMITIVE_TOPOLOGY_LINE_LIST);
    EXPECT_EQ(GetPrimitiveTopologyVulkan(PrimitiveTopology::TriangleStrip), VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP);
    // Both values are rejected. The message quotes the value itself.
    for (int32_t value : {0, 6}) {
        EXPECT_TRUE(nq::test::Throws([&] { GetPrimitiveTopologyVulkan(static_cast<PrimitiveTopology>(value)); },
                                     nq::test::TextPart("\"Failed to get Vulkan primitive for value " +
                                                        std::to_string(value) + "\"")))
            << value;
    }
}

TEST(PipelineTablesVulkan, VertexInputStrideIsTheLargestElementEnd) {
    const VertexInputVulkan input = MakeVertexInputVulkan(
        {{"POSITION", 0, Format::R32G32B32Float, 0, 0}, {"TEXCOORD", 0, Format::R32G32Float, 0, 12}});
    ASSERT_EQ(input.bindings.size(), 1u);
    // Worked example: the position spans bytes 0 to 12 and the texcoord bytes 12 to 20, so the
    // stride is 20. A record with trailing padding gets a stride that stops before the padding.
    EXPECT_EQ(input.bindings[0].stride, 20u);
    ASSERT_EQ(input.attributes.size(), 2u);
    // Locations follow the order of the elements.
    EXPECT_EQ(input.attributes[1].location, 1u);
    EXPECT_EQ(input.attributes[1].offset, 12u);
    // With no elements there is no binding at all.
    EXPECT_TRUE(MakeVertexInputVulkan({}).bindings.empty());
}

TEST(PipelineTablesVulkan, DepthStencilStateWheneverThePassHasDepth) {
    GraphicsPipelineStateDescription description;
    // Without a depth attachment there is no state, whatever the description says.
    EXPECT_FALSE(MakeDepthStencilStateVulkan(description, false).has_value());
    // Depth off: a state all the same, testing and writing nothing.
    description.depthWriteEnable = true;
    // depthEnable is still false, and it overrides depthWriteEnable: neither testing nor writing
    // happens.
    auto off = MakeDepthStencilStateVulkan(description, true);
    ASSERT_TRUE(off.has_value());
    EXPECT_EQ(off->depthTestEnable, VK_FALSE);
    EXPECT_EQ(off->depthWriteEnable, VK_FALSE);
    EXPECT_EQ(off->stencilTestEnable, VK_FALSE);
    description.depthEnable = true;
    description.depthWriteEnable = false;
    description.depthFunc = ComparisonFunc::LessEqual;
    // Testing is on and writing is off, with LessEqual mapped to VK_COMPARE_OP_LESS_OR_EQUAL.
    auto readOnly = MakeDepthStencilStateVulkan(description, true);
    ASSERT_TRUE(readOnly.has_value());
    EXPECT_EQ(readOnly->depthTestEnable, VK_TRUE);
    EXPECT_EQ(readOnly->depthWriteEnable, VK_FALSE);
    EXPECT_EQ(readOnly->depthCompareOp, VK_COMPARE_OP_LESS_OR_EQUAL);
}

TEST(PipelineTablesVulkan, RenderPassWithColourAndDepth) {
    RenderPassDescription description;
    description.colorAttachmentCount = 1;
    description.colorAttachments[0] = {Format::R8G8B8A8Unorm, LoadAction::Clear, TextureState::RenderTarget,
                                       TextureState::PixelShaderResource, {}};
    description.depthAttachment = {Format::D32Float, LoadAction::Clear, TextureState::Common,
                                   TextureState::DepthWrite, 1.0};
    const RenderPassLayoutVulkan layout = MakeRenderPassLayoutVulkan(description);
    ASSERT_EQ(layout.attachments.size(), 2u);
    EXPECT_EQ(layout.attachments[0].loadOp, VK_ATTACHMENT_LOAD_OP_CLEAR);
    // RenderTarget maps to the colour-attachment layout, and PixelShaderResource to
    // shader-read-only.
    EXPECT_EQ(layout.attachments[0].initialLayout, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    EXPECT_EQ(layout.attachments[0].finalLayout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    ASSERT_TRUE(layout.depthReference.has_value());
    // Depth is placed after the single colour attachment, so its index is 1.
    EXPECT_EQ(layout.depthReference->attachment, 1u);
    ASSERT_EQ(layout.dependencies.size(), 2u);
    const VkSubpassDependency& incoming = layout.dependencies[0];
    EXPECT_EQ(incoming.srcSubpass, VK_SUBPASS_EXTERNAL);
    // The incoming dependency runs from outside into subpass 0. The outgoing one below uses the
    // same masks as its source.
    EXPECT_EQ(incoming.dstStageMask, VkPipelineStageFlags{0x700});
    EXPECT_EQ(incoming.dstAccessMask, VkAccessFlags{0x500});
    // Out of the pass, towards the final states: the pixel shader reads the
    // colour, the next pass tests the depth.
    const VkSubpassDependency& outgoing = layout.dependencies[1];
    EXPECT_EQ(outgoing.srcSubpass, 0u);
    EXPECT_EQ(outgoing.dstSubpass, VK_SUBPASS_EXTERNAL);
    EXPECT_EQ(outgoing.srcStageMask, VkPipelineStageFlags{0x700});
    EXPECT_EQ(outgoing.srcAccessMask, VkAccessFlags{0x500});
    EXPECT_NE(outgoing.dstStageMask & VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, 0u);
    EXPECT_NE(outgoing.dstAccessMask & VK_ACCESS_SHADER_READ_BIT, 0u);
    EXPECT_NE(outgoing.dstStageMask & VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT, 0u);
}

TEST(PipelineTablesVulkan, FinalStatesWithoutALayoutEndGeneral) {
    RenderPassDescription description;
    description.colorAttachmentCount = 1;
    description.colorAttachments[0] = {Format::R8G8B8A8Unorm, LoadAction::Load, TextureState::RenderTarget,
                                       TextureState::Common, {}};
    const RenderPassLayoutVulkan layout = MakeRenderPassLayoutVulkan(description);
    // A final Common state has no dedicated layout, so it maps to GENERAL.
    EXPECT_EQ(layout.attachments[0].finalLayout, VK_IMAGE_LAYOUT_GENERAL);
    EXPECT_FALSE(layout.depthReference.has_value());
    // With no specific consumer stage, the outgoing dependency waits on all commands.
    EXPECT_EQ(layout.dependencies[1].dstStageMask, VkPipelineStageFlags{VK_PIPELINE_STAGE_ALL_COMMANDS_BIT});
}

TEST(PipelineTablesVulkan, ClearValuesByFormat) {
    // The format decides which member of the clear union is filled: uint32, int32 or float32.
    EXPECT_EQ(MakeClearValueVulkan(Format::R32Uint, {7, 0, 0, 0}, 0).color.uint32[0], 7u);
    EXPECT_EQ(MakeClearValueVulkan(Format::R32Sint, {-3, 0, 0, 0}, 0).color.int32[0], -3);
    EXPECT_EQ(MakeClearValueVulkan(Format::R16G16B16A16Float, {0.5, 0, 0, 0}, 0).color.float32[0], 0.5f);
    EXPECT_EQ(MakeClearValueVulkan(Format::D32Float, {}, 0.75).depthStencil.depth, 0.75f);
    // Here the depth given as 0.75 is not used, and the depth comes out as 0.
    EXPECT_EQ(MakeClearValueVulkan(Format::X24TypelessG8Uint, {}, 0.75).depthStencil.depth, 0.0f);
}

TEST(PipelineTablesVulkan, UniformRangesStayWithinTheDeviceLimit) {
    // Worked cases: 1000 bytes from offset 0 gives 1000, and from offset 200 gives 800. A third
    // argument of 100 gives 100. Whatever comes out is capped at the fourth argument, 65536, in
    // the last two cases.
    EXPECT_EQ(GetUniformBufferRangeVulkan(1000, 0, 0, 65536), 1000u);
    EXPECT_EQ(GetUniformBufferRangeVulkan(1000, 200, 0, 65536), 800u);
    EXPECT_EQ(GetUniformBufferRangeVulkan(1000, 200, 100, 65536), 100u);
    EXPECT_EQ(GetUniformBufferRangeVulkan(1 << 20, 0, 0, 65536), 65536u);
    EXPECT_EQ(GetUniformBufferRangeVulkan(1 << 20, 256, 1 << 19, 65536), 65536u);
}

TEST(PipelineTablesVulkan, PoolSizesPerTypeInAscendingOrder) {
    // One uniform buffer and two sampled images.
    std::vector<VkDescriptorSetLayoutBinding> bindings = {
        {0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1, VK_SHADER_STAGE_ALL, nullptr},
        {1, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 1, VK_SHADER_STAGE_ALL, nullptr},
        {2, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 1, VK_SHADER_STAGE_ALL, nullptr}};
    const auto sizes = GetDescriptorPoolSizesVulkan(bindings);
    // Bindings of the same type are merged into one size, summing their counts.
    ASSERT_EQ(sizes.size(), 2u);
    // Sorted by the Vulkan type value, so sampled image comes before uniform buffer.
    EXPECT_EQ(sizes[0].type, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE);
    EXPECT_EQ(sizes[0].descriptorCount, 2u);
    EXPECT_EQ(sizes[1].type, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER);
    EXPECT_EQ(sizes[1].descriptorCount, 1u);
}

}  // namespace

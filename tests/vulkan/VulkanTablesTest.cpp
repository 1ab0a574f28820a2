// The Vulkan backend's translation tables, barrier descriptions, footprints,
// copy regions and memory figures: pure functions, no device needed.

#include <PluginBase/Exception.h>
#include <PluginBase/Render/Vulkan/BarriersVulkan.h>
#include <PluginBase/Render/Vulkan/BufferVulkan.h>
#include <PluginBase/Render/Vulkan/ConstantsVulkan.h>
#include <PluginBase/Render/Vulkan/CopyCommandEncoderVulkan.h>
#include <PluginBase/Render/Vulkan/DeviceVulkan.h>
#include <PluginBase/Render/Vulkan/SamplerVulkan.h>
#include <PluginBase/Render/Vulkan/TextureVulkan.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace nq::render;

// Runs the function and returns the what() text of any std::exception it throws, or "no exception"
// otherwise. A missing throw then fails the following Contains check with readable output.
template <typename Function>
std::string MessageOf(Function&& function) {
    try {
        function();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no exception";
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(VulkanFormats, TranslatesEveryFormatAndRejectsTheRest) {
    EXPECT_EQ(GetFormatVulkan(Format::Unknown), VK_FORMAT_UNDEFINED);
    EXPECT_EQ(GetFormatVulkan(Format::R32G32B32A32Float), VK_FORMAT_R32G32B32A32_SFLOAT);
    EXPECT_EQ(GetFormatVulkan(Format::R16G16B16A16Unorm), VK_FORMAT_R16G16B16A16_UNORM);
    EXPECT_EQ(GetFormatVulkan(Format::R8G8B8A8UnormSrgb), VK_FORMAT_R8G8B8A8_SRGB);
    EXPECT_EQ(GetFormatVulkan(Format::D32Float), VK_FORMAT_D32_SFLOAT);
    EXPECT_EQ(GetFormatVulkan(Format::R32Float), VK_FORMAT_R32_SFLOAT);
    // The typeless-with-stencil format shares the VkFormat of the combined depth-stencil format.
    EXPECT_EQ(GetFormatVulkan(Format::X24TypelessG8Uint), GetFormatVulkan(Format::D24UnormS8Uint));
    EXPECT_EQ(static_cast<int>(GetFormatVulkan(Format::A8Unorm)), 1000470001);
    EXPECT_EQ(GetFormatVulkan(Format::B8G8R8A8UnormSrgb), VK_FORMAT_B8G8R8A8_SRGB);
    // Every format value from 1 up to kFormatCount - 1 must map to a defined VkFormat. The
    // unsupported value 42 throws, and its message wraps the text in literal double quotes.
    for (int format = 1; format < kFormatCount; ++format) {
        EXPECT_NE(GetFormatVulkan(static_cast<Format>(format)), VK_FORMAT_UNDEFINED) << format;
    }
    EXPECT_TRUE(Contains(MessageOf([] { GetFormatVulkan(static_cast<Format>(42)); }), "\"Unsupported Vulkan format 42\""));
}

TEST(VulkanFormats, TextureStatesGiveLayouts) {
    // Common and ResolveDest both map to the undefined layout, and the two shader resource states
    // share one read-only layout. DepthRead uses the depth-stencil attachment layout.
    const std::vector<std::pair<TextureState, VkImageLayout>> cases = {
        {TextureState::Common, VK_IMAGE_LAYOUT_UNDEFINED},
        {TextureState::PixelShaderResource, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL},
        {TextureState::ShaderResource, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL},
        {TextureState::RenderTarget, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL},
        {TextureState::DepthRead, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL},
        {TextureState::CopyDest, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL},
        {TextureState::CopySource, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL},
        {TextureState::ResolveDest, VK_IMAGE_LAYOUT_UNDEFINED},
        {TextureState::UnorderedAccess, VK_IMAGE_LAYOUT_GENERAL},
        {TextureState::Present, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR},
    };
    for (const auto& [state, layout] : cases) {
        EXPECT_EQ(GetImageLayoutVulkan(state), layout) << static_cast<int>(state);
    }
}

TEST(VulkanUsage, BufferUsageFromHeapUsagesAndFlags) {
    // The heap type adds the transfer bits: TRANSFER_SRC for Upload, TRANSFER_DST for Readback and
    // both for Default. Each listed usage adds its own bit, and the Readback case with no usages
    // shows the heap bits alone.
    EXPECT_EQ(GetBufferUsageVulkan(HeapType::Upload, {BufferUsage::Uniform}, BufferFlags::None),
              VkBufferUsageFlags{VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT});
    EXPECT_EQ(GetBufferUsageVulkan(HeapType::Readback, {}, BufferFlags::None),
              VkBufferUsageFlags{VK_BUFFER_USAGE_TRANSFER_DST_BIT});
    EXPECT_EQ(GetBufferUsageVulkan(HeapType::Default, {BufferUsage::Indirect, BufferUsage::Storage},
                                   BufferFlags::AllowUnorderedAccess),
              VkBufferUsageFlags{VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT |
                                 VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT | VK_BUFFER_USAGE_STORAGE_BUFFER_BIT});
    EXPECT_EQ(GetResourceFlagsVulkan(BufferFlags::VertexBuffer), VkBufferUsageFlags{VK_BUFFER_USAGE_VERTEX_BUFFER_BIT});
    EXPECT_EQ(GetResourceFlagsVulkan(BufferFlags::IndexBuffer), VkBufferUsageFlags{VK_BUFFER_USAGE_INDEX_BUFFER_BIT});
    // Single BufferFlags values translate on their own: DenyShaderResource adds no bit, and 5, a
    // value the function does not know, throws.
    EXPECT_EQ(GetResourceFlagsVulkan(BufferFlags::DenyShaderResource), 0u);
    EXPECT_TRUE(Contains(MessageOf([] { GetResourceFlagsVulkan(static_cast<BufferFlags>(5)); }),
                         "\"Failed to get the Vulkan resource flags for the value of 5\""));
}

// Every texture can be copied into; every one but those that deny shader
// resources can be sampled.
TEST(VulkanUsage, TexturesAreCopiedIntoAndSampledUnlessTheyDenyIt) {
    constexpr VkImageUsageFlags kSrc = VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    constexpr VkImageUsageFlags kDst = VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    constexpr VkImageUsageFlags kSampled = VK_IMAGE_USAGE_SAMPLED_BIT;
    constexpr VkImageUsageFlags kColor = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    constexpr VkImageUsageFlags kStorage = VK_IMAGE_USAGE_STORAGE_BIT;
    // Every row has the transfer destination bit, even the unknown value 99, which yields the same
    // bits as None. Only DenyShaderResource lacks the sampled bit. None, RenderTargetNoCopySource
    // and RenderTargetUnorderedAccess lack the transfer source bit.
    const std::vector<std::pair<TextureUsage, VkImageUsageFlags>> cases = {
        {TextureUsage::None, kSampled | kDst},
        {TextureUsage::RenderTarget, kSrc | kSampled | kColor | kDst},
        {TextureUsage::RenderTargetNoCopySource, kSampled | kColor | kDst},
        {TextureUsage::RenderTargetUnorderedAccess, kSampled | kStorage | kColor | kDst},
        {TextureUsage::DepthStencil, kSrc | kSampled | VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT | kDst},
        {TextureUsage::UnorderedAccess, kSrc | kSampled | kStorage | kDst},
        {TextureUsage::DenyShaderResource, kSrc | kDst},
        {TextureUsage::CopySource, kSrc | kSampled | kDst},
        {static_cast<TextureUsage>(99), kSampled | kDst},
    };
    for (const auto& [usage, bits] : cases) {
        EXPECT_EQ(GetImageUsageVulkan(usage), bits) << static_cast<int>(usage);
    }
}

TEST(VulkanUsage, ImageTypesViewsAspectsAndSampleCounts) {
    EXPECT_EQ(GetImageTypeVulkan(TextureDimension::Texture3D), VK_IMAGE_TYPE_3D);
    // The second argument selects an array view type.
    EXPECT_EQ(GetImageViewTypeVulkan(TextureDimension::Texture2D, true), VK_IMAGE_VIEW_TYPE_2D_ARRAY);
    EXPECT_EQ(GetImageViewTypeVulkan(TextureDimension::Texture1D, false), VK_IMAGE_VIEW_TYPE_1D);
    // Dimension value 3 is not a supported texture type and throws.
    EXPECT_TRUE(Contains(MessageOf([] { GetImageTypeVulkan(static_cast<TextureDimension>(3)); }),
                         "\"Unsupported Vulkan texture type 3\""));
    // The aspect follows the format: depth alone for D16Unorm, depth and stencil for
    // X24TypelessG8Uint, and colour otherwise.
    EXPECT_EQ(GetImageAspectVulkan(Format::D16Unorm), VkImageAspectFlags{VK_IMAGE_ASPECT_DEPTH_BIT});
    EXPECT_EQ(GetImageAspectVulkan(Format::X24TypelessG8Uint),
              VkImageAspectFlags{VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT});
    EXPECT_EQ(GetImageAspectVulkan(Format::R32Float), VkImageAspectFlags{VK_IMAGE_ASPECT_COLOR_BIT});
    // Sample counts map to their bit only where one exists: 4 does, while 3 throws nq::Exception.
    EXPECT_EQ(GetSampleCountVulkan(4), VK_SAMPLE_COUNT_4_BIT);
    EXPECT_THROW(GetSampleCountVulkan(3), nq::Exception);
}

TEST(VulkanBarriers, BufferBarriersTakeStagesFromTheCallerAndAccessFromTheStates) {
    // The last two arguments are stage codes from the caller; here 12 yields the transfer stage
    // and 16 all commands. The access masks come from the two states: transfer write out of
    // CopyDest and memory read into GenericRead.
    const BufferBarrierVulkan toRead = MakeBufferBarrierVulkan(BufferState::CopyDest, BufferState::GenericRead, 12, 16);
    EXPECT_EQ(toRead.srcStage, VkPipelineStageFlags{VK_PIPELINE_STAGE_TRANSFER_BIT});
    EXPECT_EQ(toRead.dstStage, VkPipelineStageFlags{VK_PIPELINE_STAGE_ALL_COMMANDS_BIT});
    EXPECT_EQ(toRead.srcAccess, VkAccessFlags{VK_ACCESS_TRANSFER_WRITE_BIT});
    EXPECT_EQ(toRead.dstAccess, VkAccessFlags{VK_ACCESS_MEMORY_READ_BIT});

    // A source stage code of 0 clears the source access to 0, although the state is the same
    // CopyDest as above. A destination code of 13 likewise clears the destination access.
    const BufferBarrierVulkan fromTop = MakeBufferBarrierVulkan(BufferState::CopyDest, BufferState::UnorderedAccess, 0, 11);
    EXPECT_EQ(fromTop.srcAccess, 0u);
    EXPECT_EQ(fromTop.dstAccess, VkAccessFlags{VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT});
    const BufferBarrierVulkan toBottom = MakeBufferBarrierVulkan(BufferState::CopyDest, BufferState::CopySource, 12, 13);
    EXPECT_EQ(toBottom.dstAccess, 0u);

    // State value 6 and stage code 17 lie outside the tables and throw, and the stage message
    // names the code.
    EXPECT_TRUE(Contains(MessageOf([] { GetBufferStateVulkan(static_cast<BufferState>(6)); }),
                         "\"Failed to get the Vulkan resource state for the value of 6\""));
    EXPECT_TRUE(Contains(MessageOf([] { MakeBufferBarrierVulkan(BufferState::Common, BufferState::CopyDest, 0, 17); }),
                         "Unsupported Vulkan pipeline stage 17"));
}

TEST(VulkanBarriers, ShaderResourceStatesIncludeTheComputeStage) {
    // The general and non-pixel shader resource states include the compute stage; only
    // PixelShaderResource is limited to fragment shaders.
    EXPECT_EQ(GetTextureStateVulkan(TextureState::NonPixelShaderResource).stage,
              VkPipelineStageFlags{VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT});
    EXPECT_EQ(GetTextureStateVulkan(TextureState::ShaderResource).stage,
              VkPipelineStageFlags{VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT |
                                   VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT});
    EXPECT_EQ(GetTextureStateVulkan(TextureState::PixelShaderResource).stage,
              VkPipelineStageFlags{VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT});
    // A compute pass writes, then another reads the texture as a shader resource.
    const TextureBarrierVulkan barrier =
        MakeTextureBarrierVulkan(TextureState::UnorderedAccess, TextureState::ShaderResource);
    // The destination stage holds the compute bit, so a compute pass reading the texture waits for
    // the earlier write.
    EXPECT_NE(barrier.dstStage & VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT, 0u);
    EXPECT_EQ(barrier.dstAccess, VkAccessFlags{VK_ACCESS_SHADER_READ_BIT});
    const std::string message = MessageOf([] { GetTextureStateVulkan(static_cast<TextureState>(13)); });
    // This message is compared whole rather than with Contains, and carries no quotes.
    EXPECT_EQ(message, "Failed to get the Vulkan resource state for the value of 13");
}

TEST(VulkanBarriers, TextureTransitions) {
    // A transition out of Common starts from the undefined layout at the top of the pipe with no
    // source access, so it waits on no earlier writes.
    const TextureBarrierVulkan fresh = MakeTextureBarrierVulkan(TextureState::Common, TextureState::CopyDest);
    EXPECT_EQ(fresh.oldLayout, VK_IMAGE_LAYOUT_UNDEFINED);
    EXPECT_EQ(fresh.newLayout, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    EXPECT_EQ(fresh.srcStage, VkPipelineStageFlags{VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT});
    EXPECT_EQ(fresh.srcAccess, 0u);
    EXPECT_EQ(fresh.dstStage, VkPipelineStageFlags{VK_PIPELINE_STAGE_TRANSFER_BIT});
    EXPECT_EQ(fresh.dstAccess, VkAccessFlags{VK_ACCESS_TRANSFER_WRITE_BIT});

    // Leaving Present also starts at the top of the pipe.
    const TextureBarrierVulkan present = MakeTextureBarrierVulkan(TextureState::Present, TextureState::RenderTarget);
    EXPECT_EQ(present.srcStage, VkPipelineStageFlags{VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT});
    EXPECT_EQ(present.newLayout, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);

    // A transition from UnorderedAccess to itself stays in the general layout and orders compute
    // reads and writes against later compute work.
    const TextureBarrierVulkan uav = MakeTextureBarrierVulkan(TextureState::UnorderedAccess, TextureState::UnorderedAccess);
    EXPECT_EQ(uav.oldLayout, VK_IMAGE_LAYOUT_GENERAL);
    EXPECT_EQ(uav.newLayout, VK_IMAGE_LAYOUT_GENERAL);
    EXPECT_EQ(uav.srcStage, VkPipelineStageFlags{VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT});
    EXPECT_EQ(uav.dstStage, VkPipelineStageFlags{VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT});
    EXPECT_EQ(uav.srcAccess, VkAccessFlags{VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT});

    // No image may move into the undefined layout.
    const TextureBarrierVulkan toCommon = MakeTextureBarrierVulkan(TextureState::CopySource, TextureState::Common);
    // Common as a target gives the general layout, not the undefined one it gives as a source.
    EXPECT_EQ(toCommon.newLayout, VK_IMAGE_LAYOUT_GENERAL);
    // Entering Present waits at the bottom of the pipe.
    EXPECT_EQ(MakeTextureBarrierVulkan(TextureState::RenderTarget, TextureState::Present).dstStage,
              VkPipelineStageFlags{VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT});
}

TEST(VulkanResources, FootprintsShrinkWithTheMip) {
    TextureDescription description;
    description.format = Format::R8G8B8A8Unorm;
    description.width = 100;
    description.height = 20;
    // Mip 3 of 100 x 20 is 100 >> 3 = 12 by 20 >> 3 = 2. Its unpadded pitch is 12 x 4 = 48 bytes,
    // and 48 x 2 = 96 bytes in all, here for array slice 5.
    const SubresourceFootprint mip3 = GetSubresourceFootprintVulkan(description, {3, 5});
    EXPECT_EQ(mip3.width, 12);
    EXPECT_EQ(mip3.height, 2);
    EXPECT_EQ(mip3.depth, 1);
    EXPECT_EQ(mip3.rowPitch, 48);
    EXPECT_EQ(mip3.totalBytes, 96);
    // At mip 7 both sides shift down to 0 and are held at 1.
    const SubresourceFootprint tiny = GetSubresourceFootprintVulkan(description, {7, 0});
    EXPECT_EQ(tiny.width, 1);
    EXPECT_EQ(tiny.height, 1);

    // For a 3D texture the depth shrinks with the mip too: mip 1 of 8 deep is 4. Then 50 x 10 x 4
    // slices of 4-byte R32Float pixels make 8000 bytes.
    description.dimension = TextureDimension::Texture3D;
    description.depthOrArraySize = 8;
    description.format = Format::R32Float;
    const SubresourceFootprint volume = GetSubresourceFootprintVulkan(description, {1, 0});
    EXPECT_EQ(volume.depth, 4);
    EXPECT_EQ(volume.totalBytes, 50 * 10 * 4 * 4);
}

TEST(VulkanResources, CopyRegionsFollowTheFootprint) {
    TextureDescription description;
    description.format = Format::R8G8B8A8Unorm;
    description.width = 64;
    description.height = 64;
    description.mipLevels = 2;
    const SubresourceFootprint mip1 = GetSubresourceFootprintVulkan(description, {1, 0});
    // Mip 1 of 64 x 64 is 32 x 32. With its tight pitch the buffer row length is 32 pixels, and
    // the copy ends at 32 x 32 x 4 = 4096 bytes.
    const VkBufferImageCopy whole = MakeBufferImageCopyVulkan(description, {1, 0}, 0, 0, 32, 32, mip1, 0);
    EXPECT_EQ(whole.imageExtent.width, 32u);
    EXPECT_EQ(whole.imageExtent.height, 32u);
    EXPECT_EQ(whole.imageSubresource.mipLevel, 1u);
    EXPECT_EQ(whole.bufferRowLength, 32u);
    EXPECT_EQ(GetBufferImageCopyEndVulkan(whole, 4), 32u * 32u * 4u);

    // A footprint whose rows are padded (a 256-byte pitch) is read by pitch.
    const SubresourceFootprint padded{16, 8, 1, 256, 2048};
    // The arguments after the subresource are the texel origin 8, 4, the extent 16 x 8, the
    // footprint and the buffer offset. A 256-byte pitch over 4-byte pixels gives a row length of
    // 64. The end is the offset plus seven whole rows plus the last row's 16 x 4 = 64 bytes.
    const VkBufferImageCopy region = MakeBufferImageCopyVulkan(description, {1, 2}, 8, 4, 16, 8, padded, 512);
    EXPECT_EQ(region.bufferRowLength, 64u);
    EXPECT_EQ(region.bufferOffset, 512u);
    EXPECT_EQ(region.imageSubresource.baseArrayLayer, 2u);
    EXPECT_EQ(region.imageOffset.x, 8);
    EXPECT_EQ(region.imageOffset.y, 4);
    EXPECT_EQ(GetBufferImageCopyEndVulkan(region, 4), 512u + 7u * 256u + 64u);

    // A depth format gives the depth aspect in the copy region.
    description.format = Format::D32Float;
    EXPECT_EQ(MakeBufferImageCopyVulkan(description, {0, 0}, 0, 0, 4, 4, padded, 0).imageSubresource.aspectMask,
              VkImageAspectFlags{VK_IMAGE_ASPECT_DEPTH_BIT});
    const SubresourceFootprint oddPitch{16, 8, 1, 66, 528};
    // A pitch of 66 bytes is not a multiple of the 4-byte texel, and the call throws.
    EXPECT_THROW(MakeBufferImageCopyVulkan(description, {0, 0}, 0, 0, 16, 8, oddPitch, 0), nq::Exception);
}

TEST(VulkanResources, ReadRangesOfReadBackMaps) {
    // Begin and end both 0 mean the whole buffer, so the size is VK_WHOLE_SIZE.
    const ReadRangeVulkan whole = GetReadRangeVulkan("b", 0, 0);
    EXPECT_EQ(whole.offset, 0u);
    EXPECT_EQ(whole.size, VK_WHOLE_SIZE);
    // [begin, end): the end is an offset, not a size from the begin.
    const ReadRangeVulkan part = GetReadRangeVulkan("b", 100, 160);
    EXPECT_EQ(part.offset, 100u);
    EXPECT_EQ(part.size, 60u);
    // Equal non-zero ends give size 0, not the whole buffer. A negative begin throws with the
    // range and the buffer name in the message.
    EXPECT_EQ(GetReadRangeVulkan("b", 100, 100).size, 0u);
    EXPECT_TRUE(Contains(MessageOf([] { GetReadRangeVulkan("b", -1, 0); }), "Invalid read range [-1, 0) of the buffer b"));
}

TEST(VulkanMemory, DeviceLocalHeapsMakeTheMemoryInfo) {
    VkPhysicalDeviceMemoryProperties properties{};
    // Only device-local heaps count, so heap 1 is ignored. Heap 0 gives its budget, 6000, and heap
    // 2 has a budget of 0, so its size, 256, counts instead: a total of 6256. Usage of 1000 + 56 =
    // 1056 then leaves 5200 available.
    properties.memoryHeapCount = 3;
    properties.memoryHeaps[0] = {8000, VK_MEMORY_HEAP_DEVICE_LOCAL_BIT};
    properties.memoryHeaps[1] = {16000, 0};
    properties.memoryHeaps[2] = {256, VK_MEMORY_HEAP_DEVICE_LOCAL_BIT};
    std::vector<VmaBudget> budgets(3);
    budgets[0].budget = 6000;
    budgets[0].usage = 1000;
    budgets[1].budget = 12000;
    budgets[1].usage = 5000;
    budgets[2].budget = 0;  // unknown: the heap's size counts
    budgets[2].usage = 56;
    const MemoryInfo info = ComputeMemoryInfoVulkan(properties, budgets);
    EXPECT_TRUE(info.valid);
    EXPECT_EQ(info.total, 6256u);
    EXPECT_EQ(info.available, 6256u - 1056u);

    // Usage of 7000 + 56 exceeds the total of 6256, and the available figure is held at 0 rather
    // than wrapping.
    budgets[0].usage = 7000;
    EXPECT_EQ(ComputeMemoryInfoVulkan(properties, budgets).available, 0u);
    // With no heaps the info is marked invalid.
    properties.memoryHeapCount = 0;
    EXPECT_FALSE(ComputeMemoryInfoVulkan(properties, budgets).valid);
}

TEST(VulkanSampler, AnisotropyOnlyWhereEnabled) {
    SamplerDescription description;
    description.minFilter = FilterType::Linear;
    description.mipFilter = FilterType::Linear;
    description.maxAnisotropy = 16;
    description.addressU = TextureAddressMode::Mirror;
    description.addressV = TextureAddressMode::Wrap;
    // The device limit of 8 caps the requested anisotropy of 16. The mag filter and the W address
    // mode are left unset here and come out as nearest and clamp to edge. Mirror and Wrap give
    // mirrored repeat and repeat.
    const VkSamplerCreateInfo enabled = MakeSamplerCreateInfoVulkan(description, true, 8.0f);
    EXPECT_EQ(enabled.anisotropyEnable, VK_TRUE);
    EXPECT_EQ(enabled.maxAnisotropy, 8.0f);
    EXPECT_EQ(enabled.minFilter, VK_FILTER_LINEAR);
    EXPECT_EQ(enabled.magFilter, VK_FILTER_NEAREST);
    EXPECT_EQ(enabled.mipmapMode, VK_SAMPLER_MIPMAP_MODE_LINEAR);
    EXPECT_EQ(enabled.addressModeU, VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT);
    EXPECT_EQ(enabled.addressModeV, VK_SAMPLER_ADDRESS_MODE_REPEAT);
    EXPECT_EQ(enabled.addressModeW, VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE);
    EXPECT_EQ(enabled.maxLod, 1000.0f);
    // With anisotropy not enabled on the device, the flag is off whatever the description asks.
    const VkSamplerCreateInfo disabled = MakeSamplerCreateInfoVulkan(description, false, 8.0f);
    EXPECT_EQ(disabled.anisotropyEnable, VK_FALSE);
}

}  // namespace

/*
 * Translates engine enums and descriptions into Vulkan values for pipelines and render passes:
 * topology, culling, fill, blending, comparison, sample counts, load operations, vertex input,
 * depth-stencil and blend states, render pass layouts and clear values. Topology and comparison
 * throw on unknown values, while the other enum mappings fall back to a default.
 * MakeRenderPassLayoutVulkan builds the attachment list and folds every attachment's initial and
 * final states into two external subpass dependencies.
 */
#include <PluginBase/Render/Vulkan/PipelineTablesVulkan.h>

#include <algorithm>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/Vulkan/BarriersVulkan.h>
#include <PluginBase/Render/Vulkan/ConstantsVulkan.h>

namespace nq::render {

namespace {

// Added to both sides of the dependencies when a depth attachment exists, since depth tests may
// run in either stage.
constexpr VkPipelineStageFlags kFragmentTests =
    VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;
// The incoming dependency keeps only these bits of the earlier state's access, as a source access
// mask only has an effect for writes.
constexpr VkAccessFlags kWriteAccess = VK_ACCESS_SHADER_WRITE_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT |
                                       VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT | VK_ACCESS_TRANSFER_WRITE_BIT |
                                       VK_ACCESS_HOST_WRITE_BIT | VK_ACCESS_MEMORY_WRITE_BIT;

// No attachment may end in the undefined layout: states without a layout of
// their own (Common, the resolve states) end in the general one, as the
// barriers enter them.
VkImageLayout GetFinalLayoutVulkan(TextureState state) {
    const VkImageLayout layout = GetImageLayoutVulkan(state);
    return layout == VK_IMAGE_LAYOUT_UNDEFINED ? VK_IMAGE_LAYOUT_GENERAL : layout;
}

// Contents are always stored and stencil is ignored on both load and store. initialLayout is taken
// as is and may be undefined, while finalLayout never is.
VkAttachmentDescription MakeAttachment(Format format, VkSampleCountFlagBits samples, LoadAction load,
                                       TextureState initialState, TextureState finalState) {
    VkAttachmentDescription attachment{};
    attachment.format = GetFormatVulkan(format);
    attachment.samples = samples;
    attachment.loadOp = GetLoadOpVulkan(load);
    attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    attachment.initialLayout = GetImageLayoutVulkan(initialState);
    attachment.finalLayout = GetFinalLayoutVulkan(finalState);
    return attachment;
}

}  // namespace

// Throws for any value not listed, naming its integer value, rather than picking a topology.
VkPrimitiveTopology GetPrimitiveTopologyVulkan(PrimitiveTopology topology) {
    switch (topology) {
        case PrimitiveTopology::PointList: return VK_PRIMITIVE_TOPOLOGY_POINT_LIST;
        case PrimitiveTopology::LineList: return VK_PRIMITIVE_TOPOLOGY_LINE_LIST;
        case PrimitiveTopology::LineStrip: return VK_PRIMITIVE_TOPOLOGY_LINE_STRIP;
        case PrimitiveTopology::TriangleList: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
        case PrimitiveTopology::TriangleStrip: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
        default: break;
    }
    NQ_THROW("Failed to get Vulkan primitive for value {}", static_cast<int32_t>(topology));
}

// Front and Back map to their bits; every other value disables culling.
VkCullModeFlags GetCullModeVulkan(CullMode cullMode) {
    switch (cullMode) {
        case CullMode::Front: return VK_CULL_MODE_FRONT_BIT;
        case CullMode::Back: return VK_CULL_MODE_BACK_BIT;
        default: return VK_CULL_MODE_NONE;
    }
}

// Any value other than CounterClockwise counts as clockwise.
VkFrontFace GetFrontFaceVulkan(FrontFace frontFace) {
    return frontFace == FrontFace::CounterClockwise ? VK_FRONT_FACE_COUNTER_CLOCKWISE : VK_FRONT_FACE_CLOCKWISE;
}

// Wireframe with non-solid fill disabled, and every other fill mode, gives solid fill.
VkPolygonMode GetPolygonModeVulkan(FillMode fillMode, bool fillModeNonSolidEnabled) {
    return fillMode == FillMode::Wireframe && fillModeNonSolidEnabled ? VK_POLYGON_MODE_LINE : VK_POLYGON_MODE_FILL;
}

// Values outside the switch fall through to VK_BLEND_FACTOR_ZERO.
VkBlendFactor GetBlendFactorVulkan(BlendFactor factor) {
    switch (factor) {
        case BlendFactor::Zero: return VK_BLEND_FACTOR_ZERO;
        case BlendFactor::One: return VK_BLEND_FACTOR_ONE;
        case BlendFactor::SrcColor: return VK_BLEND_FACTOR_SRC_COLOR;
        case BlendFactor::InvSrcColor: return VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR;
        case BlendFactor::SrcAlpha: return VK_BLEND_FACTOR_SRC_ALPHA;
        case BlendFactor::InvSrcAlpha: return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
        case BlendFactor::DestAlpha: return VK_BLEND_FACTOR_DST_ALPHA;
        case BlendFactor::InvDestAlpha: return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
        case BlendFactor::DestColor: return VK_BLEND_FACTOR_DST_COLOR;
        case BlendFactor::InvDestColor: return VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR;
    }
    return VK_BLEND_FACTOR_ZERO;
}

// Values outside the switch fall through to VK_BLEND_OP_ADD.
VkBlendOp GetBlendOpVulkan(BlendOp op) {
    switch (op) {
        case BlendOp::Add: return VK_BLEND_OP_ADD;
        case BlendOp::Subtract: return VK_BLEND_OP_SUBTRACT;
        case BlendOp::RevSubtract: return VK_BLEND_OP_REVERSE_SUBTRACT;
        case BlendOp::Min: return VK_BLEND_OP_MIN;
        case BlendOp::Max: return VK_BLEND_OP_MAX;
    }
    return VK_BLEND_OP_ADD;
}

// None compares as Never; a value outside the enumeration reaches the throw after the switch.
VkCompareOp GetCompareOpVulkan(ComparisonFunc func) {
    switch (func) {
        case ComparisonFunc::None:
        case ComparisonFunc::Never: return VK_COMPARE_OP_NEVER;
        case ComparisonFunc::Less: return VK_COMPARE_OP_LESS;
        case ComparisonFunc::Equal: return VK_COMPARE_OP_EQUAL;
        case ComparisonFunc::LessEqual: return VK_COMPARE_OP_LESS_OR_EQUAL;
        case ComparisonFunc::Greater: return VK_COMPARE_OP_GREATER;
        case ComparisonFunc::NotEqual: return VK_COMPARE_OP_NOT_EQUAL;
        case ComparisonFunc::GreaterEqual: return VK_COMPARE_OP_GREATER_OR_EQUAL;
        case ComparisonFunc::Always: return VK_COMPARE_OP_ALWAYS;
    }
    NQ_THROW("Failed to get the Vulkan comparison for the value of {}", static_cast<int32_t>(func));
}

// Gives one per-vertex binding 0 with one attribute per element, located at the element's index.
// The stride is the largest end offset, not a sum: elements of 12 and 8 bytes at offsets 0 and 12
// give 20, and the same elements at 12 and 0 also give 20. No elements give no binding and no
// attributes.
VertexInputVulkan MakeVertexInputVulkan(const std::vector<InputElementDescription>& elements) {
    VertexInputVulkan input;
    if (elements.empty()) {
        return input;
    }
    uint32_t stride = 0;
    for (size_t i = 0; i < elements.size(); ++i) {
        const InputElementDescription& element = elements[i];
        // Checked before the cast, so a negative offset is never turned into a huge unsigned one.
        if (element.offset < 0) {
            NQ_THROW("The input element {} has the negative offset {}", element.semanticName, element.offset);
        }
        VkVertexInputAttributeDescription attribute{};
        attribute.location = static_cast<uint32_t>(i);
        attribute.binding = 0;
        attribute.format = GetFormatVulkan(element.format);
        attribute.offset = static_cast<uint32_t>(element.offset);
        input.attributes.push_back(attribute);
        stride = std::max(stride, attribute.offset + GetFormatSizeInBytes(element.format));
    }
    input.bindings.push_back({0, stride, VK_VERTEX_INPUT_RATE_VERTEX});
    return input;
}

// Null when the pass has no depth attachment. A disabled depth test also disables writes, whatever
// depthWriteEnable says, and compares with ALWAYS; stencil and depth bounds tests are always off.
std::optional<VkPipelineDepthStencilStateCreateInfo> MakeDepthStencilStateVulkan(
    const GraphicsPipelineStateDescription& description, bool passHasDepth) {
    if (!passHasDepth) {
        return std::nullopt;
    }
    VkPipelineDepthStencilStateCreateInfo state{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    state.depthTestEnable = description.depthEnable ? VK_TRUE : VK_FALSE;
    state.depthWriteEnable = description.depthEnable && description.depthWriteEnable ? VK_TRUE : VK_FALSE;
    state.depthCompareOp = description.depthEnable ? GetCompareOpVulkan(description.depthFunc) : VK_COMPARE_OP_ALWAYS;
    state.depthBoundsTestEnable = VK_FALSE;
    state.stencilTestEnable = VK_FALSE;
    state.minDepthBounds = 0.0f;
    state.maxDepthBounds = 1.0f;
    return state;
}

// Factors and ops are filled even when blending is off, and all four color channels are always
// written.
VkPipelineColorBlendAttachmentState MakeColorBlendAttachmentVulkan(const GraphicsPipelineStateDescription& description) {
    VkPipelineColorBlendAttachmentState state{};
    state.blendEnable = description.blendEnable ? VK_TRUE : VK_FALSE;
    state.srcColorBlendFactor = GetBlendFactorVulkan(description.srcBlend);
    state.dstColorBlendFactor = GetBlendFactorVulkan(description.destBlend);
    state.colorBlendOp = GetBlendOpVulkan(description.blendOp);
    state.srcAlphaBlendFactor = GetBlendFactorVulkan(description.srcBlendAlpha);
    state.dstAlphaBlendFactor = GetBlendFactorVulkan(description.destBlendAlpha);
    state.alphaBlendOp = GetBlendOpVulkan(description.blendOpAlpha);
    state.colorWriteMask =
        VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
    return state;
}

// Only 2, 4, 8, 16, 32 and 64 map to their own bits; 0, 1, 3 or any other value gives one sample.
VkSampleCountFlagBits GetRenderPassSampleCountVulkan(int32_t sampleCount) {
    switch (sampleCount) {
        case 2: return VK_SAMPLE_COUNT_2_BIT;
        case 4: return VK_SAMPLE_COUNT_4_BIT;
        case 8: return VK_SAMPLE_COUNT_8_BIT;
        case 16: return VK_SAMPLE_COUNT_16_BIT;
        case 32: return VK_SAMPLE_COUNT_32_BIT;
        case 64: return VK_SAMPLE_COUNT_64_BIT;
        default: return VK_SAMPLE_COUNT_1_BIT;
    }
}

// Anything other than Load or Clear leaves the earlier contents undefined.
VkAttachmentLoadOp GetLoadOpVulkan(LoadAction action) {
    switch (action) {
        case LoadAction::Load: return VK_ATTACHMENT_LOAD_OP_LOAD;
        case LoadAction::Clear: return VK_ATTACHMENT_LOAD_OP_CLEAR;
        default: return VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    }
}

// Lists the color attachments in order, then the depth attachment at index colorAttachmentCount,
// each with a reference in its attachment layout. The incoming dependency runs from external to
// subpass 0 and the outgoing one from subpass 0 to external; both start from color output writes
// and are widened by each attachment's states and, with depth, by the fragment test stages.
RenderPassLayoutVulkan MakeRenderPassLayoutVulkan(const RenderPassDescription& description) {
    const VkSampleCountFlagBits samples = GetRenderPassSampleCountVulkan(description.sampleCount);
    RenderPassLayoutVulkan layout;
    VkSubpassDependency incoming{};
    incoming.srcSubpass = VK_SUBPASS_EXTERNAL;
    incoming.dstSubpass = 0;
    incoming.srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    incoming.dstStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    incoming.dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    VkSubpassDependency outgoing{};
    outgoing.srcSubpass = 0;
    outgoing.dstSubpass = VK_SUBPASS_EXTERNAL;
    outgoing.srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    outgoing.srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;

    // Whatever used an attachment before the pass (its initial state) and
    // whatever uses it after (its final state) is ordered against the pass.
    const auto addStates = [&](TextureState initialState, TextureState finalState) {
        const StageAccessVulkan before = GetTextureStateVulkan(initialState);
        incoming.srcStageMask |= before.stage;
        incoming.srcAccessMask |= before.access & kWriteAccess;
        const StageAccessVulkan after = GetTextureStateVulkan(finalState);
        outgoing.dstStageMask |= after.stage;
        outgoing.dstAccessMask |= after.access;
    };

    // colorAttachments is read by index up to colorAttachmentCount, so the count must not exceed
    // that array; reference i points at attachment i.
    for (int32_t i = 0; i < description.colorAttachmentCount; ++i) {
        const RenderPassColorAttachment& color = description.colorAttachments[static_cast<size_t>(i)];
        layout.attachments.push_back(
            MakeAttachment(color.format, samples, color.loadAction, color.initialState, color.finalState));
        layout.colorReferences.push_back({static_cast<uint32_t>(i), VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL});
        addStates(color.initialState, color.finalState);
    }
    const RenderPassDepthAttachment& depth = description.depthAttachment;
    // A format of Unknown means no depth attachment, so none of the depth masks below are added.
    if (depth.format != Format::Unknown) {
        layout.attachments.push_back(
            MakeAttachment(depth.format, samples, depth.loadAction, depth.initialState, depth.finalState));
        // Depth sits right after the colors: with two color attachments its index is 2.
        layout.depthReference = VkAttachmentReference{static_cast<uint32_t>(description.colorAttachmentCount),
                                                      VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
        incoming.srcStageMask |= kFragmentTests;
        incoming.dstStageMask |= kFragmentTests;
        incoming.dstAccessMask |= VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
        outgoing.srcStageMask |= kFragmentTests;
        outgoing.srcAccessMask |= VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
        addStates(depth.initialState, depth.finalState);
    }
    // Top and bottom of pipe carry no memory access: a state that names no
    // stage that touches memory (Common, Present) waits for everything.
    const VkPipelineStageFlags memoryStages = ~(VkPipelineStageFlags{VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT} |
                                                VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT);
    // Also covers a pass with no attachments, whose outgoing destination mask is still zero. For
    // example, one color attachment whose final state maps only to bottom of pipe ends up with all
    // commands and memory read and write.
    if ((outgoing.dstStageMask & memoryStages) == 0) {
        outgoing.dstStageMask = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
        outgoing.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    }
    layout.dependencies = {incoming, outgoing};
    return layout;
}

// Picks the union member by format. Integer formats take the color channels truncated toward zero,
// so 1.9 clears as 1; depth formats take depth with stencil 0; X24TypelessG8Uint clears to zero
// and ignores depth; every other format takes the channels as floats.
VkClearValue MakeClearValueVulkan(Format format, const std::array<double, 4>& color, double depth) {
    VkClearValue value{};
    switch (format) {
        case Format::R32G32B32A32Uint:
        case Format::R16G16B16A16Uint:
        case Format::R32G32Uint:
        case Format::R8G8B8A8Uint:
        case Format::R16G16Uint:
        case Format::R32Uint:
        case Format::R16Uint:
        case Format::R8Uint:
            for (size_t i = 0; i < 4; ++i) {
                value.color.uint32[i] = static_cast<uint32_t>(color[i]);
            }
            return value;
        case Format::R32G32B32A32Sint:
        case Format::R16G16B16A16Sint:
        case Format::R32G32Sint:
        case Format::R8G8B8A8Sint:
        case Format::R16G16Sint:
        case Format::R32Sint:
        case Format::R16Sint:
        case Format::R8Sint:
            for (size_t i = 0; i < 4; ++i) {
                value.color.int32[i] = static_cast<int32_t>(color[i]);
            }
            return value;
        case Format::D32Float:
        case Format::D24UnormS8Uint:
        case Format::D16Unorm: value.depthStencil = {static_cast<float>(depth), 0}; return value;
        case Format::X24TypelessG8Uint: value.depthStencil = {0.0f, 0}; return value;
        default:
            for (size_t i = 0; i < 4; ++i) {
                value.color.float32[i] = static_cast<float>(color[i]);
            }
            return value;
    }
}

}  // namespace nq::render

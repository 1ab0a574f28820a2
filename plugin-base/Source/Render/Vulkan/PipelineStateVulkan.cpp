/*
 * Creates compute and graphics Vulkan pipelines from their descriptions. Each pipeline owns a
 * PipelineLayoutVulkan built from the description's root signature in the initializer list, so its
 * layout handle is ready when the constructor body creates the pipeline; descriptor set requests
 * are forwarded to that layout. SPIR-V scanning helpers read a compute shader's thread group size
 * for dispatch checks and the vertex shader's input locations, which are used to drop vertex
 * attributes the shader never reads. Each destructor destroys its pipeline handle if one was
 * created.
 */
#include <PluginBase/Render/Vulkan/PipelineStateVulkan.h>

#include <algorithm>
#include <map>
#include <vector>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/CheckedCast.h>
#include <PluginBase/Render/Vulkan/DescriptorPoolVulkan.h>
#include <PluginBase/Render/Vulkan/DeviceVulkan.h>
#include <PluginBase/Render/Vulkan/PipelineTablesVulkan.h>
#include <PluginBase/Render/Vulkan/RenderPassVulkan.h>
#include <PluginBase/Render/Vulkan/ResultVulkan.h>
#include <PluginBase/Render/Vulkan/RootSignatureVulkan.h>
#include <PluginBase/Render/Vulkan/ShaderVulkan.h>

namespace nq::render {

namespace {

// Builds one shader stage, throwing first if the shader has no module, so no pipeline is ever
// created without code; the message names the stage and the pipeline.
VkPipelineShaderStageCreateInfo MakeStage(const ShaderVulkan& shader, VkShaderStageFlagBits stage,
                                          std::string_view pipelineName) {
    if (shader.GetModule() == VK_NULL_HANDLE) {
        NQ_THROW("The {} shader of the pipeline {} has no code", GetShaderStageNameVulkan(shader.GetType()),
                 pipelineName);
    }
    VkPipelineShaderStageCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
    info.stage = stage;
    info.module = shader.GetModule();
    info.pName = shader.GetEntryPoint().c_str();
    return info;
}

}  // namespace

ComputePipelineStateVulkan::ComputePipelineStateVulkan(DeviceVulkan& vulkanDevice, std::string_view name,
                                                       const ComputePipelineStateDescription& description)
    : ComputePipelineState(name, description), mDevice(vulkanDevice),
      mLayout(vulkanDevice, name, NQ_CHECKED_CAST_NAMED(RootSignatureVulkan, description.mRootSignature, "rootSignature")) {
    // The layout was already built in the initializer list, so its pipeline layout handle is ready
    // for the create info below.
    const auto& shader =
        NQ_CHECKED_CAST_NAMED(ShaderVulkan, description.mComputeShader, "*desc.mComputeShader");
    VkComputePipelineCreateInfo computePipelineCreateInfo{VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
    computePipelineCreateInfo.stage = MakeStage(shader, VK_SHADER_STAGE_COMPUTE_BIT, GetName());
    computePipelineCreateInfo.layout = mLayout.GetPipelineLayout();
    VkDevice device = mDevice.GetNativeDevice();
    NQ_VK_CHECK(vkCreateComputePipelines(device, mDevice.GetPipelineCache(), 1, &computePipelineCreateInfo, nullptr,
                                         &mPipeline),
                "vkCreateComputePipelines(device, mDevice.GetPipelineCache(), 1, &computePipelineCreateInfo, "
                "nullptr, &mPipeline)");
    // Read from the same code words after creation; stays all zeros when the shader states no
    // local size, which CheckThreadGroupSize treats as nothing to compare.
    mThreadGroupSize = GetSpirvThreadGroupSize(shader.GetCode(), shader.GetCodeWords());
}

void ComputePipelineStateVulkan::CheckThreadGroupSize(uint32_t x, uint32_t y, uint32_t z) const {
    const auto& compiled = mThreadGroupSize;
    if (compiled[0] == 0) {
        return;  // not stated as numbers in the code: nothing to compare
    }
    // A shader compiled for 8x8x1 against a dispatch computed for 16x16x1 throws; an exact match
    // passes.
    if (compiled[0] != x || compiled[1] != y || compiled[2] != z) {
        NQ_THROW("Dispatch of pipeline {} computed for thread groups of {}x{}x{}, but its shader is compiled for "
                 "{}x{}x{}",
                 GetName(), x, y, z, compiled[0], compiled[1], compiled[2]);
    }
}

// Scans SPIR-V after its five-word header. The first word of each instruction holds its word count
// in the high 16 bits and its opcode in the low 16, so 0x00060010 starts a six-word
// OpExecutionMode. The first such instruction with the LocalSize mode yields the sizes in its
// words 3 to 5; a null, short or wrongly headed buffer, a malformed instruction or no match yields
// all zeros.
std::array<uint32_t, 3> GetSpirvThreadGroupSize(const uint32_t* code, size_t words) noexcept {
    constexpr uint32_t kMagic = 0x07230203;
    constexpr uint32_t kOpExecutionMode = 16;
    constexpr uint32_t kExecutionModeLocalSize = 17;
    constexpr size_t kHeaderWords = 5;
    if (code == nullptr || words < kHeaderWords || code[0] != kMagic) {
        return {};
    }
    for (size_t i = kHeaderWords; i < words;) {
        const uint32_t opcode = code[i] & 0xFFFFu;
        const uint32_t count = code[i] >> 16;
        // A zero count would never advance i, and a count running past the buffer would read
        // beyond it, so either one ends the scan.
        if (count == 0 || i + count > words) {
            break;
        }
        // The count check keeps word i + 5 inside this instruction.
        if (opcode == kOpExecutionMode && count >= 6 && code[i + 2] == kExecutionModeLocalSize) {
            return {code[i + 3], code[i + 4], code[i + 5]};
        }
        i += count;
    }
    return {};
}

// Collects the Location numbers of the shader's Input variables. Decorations and variables are
// gathered in one pass and matched afterwards, so their order in the module does not matter, and
// Input variables without a Location decoration are skipped. The result is sorted and free of
// repeats, as the binary search in KeepAttributesAtLocations needs; invalid code gives an empty
// list.
std::vector<uint32_t> GetSpirvInputLocations(const uint32_t* code, size_t words) {
    constexpr uint32_t kMagic = 0x07230203;
    constexpr uint32_t kOpVariable = 59;
    constexpr uint32_t kOpDecorate = 71;
    constexpr uint32_t kDecorationLocation = 30;
    constexpr uint32_t kStorageClassInput = 1;
    constexpr size_t kHeaderWords = 5;
    std::vector<uint32_t> locations;
    if (code == nullptr || words < kHeaderWords || code[0] != kMagic) {
        return locations;
    }
    std::map<uint32_t, uint32_t> locationById;
    std::vector<uint32_t> inputIds;
    for (size_t i = kHeaderWords; i < words;) {
        const uint32_t opcode = code[i] & 0xFFFFu;
        const uint32_t count = code[i] >> 16;
        if (count == 0 || i + count > words) {
            break;
        }
        if (opcode == kOpDecorate && count >= 4 && code[i + 2] == kDecorationLocation) {
            // OpDecorate carries the target id, decoration and literal in words 1 to 3; a later
            // Location for the same id replaces an earlier one.
            locationById[code[i + 1]] = code[i + 3];
        } else if (opcode == kOpVariable && count >= 4 && code[i + 3] == kStorageClassInput) {
            // OpVariable carries the result type, result id and storage class in words 1 to 3.
            inputIds.push_back(code[i + 2]);
        }
        i += count;
    }
    for (uint32_t id : inputIds) {
        if (auto found = locationById.find(id); found != locationById.end()) {
            locations.push_back(found->second);
        }
    }
    std::sort(locations.begin(), locations.end());
    locations.erase(std::unique(locations.begin(), locations.end()), locations.end());
    return locations;
}

// Drops each attribute whose location is not in the sorted list: attributes at 0, 1 and 2 with
// locations {0, 2} leave 0 and 2. Bindings and their strides are left unchanged.
void KeepAttributesAtLocations(std::vector<VkVertexInputAttributeDescription>& attributes,
                               const std::vector<uint32_t>& locations) {
    std::erase_if(attributes, [&](const VkVertexInputAttributeDescription& attribute) {
        return !std::binary_search(locations.begin(), locations.end(), attribute.location);
    });
}

// The body destroys the pipeline before mLayout's destructor runs, so the pipeline is gone before
// the layout it was created with.
ComputePipelineStateVulkan::~ComputePipelineStateVulkan() {
    if (mPipeline != VK_NULL_HANDLE) {
        vkDestroyPipeline(mDevice.GetNativeDevice(), mPipeline, nullptr);
    }
}

UniquePtr<DescriptorSetVulkan> ComputePipelineStateVulkan::GetDescriptorSet(CommandListVulkan& commandList) {
    return mLayout.GetDescriptorSet(commandList);
}

GraphicsPipelineStateVulkan::GraphicsPipelineStateVulkan(DeviceVulkan& vulkanDevice, std::string_view name,
                                                         const GraphicsPipelineStateDescription& description)
    : GraphicsPipelineState(name, description), mDevice(vulkanDevice),
      mLayout(vulkanDevice, name, NQ_CHECKED_CAST_NAMED(RootSignatureVulkan, description.mRootSignature, "rootSignature")) {
    const auto& vertexShader = NQ_CHECKED_CAST_NAMED(ShaderVulkan, description.mVertexShader, "*desc.mVertexShader");
    const auto& pixelShader = NQ_CHECKED_CAST_NAMED(ShaderVulkan, description.mPixelShader, "*desc.mPixelShader");
    const auto& renderPass = NQ_CHECKED_CAST_NAMED(RenderPassVulkan, description.mRenderPass, "*desc.mRenderPass");
    // The pass supplies the sample count and the color attachment count used for multisampling and
    // blending below.
    const RenderPassDescription& pass = renderPass.GetDescription();

    // Vertex stage first, then fragment; stageCount is set to 2 below to match this array.
    const VkPipelineShaderStageCreateInfo stages[] = {
        MakeStage(vertexShader, VK_SHADER_STAGE_VERTEX_BIT, GetName()),
        MakeStage(pixelShader, VK_SHADER_STAGE_FRAGMENT_BIT, GetName())};

    VertexInputVulkan vertexInput = MakeVertexInputVulkan(description.inputElements);
    // Attributes the vertex shader does not read are removed. An empty location list, as from code
    // failing the header check, removes every attribute.
    KeepAttributesAtLocations(vertexInput.attributes,
                              GetSpirvInputLocations(vertexShader.GetCode(), vertexShader.GetCodeWords()));
    // The stride is made dynamic only with extended dynamic state enabled and a binding present;
    // mFixedVertexStride keeps binding 0's stride, or 0 when there is no vertex input.
    mDynamicVertexStride = mDevice.IsExtendedDynamicStateEnabled() && !vertexInput.bindings.empty();
    mFixedVertexStride = vertexInput.bindings.empty() ? 0 : vertexInput.bindings[0].stride;
    // These point into vertexInput's vectors, which stay alive until vkCreateGraphicsPipelines
    // returns.
    VkPipelineVertexInputStateCreateInfo vertexInputState{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    vertexInputState.vertexBindingDescriptionCount = static_cast<uint32_t>(vertexInput.bindings.size());
    vertexInputState.pVertexBindingDescriptions = vertexInput.bindings.data();
    vertexInputState.vertexAttributeDescriptionCount = static_cast<uint32_t>(vertexInput.attributes.size());
    vertexInputState.pVertexAttributeDescriptions = vertexInput.attributes.data();

    VkPipelineInputAssemblyStateCreateInfo inputAssembly{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    inputAssembly.topology = GetPrimitiveTopologyVulkan(description.primitiveTopology);
    inputAssembly.primitiveRestartEnable = VK_FALSE;

    // Only counts are given, without arrays, because viewport and scissor are listed as dynamic
    // states below.
    VkPipelineViewportStateCreateInfo viewportState{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    viewportState.viewportCount = 1;
    viewportState.scissorCount = 1;

    VkPipelineRasterizationStateCreateInfo rasterization{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    // Wireframe becomes line mode only when the device enabled non-solid fill; otherwise it falls
    // back to solid fill.
    rasterization.polygonMode = GetPolygonModeVulkan(description.fillMode, mDevice.IsFillModeNonSolidEnabled());
    rasterization.cullMode = GetCullModeVulkan(description.cullMode);
    rasterization.frontFace = GetFrontFaceVulkan(description.frontFace);
    rasterization.lineWidth = 1.0f;

    VkPipelineMultisampleStateCreateInfo multisample{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    multisample.rasterizationSamples = GetRenderPassSampleCountVulkan(pass.sampleCount);

    // Empty when the render pass has no depth attachment, which leaves pDepthStencilState null
    // below.
    const auto depthStencil = MakeDepthStencilStateVulkan(description, renderPass.HasDepthAttachment());

    // One identical blend state per color attachment, so the count always equals the pass's color
    // attachment count.
    const std::vector<VkPipelineColorBlendAttachmentState> blendAttachments(
        static_cast<size_t>(pass.colorAttachmentCount), MakeColorBlendAttachmentVulkan(description));
    VkPipelineColorBlendStateCreateInfo colorBlend{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    colorBlend.attachmentCount = static_cast<uint32_t>(blendAttachments.size());
    colorBlend.pAttachments = blendAttachments.data();

    std::vector<VkDynamicState> dynamicStates = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    // Added only when the flag above is set, so a pipeline without a vertex binding never declares
    // a dynamic stride.
    if (mDynamicVertexStride) {
        dynamicStates.push_back(VK_DYNAMIC_STATE_VERTEX_INPUT_BINDING_STRIDE_EXT);
    }
    VkPipelineDynamicStateCreateInfo dynamicState{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    dynamicState.dynamicStateCount = static_cast<uint32_t>(dynamicStates.size());
    dynamicState.pDynamicStates = dynamicStates.data();

    VkGraphicsPipelineCreateInfo pipelineCreateInfo{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    pipelineCreateInfo.stageCount = 2;
    pipelineCreateInfo.pStages = stages;
    pipelineCreateInfo.pVertexInputState = &vertexInputState;
    pipelineCreateInfo.pInputAssemblyState = &inputAssembly;
    pipelineCreateInfo.pViewportState = &viewportState;
    pipelineCreateInfo.pRasterizationState = &rasterization;
    pipelineCreateInfo.pMultisampleState = &multisample;
    pipelineCreateInfo.pDepthStencilState = depthStencil ? &*depthStencil : nullptr;
    pipelineCreateInfo.pColorBlendState = &colorBlend;
    pipelineCreateInfo.pDynamicState = &dynamicState;
    pipelineCreateInfo.layout = mLayout.GetPipelineLayout();
    pipelineCreateInfo.renderPass = renderPass.GetNativeRenderPass();
    pipelineCreateInfo.subpass = 0;
    VkDevice device = mDevice.GetNativeDevice();
    NQ_VK_CHECK(vkCreateGraphicsPipelines(device, mDevice.GetPipelineCache(), 1, &pipelineCreateInfo, nullptr,
                                          &mPipeline),
                "vkCreateGraphicsPipelines(device, mDevice.GetPipelineCache(), 1, &pipelineCreateInfo, nullptr, "
                "&mPipeline)");
}

GraphicsPipelineStateVulkan::~GraphicsPipelineStateVulkan() {
    if (mPipeline != VK_NULL_HANDLE) {
        vkDestroyPipeline(mDevice.GetNativeDevice(), mPipeline, nullptr);
    }
}

UniquePtr<DescriptorSetVulkan> GraphicsPipelineStateVulkan::GetDescriptorSet(CommandListVulkan& commandList) {
    return mLayout.GetDescriptorSet(commandList);
}

}  // namespace nq::render

#pragma once

// Fixed-function settings of the device-neutral pipeline and render-pass
// descriptions as Vulkan create-info parts. Pure functions, so every choice
// can be checked without a device.
//
// Orientation matches Direct3D 12: vertex stages are compiled with Y
// inverted, so framebuffer coordinates equal Direct3D 12 window coordinates,
// windings keep their meaning and cull modes map one to one.

#include <cstdint>
#include <optional>
#include <vector>

#include <volk.h>

#include <PluginBase/Render/RenderTypes.h>

namespace nq::render {

// Fails with "Failed to get Vulkan primitive for value {}" for Undefined and
// unknown values.
VkPrimitiveTopology GetPrimitiveTopologyVulkan(PrimitiveTopology topology);

// Front (1) culls front faces, Back (2) back faces, anything else none.
VkCullModeFlags GetCullModeVulkan(CullMode cullMode);
VkFrontFace GetFrontFaceVulkan(FrontFace frontFace);
VkPolygonMode GetPolygonModeVulkan(FillMode fillMode, bool fillModeNonSolidEnabled);

// Unknown factors give zero, unknown operations add.
VkBlendFactor GetBlendFactorVulkan(BlendFactor factor);
VkBlendOp GetBlendOpVulkan(BlendOp op);

// None and Never never pass; values outside the enumeration fail with
// "Failed to get the Vulkan comparison for the value of {}".
VkCompareOp GetCompareOpVulkan(ComparisonFunc func);

// The vertex input of the input elements: no binding without elements, else
// binding 0 per vertex and one attribute per element (location = position
// in the list). The stride written here is the largest element end; where
// the device sets strides per draw, the vertex-buffer view's stride (the
// input layout's stride) replaces it when the buffer is bound.
struct VertexInputVulkan {
    std::vector<VkVertexInputBindingDescription> bindings;
    std::vector<VkVertexInputAttributeDescription> attributes;
};
VertexInputVulkan MakeVertexInputVulkan(const std::vector<InputElementDescription>& elements);

// The depth-stencil state: none without a depth attachment; with one always
// a state (lavapipe reads it whenever the pass has depth), whose test and
// write are off unless depthEnable is set. Stencil off.
std::optional<VkPipelineDepthStencilStateCreateInfo> MakeDepthStencilStateVulkan(
    const GraphicsPipelineStateDescription& description, bool passHasDepth);

VkPipelineColorBlendAttachmentState MakeColorBlendAttachmentVulkan(const GraphicsPipelineStateDescription& description);

// The sample count of a render pass: 2 to 64 as given, anything else 1.
VkSampleCountFlagBits GetRenderPassSampleCountVulkan(int32_t sampleCount);

// Attachments, references and dependencies of a render pass.
struct RenderPassLayoutVulkan {
    std::vector<VkAttachmentDescription> attachments;
    std::vector<VkAttachmentReference> colorReferences;
    std::optional<VkAttachmentReference> depthReference;
    // Into the pass (from the attachments' initial states) and out of it
    // (towards their final states).
    std::vector<VkSubpassDependency> dependencies;
};
// `description` is one a RenderPass has accepted (its colour attachment
// count is within the limit).
RenderPassLayoutVulkan MakeRenderPassLayoutVulkan(const RenderPassDescription& description);

// Clear, Load or don't care.
VkAttachmentLoadOp GetLoadOpVulkan(LoadAction action);

// The clear value of an attachment of the given format: integer formats as
// integers, depth formats as depth with stencil 0 (X24G8 depth 0), others
// as floats.
VkClearValue MakeClearValueVulkan(Format format, const std::array<double, 4>& color, double depth);

}  // namespace nq::render

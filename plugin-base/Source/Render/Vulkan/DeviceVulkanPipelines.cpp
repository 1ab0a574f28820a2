// The device operations of root signatures, shaders, pipelines and render
// passes. Their Vulkan objects are not part of this build yet:
// each fails with a message naming the operation, so a caller learns what is
// missing instead of getting an object that does nothing.

#include <PluginBase/Exception.h>
#include <PluginBase/Render/Vulkan/DeviceVulkan.h>

namespace nq::render {

namespace {

[[noreturn]] void ThrowUnavailable(const char* function, std::string_view operation) {
    NQ_THROW_IN(function, kErrInternalStructDamaged, "{} is not available in the Vulkan backend of this build",
                operation);
}

#define NQ_VULKAN_UNAVAILABLE(operation) ThrowUnavailable(__PRETTY_FUNCTION__, operation)

}  // namespace

UniquePtr<RootSignature> DeviceVulkan::CreateRootSignature(std::string_view /*name*/) {
    NQ_VULKAN_UNAVAILABLE("CreateRootSignature");
}

UniquePtr<ShaderLibrary> DeviceVulkan::CreateShaderLibraryFromSource(std::string_view /*name*/,
                                                                     const std::string& /*sourceName*/,
                                                                     const ShaderCompileOptionsMap& /*options*/) {
    NQ_VULKAN_UNAVAILABLE("CreateShaderLibraryFromSource");
}

UniquePtr<ShaderLibrary> DeviceVulkan::CreateShaderLibraryFromEmbeddedData(std::string_view /*name*/,
                                                                           const DefineSet& /*defines*/) {
    NQ_VULKAN_UNAVAILABLE("CreateShaderLibraryFromEmbeddedData");
}

UniquePtr<RenderPass> DeviceVulkan::CreateRenderPass(std::string_view /*name*/,
                                                     const RenderPassDescription& /*description*/) {
    NQ_VULKAN_UNAVAILABLE("CreateRenderPass");
}

UniquePtr<GraphicsPipelineState> DeviceVulkan::CreateGraphicsPipelineState(
    std::string_view /*name*/, const GraphicsPipelineStateDescription& /*description*/) {
    NQ_VULKAN_UNAVAILABLE("CreateGraphicsPipelineState");
}

UniquePtr<ComputePipelineState> DeviceVulkan::CreateComputePipelineState(
    std::string_view /*name*/, const ComputePipelineStateDescription& /*description*/) {
    NQ_VULKAN_UNAVAILABLE("CreateComputePipelineState");
}

}  // namespace nq::render

// The device operations of root signatures, shader libraries, pipelines and
// render passes.

#include <PluginBase/Render/Render.h>
#include <PluginBase/Render/Vulkan/DeviceVulkan.h>
#include <PluginBase/Render/Vulkan/PipelineStateVulkan.h>
#include <PluginBase/Render/Vulkan/RenderPassVulkan.h>
#include <PluginBase/Render/Vulkan/RootSignatureVulkan.h>
#include <PluginBase/Render/Vulkan/ShaderVulkan.h>

namespace nq::render {

// Each factory in this file builds the Vulkan subclass and returns it through the generic
// interface type; the device adds nothing but itself and the name.
UniquePtr<RootSignature> DeviceVulkan::CreateRootSignature(std::string_view name) {
    return MakeUnique<RootSignature, RootSignatureVulkan>(*this, name);
}

// Builds the library from a source file name and a map of compile options, both passed through
// unchanged.
UniquePtr<ShaderLibrary> DeviceVulkan::CreateShaderLibraryFromSource(std::string_view name,
                                                                     const std::string& sourceName,
                                                                     const ShaderCompileOptionsMap& options) {
    return MakeUnique<ShaderLibrary, ShaderLibraryFromSourceVulkan>(*this, name, sourceName, options);
}

UniquePtr<ShaderLibrary> DeviceVulkan::CreateShaderLibraryFromEmbeddedData(std::string_view name,
                                                                           const DefineSet& defines) {
    // The embedded data is looked up on the render by library name together with the define set,
    // and the library is built from what that lookup returns.
    const EmbeddedShaderData& data = GetRender().GetEmbeddedShaderData(std::string(name), defines);
    return MakeUnique<ShaderLibrary, ShaderLibraryFromEmbeddedDataVulkan>(*this, name, data);
}

UniquePtr<RenderPass> DeviceVulkan::CreateRenderPass(std::string_view name, const RenderPassDescription& description) {
    return MakeUnique<RenderPass, RenderPassVulkan>(*this, name, description);
}

UniquePtr<GraphicsPipelineState> DeviceVulkan::CreateGraphicsPipelineState(
    std::string_view name, const GraphicsPipelineStateDescription& description) {
    return MakeUnique<GraphicsPipelineState, GraphicsPipelineStateVulkan>(*this, name, description);
}

// Graphics and compute pipelines both take their whole description from the caller; only the
// Vulkan subclass differs.
UniquePtr<ComputePipelineState> DeviceVulkan::CreateComputePipelineState(
    std::string_view name, const ComputePipelineStateDescription& description) {
    return MakeUnique<ComputePipelineState, ComputePipelineStateVulkan>(*this, name, description);
}

}  // namespace nq::render

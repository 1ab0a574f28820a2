#pragma once

// One graphics pipeline template and one render-pass template, made concrete
// for whatever colour format the current render target has, once per format.
// The objects returned stay owned by this object. Used by one thread.

#include <string>
#include <string_view>
#include <unordered_map>

#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/PipelineState.h>
#include <PluginBase/Render/RenderPass.h>
#include <PluginBase/Render/RenderTypes.h>
#include <PluginBase/Render/UniquePtr.h>

namespace nq {

class GraphicsPipelineByFormat {
public:
    // The pipeline template's render pass is not used.
    GraphicsPipelineByFormat(render::Device& device, std::string_view name,
                             const render::GraphicsPipelineStateDescription& pipelineTemplate,
                             const render::RenderPassDescription& renderPassTemplate);

    // "<name>Pass_<format>": the template with colour attachment 0 in `format`.
    render::RenderPass* GetRenderPass(render::Format format);
    // "<name>_<format>", rendering into GetRenderPass(format).
    render::GraphicsPipelineState* GetPipelineState(render::Format format);

private:
    render::Device* mDevice;
    std::string mName;
    render::GraphicsPipelineStateDescription mPipelineTemplate;
    render::RenderPassDescription mRenderPassTemplate;
    std::unordered_map<render::Format, render::UniquePtr<render::GraphicsPipelineState>> mPipelines;
    std::unordered_map<render::Format, render::UniquePtr<render::RenderPass>> mRenderPasses;
};

}  // namespace nq

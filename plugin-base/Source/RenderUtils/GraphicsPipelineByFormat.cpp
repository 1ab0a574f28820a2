/*
 * Caches one render pass and one graphics pipeline per colour format, each built from the
 * templates given at construction. Only the first colour attachment's format and the pipeline's
 * render pass differ from the templates. GetPipelineState builds the pass through GetRenderPass,
 * so a format's pipeline and pass always match. The returned pointers are owned by the caches.
 */
#include <PluginBase/RenderUtils/GraphicsPipelineByFormat.h>

#include <fmt/format.h>

namespace nq {

GraphicsPipelineByFormat::GraphicsPipelineByFormat(render::Device& device, std::string_view name,
                                                   const render::GraphicsPipelineStateDescription& pipelineTemplate,
                                                   const render::RenderPassDescription& renderPassTemplate)
    : mDevice(&device), mName(name), mPipelineTemplate(pipelineTemplate), mRenderPassTemplate(renderPassTemplate) {}

render::RenderPass* GraphicsPipelineByFormat::GetRenderPass(render::Format format) {
    if (const auto found = mRenderPasses.find(format); found != mRenderPasses.end()) {
        return found->second.get();
    }
    auto description = mRenderPassTemplate;
    description.colorAttachments[0].format = format;
    // The name carries the format's numeric value, e.g. "BlitPass_28".
    auto pass = mDevice->CreateRenderPass(fmt::format("{}Pass_{}", mName, static_cast<int32_t>(format)), description);
    return (mRenderPasses[format] = std::move(pass)).get();
}

render::GraphicsPipelineState* GraphicsPipelineByFormat::GetPipelineState(render::Format format) {
    if (const auto found = mPipelines.find(format); found != mPipelines.end()) {
        return found->second.get();
    }
    auto description = mPipelineTemplate;
    // The pipeline is built against the cached pass for the same format, creating that pass first
    // if needed.
    description.mRenderPass = GetRenderPass(format);
    auto pipeline =
        mDevice->CreateGraphicsPipelineState(fmt::format("{}_{}", mName, static_cast<int32_t>(format)), description);
    return (mPipelines[format] = std::move(pipeline)).get();
}

}  // namespace nq

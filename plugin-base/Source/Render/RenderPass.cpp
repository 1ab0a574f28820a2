/*
 * Builds a named render pass from a description. It throws when the colour attachment count is
 * negative or above kMaxColorAttachments, so zero attachments is accepted.
 */
#include <PluginBase/Render/RenderPass.h>

#include <PluginBase/Exception.h>

namespace nq::render {

RenderPass::RenderPass(std::string_view name, const RenderPassDescription& description)
    : ObjectWithName(name), mDescription(description) {
    if (description.colorAttachmentCount < 0 || description.colorAttachmentCount > kMaxColorAttachments) {
        NQ_THROW("Render pass \"{}\" has {} colour attachments; at most {} are possible", name,
                 description.colorAttachmentCount, kMaxColorAttachments);
    }
}

}  // namespace nq::render

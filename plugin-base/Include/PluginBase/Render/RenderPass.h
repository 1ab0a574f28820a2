#pragma once

#include <string_view>

#include <PluginBase/Render/ObjectWithName.h>
#include <PluginBase/Render/RenderTypes.h>

namespace nq::render {

// The attachments' formats, load actions, states and clear values of a pass.
// The base device creates it as is; a backend may derive its own. Every pass
// has from 0 to kMaxColorAttachments colour attachments: the constructor
// refuses any other count, so encoders and pipelines of every backend take
// the count as valid.
class RenderPass : public ObjectWithName {
public:
    static constexpr std::string_view kTypeName = "RenderPass";

    RenderPass(std::string_view name, const RenderPassDescription& description);

    const RenderPassDescription& GetDescription() const noexcept { return mDescription; }

private:
    RenderPassDescription mDescription;
};

}  // namespace nq::render

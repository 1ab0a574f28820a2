#pragma once

#include <string_view>

#include <PluginBase/Render/ObjectWithName.h>
#include <PluginBase/Render/RenderTypes.h>

namespace nq::render {

// The attachments' formats, load actions, states and clear values of a pass.
// The base device creates it as is; a backend may derive its own.
class RenderPass : public ObjectWithName {
public:
    static constexpr std::string_view kTypeName = "RenderPass";

    RenderPass(std::string_view name, const RenderPassDescription& description)
        : ObjectWithName(name), mDescription(description) {}

    const RenderPassDescription& GetDescription() const noexcept { return mDescription; }

private:
    RenderPassDescription mDescription;
};

}  // namespace nq::render

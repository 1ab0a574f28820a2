#pragma once

// Pipeline state objects: a root signature, shader stages and fixed-function
// settings, built by the backend at creation. Each keeps a copy of its
// description (the description's pointers are not owned and are not used
// after creation).

#include <string_view>

#include <PluginBase/Render/ObjectWithName.h>
#include <PluginBase/Render/RenderTypes.h>

namespace nq::render {

class GraphicsPipelineState : public ObjectWithName {
public:
    static constexpr std::string_view kTypeName = "GraphicsPipelineState";

    GraphicsPipelineState(std::string_view name, const GraphicsPipelineStateDescription& description)
        : ObjectWithName(name), mDescription(description) {}

    const GraphicsPipelineStateDescription& GetDescription() const noexcept { return mDescription; }

private:
    GraphicsPipelineStateDescription mDescription;
};

class ComputePipelineState : public ObjectWithName {
public:
    static constexpr std::string_view kTypeName = "ComputePipelineState";

    ComputePipelineState(std::string_view name, const ComputePipelineStateDescription& description)
        : ObjectWithName(name), mDescription(description) {}

    const ComputePipelineStateDescription& GetDescription() const noexcept { return mDescription; }

private:
    ComputePipelineStateDescription mDescription;
};

}  // namespace nq::render

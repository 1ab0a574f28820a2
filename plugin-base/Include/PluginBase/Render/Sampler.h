#pragma once

#include <string_view>

#include <PluginBase/Render/ObjectWithName.h>
#include <PluginBase/Render/RenderTypes.h>

namespace nq::render {

// A sampler: its name and a copy of its description. Backends derive from it
// to hold their native object.
class Sampler : public ObjectWithName {
public:
    static constexpr std::string_view kTypeName = "Sampler";

    Sampler(std::string_view name, const SamplerDescription& description)
        : ObjectWithName(name), mDescription(description) {}

    const SamplerDescription& GetDescription() const noexcept { return mDescription; }

private:
    SamplerDescription mDescription;
};

}  // namespace nq::render

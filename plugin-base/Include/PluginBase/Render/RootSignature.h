#pragma once

// Which resources a pipeline's shaders see and in which root parameter each
// is bound. Callers create an empty root signature through the device and add
// root parameters one by one; the root index that encoders use is the
// position of the add call, counting from 0. The three-argument forms exist
// for callers whose Vulkan binding differs from the Direct3D 12 register.

#include <string_view>
#include <vector>

#include <PluginBase/Render/ObjectWithName.h>
#include <PluginBase/Render/RenderTypes.h>

namespace nq::render {

class RootSignature : public ObjectWithName {
public:
    static constexpr std::string_view kTypeName = "RootSignature";

    using ObjectWithName::ObjectWithName;

    virtual void AddDescriptorTable(const std::vector<DescriptorRangeDescription>& ranges,
                                    ShaderVisibility visibility) = 0;
    virtual void AddConstantBufferView(int32_t shaderRegister, int32_t vulkanBinding, ShaderVisibility visibility) = 0;
    virtual void AddConstantBufferView(int32_t shaderRegister, ShaderVisibility visibility) = 0;
    virtual void AddShaderResourceBufferView(int32_t shaderRegister, int32_t vulkanBinding,
                                             ShaderVisibility visibility) = 0;
    virtual void AddShaderResourceBufferView(int32_t shaderRegister, ShaderVisibility visibility) = 0;
    virtual void AddUnorderedAccessBufferView(int32_t shaderRegister, int32_t vulkanBinding,
                                              ShaderVisibility visibility) = 0;
    virtual void AddUnorderedAccessBufferView(int32_t shaderRegister, ShaderVisibility visibility) = 0;
};

}  // namespace nq::render

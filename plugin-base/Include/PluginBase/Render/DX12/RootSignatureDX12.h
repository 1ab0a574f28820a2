#pragma once

// A root signature of the Direct3D 12 backend: root parameters are added one
// by one, then the first CompileAndGet serialises them for the device's
// highest root-signature version (converting them to version 1.0 where 1.1
// is not supported) and creates the native object; later calls return it.

#include <list>
#include <string_view>
#include <vector>

#include <PluginBase/Render/DX12/NativeDX12.h>
#include <PluginBase/Render/RootSignature.h>

namespace nq::render {

class RootSignatureDX12 : public RootSignature {
public:
    static constexpr std::string_view kTypeName = "RootSignatureDX12";

    RootSignatureDX12(ID3D12Device* device, std::string_view name, D3D_ROOT_SIGNATURE_VERSION version);

    void AddDescriptorTable(const std::vector<DescriptorRangeDescription>& ranges,
                            ShaderVisibility visibility) override;
    void AddConstantBufferView(int32_t shaderRegister, int32_t vulkanBinding, ShaderVisibility visibility) override;
    void AddConstantBufferView(int32_t shaderRegister, ShaderVisibility visibility) override;
    void AddShaderResourceBufferView(int32_t shaderRegister, int32_t vulkanBinding,
                                     ShaderVisibility visibility) override;
    void AddShaderResourceBufferView(int32_t shaderRegister, ShaderVisibility visibility) override;
    void AddUnorderedAccessBufferView(int32_t shaderRegister, int32_t vulkanBinding,
                                      ShaderVisibility visibility) override;
    void AddUnorderedAccessBufferView(int32_t shaderRegister, ShaderVisibility visibility) override;

    // Serialisation failures throw nq::Exception with the serialiser's text,
    // creation failures nq::RenderException.
    ID3D12RootSignature* CompileAndGet();

    const std::vector<D3D12_ROOT_PARAMETER1>& GetParameters() const noexcept { return mParameters; }

private:
    void AddRootDescriptor(D3D12_ROOT_PARAMETER_TYPE type, int32_t shaderRegister, ShaderVisibility visibility);

    ID3D12Device* mDevice;
    D3D_ROOT_SIGNATURE_VERSION mVersion;
    // One array per table, in a list so that an array never moves once a
    // root parameter points at it.
    std::list<std::vector<D3D12_DESCRIPTOR_RANGE1>> mRanges;
    std::vector<D3D12_ROOT_PARAMETER1> mParameters;
    ComPtr<ID3D12RootSignature> mRootSignature;
};

// Serialises a version 1.1 description for `version`: as it is for 1.1; for
// 1.0 every range and root descriptor is converted to its 1.0 form (their
// flags dropped) and serialised as 1.0.
HRESULT SerializeVersionedRootSignatureDX12(const D3D12_VERSIONED_ROOT_SIGNATURE_DESC& description,
                                            D3D_ROOT_SIGNATURE_VERSION version, ID3DBlob** blob,
                                            ID3DBlob** errorBlob);

}  // namespace nq::render

/*
 * Collects root parameters for a Direct3D 12 root signature and compiles them into a native object
 * on first use. The Add methods append descriptor tables and root descriptors to mParameters, and
 * each table points at a range array kept in mRanges. CompileAndGet builds a version 1.1
 * description, serialises it at the version given at construction and creates the root signature
 * on the device. It then caches the result. SerializeVersionedRootSignatureDX12 does that
 * serialisation and rewrites the description as version 1.0 when that version is requested.
 */
#include <PluginBase/Render/DX12/RootSignatureDX12.h>

#include <string>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/DX12/ConstantsDX12.h>
#include <PluginBase/Render/DX12/ResultDX12.h>

namespace nq::render {

namespace {

// Input layouts allowed; hull, domain and geometry shaders denied root access.
constexpr D3D12_ROOT_SIGNATURE_FLAGS kRootSignatureFlags = static_cast<D3D12_ROOT_SIGNATURE_FLAGS>(
    static_cast<int>(D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT) |
    static_cast<int>(D3D12_ROOT_SIGNATURE_FLAG_DENY_HULL_SHADER_ROOT_ACCESS) |
    static_cast<int>(D3D12_ROOT_SIGNATURE_FLAG_DENY_DOMAIN_SHADER_ROOT_ACCESS) |
    static_cast<int>(D3D12_ROOT_SIGNATURE_FLAG_DENY_GEOMETRY_SHADER_ROOT_ACCESS));

}  // namespace

// The description must be version 1.1. Anything else returns E_INVALIDARG without touching blob.
// errorBlob is cleared first, so callers see null on that early return.
HRESULT SerializeVersionedRootSignatureDX12(const D3D12_VERSIONED_ROOT_SIGNATURE_DESC& description,
                                            D3D_ROOT_SIGNATURE_VERSION version, ID3DBlob** blob,
                                            ID3DBlob** errorBlob) {
    if (errorBlob) {
        *errorBlob = nullptr;
    }
    if (description.Version != D3D_ROOT_SIGNATURE_VERSION_1_1) {
        return E_INVALIDARG;
    }
    // Any requested version other than 1.0 goes straight to the system serialiser.
    if (version != D3D_ROOT_SIGNATURE_VERSION_1_0) {
        return D3D12SerializeVersionedRootSignature(&description, blob, errorBlob);
    }
    // Version 1.0: the same parameters without the flags of their ranges and
    // root descriptors.
    const D3D12_ROOT_SIGNATURE_DESC1& desc11 = description.Desc_1_1;
    // There is one range array per parameter, plus the parameter array. desc10 points into both,
    // so they are locals that outlive the serialiser call at the end.
    std::vector<std::vector<D3D12_DESCRIPTOR_RANGE>> ranges(desc11.NumParameters);
    std::vector<D3D12_ROOT_PARAMETER> parameters(desc11.NumParameters);
    for (UINT i = 0; i < desc11.NumParameters; ++i) {
        const D3D12_ROOT_PARAMETER1& source = desc11.pParameters[i];
        D3D12_ROOT_PARAMETER& target = parameters[i];
        target.ParameterType = source.ParameterType;
        target.ShaderVisibility = source.ShaderVisibility;
        switch (source.ParameterType) {
        case D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE: {
            const D3D12_ROOT_DESCRIPTOR_TABLE1& table = source.DescriptorTable;
            ranges[i].resize(table.NumDescriptorRanges);
            for (UINT r = 0; r < table.NumDescriptorRanges; ++r) {
                const D3D12_DESCRIPTOR_RANGE1& range = table.pDescriptorRanges[r];
                // The 1.1 range flags are dropped, because 1.0 ranges have none. The other fields
                // are copied in order.
                ranges[i][r] = D3D12_DESCRIPTOR_RANGE{range.RangeType, range.NumDescriptors, range.BaseShaderRegister,
                                                      range.RegisterSpace,
                                                      range.OffsetInDescriptorsFromTableStart};
            }
            target.DescriptorTable.NumDescriptorRanges = table.NumDescriptorRanges;
            target.DescriptorTable.pDescriptorRanges = ranges[i].data();
            break;
        }
        // Root constants have the same layout in both versions.
        case D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS: target.Constants = source.Constants; break;
        // CBV, SRV and UAV root descriptors keep their register and space and drop their
        // descriptor flags.
        default:
            target.Descriptor.ShaderRegister = source.Descriptor.ShaderRegister;
            target.Descriptor.RegisterSpace = source.Descriptor.RegisterSpace;
            break;
        }
    }
    D3D12_ROOT_SIGNATURE_DESC desc10{};
    desc10.NumParameters = desc11.NumParameters;
    desc10.pParameters = parameters.data();
    desc10.NumStaticSamplers = desc11.NumStaticSamplers;
    // Static samplers have the same type in both versions, so the pointer is passed on unchanged.
    desc10.pStaticSamplers = desc11.pStaticSamplers;
    desc10.Flags = desc11.Flags;
    return D3D12SerializeRootSignature(&desc10, D3D_ROOT_SIGNATURE_VERSION_1_0, blob, errorBlob);
}

RootSignatureDX12::RootSignatureDX12(ID3D12Device* device, std::string_view name,
                                     D3D_ROOT_SIGNATURE_VERSION version)
    : RootSignature(name), mDevice(device), mVersion(version) {}

void RootSignatureDX12::AddDescriptorTable(const std::vector<DescriptorRangeDescription>& ranges,
                                           ShaderVisibility visibility) {
    // Mapped before anything is added, so a bad value leaves the signature as it was.
    std::vector<D3D12_DESCRIPTOR_RANGE1> nativeRanges;
    // The native ranges are built in a local vector and moved into mRanges only after every type
    // has been mapped.
    nativeRanges.reserve(ranges.size());
    for (const DescriptorRangeDescription& range : ranges) {
        D3D12_DESCRIPTOR_RANGE1 native{};
        native.RangeType = GetNativeRangeType(range.type);
        native.NumDescriptors = static_cast<UINT>(range.count);
        native.BaseShaderRegister = static_cast<UINT>(range.baseRegister);
        native.RegisterSpace = 0;
        native.Flags = D3D12_DESCRIPTOR_RANGE_FLAG_NONE;
        // Each range follows the previous one in the table, so ranges are laid out in the order
        // given, starting at offset 0.
        native.OffsetInDescriptorsFromTableStart = D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND;
        nativeRanges.push_back(native);
    }
    const D3D12_SHADER_VISIBILITY nativeVisibility = GetNativeShaderVisibility(visibility);
    // The parameter points at the data of the stored range vector, which must stay unchanged until
    // CompileAndGet has serialised it.
    const auto& stored = mRanges.emplace_back(std::move(nativeRanges));
    D3D12_ROOT_PARAMETER1 parameter{};
    parameter.ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
    parameter.DescriptorTable.NumDescriptorRanges = static_cast<UINT>(stored.size());
    parameter.DescriptorTable.pDescriptorRanges = stored.data();
    parameter.ShaderVisibility = nativeVisibility;
    mParameters.push_back(parameter);
}

// A root descriptor binds a buffer directly through the root signature, with no descriptor table.
// Space 0 and no flags are fixed.
void RootSignatureDX12::AddRootDescriptor(D3D12_ROOT_PARAMETER_TYPE type, int32_t shaderRegister,
                                          ShaderVisibility visibility) {
    D3D12_ROOT_PARAMETER1 parameter{};
    parameter.ParameterType = type;
    parameter.Descriptor.ShaderRegister = static_cast<UINT>(shaderRegister);
    parameter.Descriptor.RegisterSpace = 0;
    parameter.Descriptor.Flags = D3D12_ROOT_DESCRIPTOR_FLAG_NONE;
    parameter.ShaderVisibility = GetNativeShaderVisibility(visibility);
    mParameters.push_back(parameter);
}

// The Vulkan binding is ignored, because D3D12 needs only the register.
void RootSignatureDX12::AddConstantBufferView(int32_t shaderRegister, int32_t /*vulkanBinding*/,
                                              ShaderVisibility visibility) {
    AddRootDescriptor(D3D12_ROOT_PARAMETER_TYPE_CBV, shaderRegister, visibility);
}

void RootSignatureDX12::AddConstantBufferView(int32_t shaderRegister, ShaderVisibility visibility) {
    AddRootDescriptor(D3D12_ROOT_PARAMETER_TYPE_CBV, shaderRegister, visibility);
}

void RootSignatureDX12::AddShaderResourceBufferView(int32_t shaderRegister, int32_t /*vulkanBinding*/,
                                                    ShaderVisibility visibility) {
    AddRootDescriptor(D3D12_ROOT_PARAMETER_TYPE_SRV, shaderRegister, visibility);
}

void RootSignatureDX12::AddShaderResourceBufferView(int32_t shaderRegister, ShaderVisibility visibility) {
    AddRootDescriptor(D3D12_ROOT_PARAMETER_TYPE_SRV, shaderRegister, visibility);
}

void RootSignatureDX12::AddUnorderedAccessBufferView(int32_t shaderRegister, int32_t /*vulkanBinding*/,
                                                     ShaderVisibility visibility) {
    AddRootDescriptor(D3D12_ROOT_PARAMETER_TYPE_UAV, shaderRegister, visibility);
}

void RootSignatureDX12::AddUnorderedAccessBufferView(int32_t shaderRegister, ShaderVisibility visibility) {
    AddRootDescriptor(D3D12_ROOT_PARAMETER_TYPE_UAV, shaderRegister, visibility);
}

// Cached after the first success, so parameters added later are not part of the returned
// signature.
ID3D12RootSignature* RootSignatureDX12::CompileAndGet() {
    if (mRootSignature) {
        return mRootSignature.Get();
    }
    D3D12_VERSIONED_ROOT_SIGNATURE_DESC description{};
    description.Version = D3D_ROOT_SIGNATURE_VERSION_1_1;
    description.Desc_1_1.NumParameters = static_cast<UINT>(mParameters.size());
    // An empty parameter list passes null with a count of 0.
    description.Desc_1_1.pParameters = mParameters.empty() ? nullptr : mParameters.data();
    description.Desc_1_1.NumStaticSamplers = 0;
    description.Desc_1_1.pStaticSamplers = nullptr;
    description.Desc_1_1.Flags = kRootSignatureFlags;

    ComPtr<ID3DBlob> signature;
    ComPtr<ID3DBlob> error;
    const HRESULT result = SerializeVersionedRootSignatureDX12(description, mVersion, &signature, &error);
    if (FAILED(result)) {
        // The serialiser's error text becomes the message. Its length is taken from the blob,
        // because the text need not be null-terminated.
        if (error && error->GetBufferSize() != 0) {
            NQ_THROW("{}", std::string(static_cast<const char*>(error->GetBufferPointer()), error->GetBufferSize()));
        }
        // A serialiser without error text still names the root signature and the result.
        NQ_THROW("Failed to serialize root signature \"{}\": {}", GetName(), GetDXErrorText(result));
    }
    // A success result without a blob is still treated as a failure.
    if (!signature) {
        NQ_THROW("Failed to serialize root signature \"{}\": no data", GetName());
    }
    // Clears the holder before the device writes the new root signature into it.
    mRootSignature.Reset();
    NQ_DX12_DEVICE_CHECK(mDevice,
                         mDevice->CreateRootSignature(0, signature->GetBufferPointer(), signature->GetBufferSize(),
                                                      IID_PPV_ARGS(&mRootSignature)),
                         "mDevice.CreateRootSignature(0, signature->GetBufferPointer(), "
                         "signature->GetBufferSize(), IID_PPV_ARGS(&mRootSignature))");
    SetDebugNameDX12(mRootSignature.Get(), GetName());
    return mRootSignature.Get();
}

}  // namespace nq::render

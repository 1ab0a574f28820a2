/*
 * Implements the renderer's D3D12 device. It probes driver capabilities at construction and
 * creates buffers, textures, descriptor heaps, pipeline states, queues and shader libraries by
 * handing the native device to their DX12 classes. It also writes view and sampler descriptors
 * into slots of a DescriptorRangeDX12. Each view method checked-casts the generic range, buffer or
 * texture to its DX12 type, fills a native view description from the object's own description, and
 * writes it at the CPU handle for the given index. Indirect-execution command signatures are
 * created on first request, cached in members, and guarded by a mutex.
 */
#include <PluginBase/Render/DX12/DeviceDX12.h>

#include <limits>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/CheckedCast.h>
#include <PluginBase/Render/DX12/BufferDX12.h>
#include <PluginBase/Render/DX12/CommandQueueDX12.h>
#include <PluginBase/Render/DX12/ConstantsDX12.h>
#include <PluginBase/Render/DX12/DescriptorHeapDX12.h>
#include <PluginBase/Render/DX12/PipelineStateDX12.h>
#include <PluginBase/Render/DX12/RenderDX12.h>
#include <PluginBase/Render/DX12/ResultDX12.h>
#include <PluginBase/Render/DX12/RootSignatureDX12.h>
#include <PluginBase/Render/DX12/ShaderDX12.h>
#include <PluginBase/Render/DX12/TextureDX12.h>

namespace nq::render {

namespace {

// Reported to the base class as the texture size limit without asking the device.
constexpr uint32_t kMaxTextureSize = 16384;
constexpr uint64_t kFallbackMaxBufferSize = 0x8000000;  // 128 MiB

// Multisampled unordered-access dimensions, by number: older Windows headers
// do not name them.
constexpr auto kUavDimensionTexture2DMS = static_cast<D3D12_UAV_DIMENSION>(6);
constexpr auto kUavDimensionTexture2DMSArray = static_cast<D3D12_UAV_DIMENSION>(7);

// The array size of a multisampled array view, where the headers have that view.
template <typename Description>
void SetMultisampleArraySize(Description& description, UINT arraySize) {
    // This C++20 requires-expression compiles the assignment only when the description type has
    // Texture2DMSArray.ArraySize. Otherwise the function does nothing.
    if constexpr (requires { description.Texture2DMSArray.ArraySize; }) {
        description.Texture2DMSArray.ArraySize = arraySize;
    }
}

}  // namespace

UINT ToUIntOrThrow(std::string_view what, int64_t size) {
    // Example: -1 and 4294967296 both throw, while 0 through 4294967295 pass. The what argument
    // only names the value in the message.
    if (size < 0 || size > static_cast<int64_t>(std::numeric_limits<UINT>::max())) {
        NQ_THROW("DX12 {} size {} doesn't fit in UINT.", what, size);
    }
    return static_cast<UINT>(size);
}

DeviceDX12::DeviceDX12(std::string_view name, RenderDX12& render, ComPtr<ID3D12Device> device,
                       IDXGIAdapter1* adapter)
    : Device(name, render), mRender(&render), mDevice(std::move(device)) {
    // With no adapter, mAdapter stays empty and GetMemoryInfo returns its default info.
    if (adapter != nullptr) {
        // A missing IDXGIAdapter3 only means no video-memory information.
        adapter->QueryInterface(IID_PPV_ARGS(&mAdapter));
        DXGI_ADAPTER_DESC1 description{};
        NQ_DX12_CHECK(adapter->GetDesc1(&description), "adapter->GetDesc1(&desc)");
        mDedicatedVideoMemory = description.DedicatedVideoMemory;
    }

    // The feature probes fall back where the driver does not answer.
    D3D12_FEATURE_DATA_ROOT_SIGNATURE rootSignature{};
    // Asking for 1.1 lets a successful query lower HighestVersion to what the driver supports. If
    // the query fails, 1.0 is used.
    rootSignature.HighestVersion = D3D_ROOT_SIGNATURE_VERSION_1_1;
    mRootSignatureVersion =
        SUCCEEDED(mDevice->CheckFeatureSupport(D3D12_FEATURE_ROOT_SIGNATURE, &rootSignature, sizeof(rootSignature)))
            ? rootSignature.HighestVersion
            : D3D_ROOT_SIGNATURE_VERSION_1_0;

    SetMaxTextureSize(kMaxTextureSize);

    D3D12_FEATURE_DATA_GPU_VIRTUAL_ADDRESS_SUPPORT addressSupport{};
    if (SUCCEEDED(mDevice->CheckFeatureSupport(D3D12_FEATURE_GPU_VIRTUAL_ADDRESS_SUPPORT, &addressSupport,
                                               sizeof(addressSupport)))) {
        const UINT bits = addressSupport.MaxGPUVirtualAddressBitsPerResource;
        // Example: 40 bits gives 2^40 - 1 bytes. Counts of 63 or more saturate to the uint64_t
        // maximum, which also keeps the shift below 64.
        SetMaxBufferSize(bits < 63 ? (uint64_t{1} << bits) - 1 : std::numeric_limits<uint64_t>::max());
    } else {
        SetMaxBufferSize(kFallbackMaxBufferSize);
    }

    D3D12_FEATURE_DATA_D3D12_OPTIONS1 options1{};
    // The && keeps options1.WaveOps from being read when the query failed.
    SetWaveOperationsSupported(
        SUCCEEDED(mDevice->CheckFeatureSupport(D3D12_FEATURE_D3D12_OPTIONS1, &options1, sizeof(options1))) &&
        options1.WaveOps);
}

DeviceDX12::~DeviceDX12() {
    // Thread contexts are torn down first, while the device and command signatures are still
    // referenced. The COM references are then dropped one by one.
    DestroyThreadContexts();
    mDevice.Reset();
    mDispatchCommandSignature.Reset();
    mDrawIndexedCommandSignature.Reset();
    mDrawCommandSignature.Reset();
    mAdapter.Reset();
}

UniquePtr<RootSignature> DeviceDX12::CreateRootSignature(std::string_view name) {
    return MakeUnique<RootSignature, RootSignatureDX12>(mDevice.Get(), name, mRootSignatureVersion);
}

UniquePtr<Buffer> DeviceDX12::CreateBuffer(std::string_view name, uint64_t size, HeapType heapType,
                                           const BufferUsages& usages, BufferState initialState, BufferFlags flags) {
    // The size is checked, as int64_t, before any native resource is made.
    ValidateBufferSizeOrThrow(name, static_cast<int64_t>(size));
    return MakeUnique<Buffer, BufferDX12>(mDevice.Get(), name, size, heapType, usages, initialState, flags);
}

UniquePtr<Texture> DeviceDX12::CreateTexture(std::string_view name, const TextureDescription& description,
                                             HeapType heapType, TextureState initialState) {
    return MakeUnique<Texture, TextureDX12>(mDevice.Get(), name, heapType, description, initialState);
}

UniquePtr<Sampler> DeviceDX12::CreateSampler(std::string_view name, const SamplerDescription& description) {
    // A sampler has no native object. The generic Sampler keeps only its description, and
    // CreateSamplerView later turns that into a descriptor.
    return MakeUnique<Sampler>(name, description);
}

UniquePtr<ShaderLibrary> DeviceDX12::CreateShaderLibraryFromSource(std::string_view name,
                                                                   const std::string& sourceName,
                                                                   const ShaderCompileOptionsMap& options) {
    return MakeUnique<ShaderLibrary, ShaderLibraryFromSourceDX12>(name, *mRender, sourceName, options);
}

UniquePtr<ShaderLibrary> DeviceDX12::CreateShaderLibraryFromEmbeddedData(std::string_view name,
                                                                         const DefineSet& defines) {
    // The embedded variant is looked up by library name and define set, and the returned reference
    // is handed to the library.
    const EmbeddedShaderData& variant = GetRender().GetEmbeddedShaderData(std::string(name), defines);
    return MakeUnique<ShaderLibrary, ShaderLibraryFromEmbeddedDataDX12>(name, variant);
}

UniquePtr<DescriptorHeap> DeviceDX12::CreateDescriptorHeap(std::string_view name, DescriptorHeapType type,
                                                           int32_t count) {
    return MakeUnique<DescriptorHeap, DescriptorHeapDX12>(mDevice.Get(), name, type, count);
}

void DeviceDX12::CreateConstantBufferView(DescriptorRange& dstRange, int32_t index, Buffer& buffer, int32_t offset,
                                          int32_t size) {
    auto& range = NQ_CHECKED_CAST(DescriptorRangeDX12, dstRange);
    auto& bufferDX12 = NQ_CHECKED_CAST(BufferDX12, buffer);
    D3D12_CONSTANT_BUFFER_VIEW_DESC description{};
    description.BufferLocation = bufferDX12.GetGPUVirtualAddress() + static_cast<int64_t>(offset);
    // A size of 0 means the rest of the buffer after offset. Example: a 1024-byte buffer at offset
    // 256 gives a 768-byte view.
    const int64_t viewSize = size != 0 ? size : static_cast<int64_t>(bufferDX12.GetSize()) - offset;
    // A negative or oversized size throws here, before the device sees the description.
    description.SizeInBytes = ToUIntOrThrow("CBV size", viewSize);
    mDevice->CreateConstantBufferView(&description, range.GetCPUDescriptorHandle(index));
}

void DeviceDX12::CreateShaderResourceBufferView(DescriptorRange& dstRange, int32_t index, Buffer& buffer,
                                                int32_t firstElement, int32_t elementCount, int32_t stride) {
    auto& range = NQ_CHECKED_CAST(DescriptorRangeDX12, dstRange);
    auto& bufferDX12 = NQ_CHECKED_CAST(BufferDX12, buffer);
    D3D12_SHADER_RESOURCE_VIEW_DESC description{};
    description.ViewDimension = D3D12_SRV_DIMENSION_BUFFER;
    description.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
    // A stride of 0 selects a raw view, which D3D12 requires to use R32_TYPELESS with the RAW
    // flag; FirstElement and NumElements then count 32-bit words. A nonzero stride gives a
    // structured view with an unknown format.
    description.Format = stride == 0 ? DXGI_FORMAT_R32_TYPELESS : DXGI_FORMAT_UNKNOWN;
    description.Buffer.FirstElement = static_cast<UINT64>(static_cast<int64_t>(firstElement));
    description.Buffer.NumElements = static_cast<UINT>(elementCount);
    description.Buffer.StructureByteStride = static_cast<UINT>(stride);
    description.Buffer.Flags = stride == 0 ? D3D12_BUFFER_SRV_FLAG_RAW : D3D12_BUFFER_SRV_FLAG_NONE;
    mDevice->CreateShaderResourceView(bufferDX12.GetNativeResource(), &description,
                                      range.GetCPUDescriptorHandle(index));
}

void DeviceDX12::CreateUnorderedAccessBufferView(DescriptorRange& dstRange, int32_t index, Buffer& buffer,
                                                 int32_t firstElement, int32_t elementCount, int32_t stride) {
    auto& range = NQ_CHECKED_CAST(DescriptorRangeDX12, dstRange);
    auto& bufferDX12 = NQ_CHECKED_CAST(BufferDX12, buffer);
    D3D12_UNORDERED_ACCESS_VIEW_DESC description{};
    description.ViewDimension = D3D12_UAV_DIMENSION_BUFFER;
    // Same raw-versus-structured rule as the shader-resource buffer view. No counter resource is
    // attached, so the counter offset stays 0.
    description.Format = stride == 0 ? DXGI_FORMAT_R32_TYPELESS : DXGI_FORMAT_UNKNOWN;
    description.Buffer.FirstElement = static_cast<UINT64>(static_cast<int64_t>(firstElement));
    description.Buffer.NumElements = static_cast<UINT>(elementCount);
    description.Buffer.StructureByteStride = static_cast<UINT>(stride);
    description.Buffer.CounterOffsetInBytes = 0;
    description.Buffer.Flags = stride == 0 ? D3D12_BUFFER_UAV_FLAG_RAW : D3D12_BUFFER_UAV_FLAG_NONE;
    mDevice->CreateUnorderedAccessView(bufferDX12.GetNativeResource(), nullptr, &description,
                                       range.GetCPUDescriptorHandle(index));
}

void DeviceDX12::CreateTextureView(DescriptorRange& descriptorRange, int32_t index, Texture& texture) {
    auto& range = NQ_CHECKED_CAST(DescriptorRangeDX12, descriptorRange);
    auto& textureDX12 = NQ_CHECKED_CAST(TextureDX12, texture);
    const TextureDescription& desc = textureDX12.GetDescription();
    D3D12_SHADER_RESOURCE_VIEW_DESC description{};
    description.Format = GetFormatDX12(desc.format);
    description.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
    // The dimension comes from the texture. Fields left unset, such as MostDetailedMip, stay 0
    // from zero-initialization, so the view starts at the top mip and the first slice.
    description.ViewDimension = textureDX12.GetShaderResourceViewDimension();
    const auto mipLevels = static_cast<UINT>(desc.mipLevels);
    const auto arraySize = static_cast<UINT>(desc.depthOrArraySize);
    // Only array dimensions take depthOrArraySize, 3D views take mip levels alone, and the plain
    // multisampled view needs no fields. Any other dimension throws before the device is called.
    switch (description.ViewDimension) {
    case D3D12_SRV_DIMENSION_TEXTURE1D: description.Texture1D.MipLevels = mipLevels; break;
    case D3D12_SRV_DIMENSION_TEXTURE2D: description.Texture2D.MipLevels = mipLevels; break;
    case D3D12_SRV_DIMENSION_TEXTURE3D: description.Texture3D.MipLevels = mipLevels; break;
    case D3D12_SRV_DIMENSION_TEXTURE1DARRAY:
        description.Texture1DArray.MipLevels = mipLevels;
        description.Texture1DArray.ArraySize = arraySize;
        break;
    case D3D12_SRV_DIMENSION_TEXTURE2DARRAY:
        description.Texture2DArray.MipLevels = mipLevels;
        description.Texture2DArray.ArraySize = arraySize;
        break;
    case D3D12_SRV_DIMENSION_TEXTURE2DMS: break;
    case D3D12_SRV_DIMENSION_TEXTURE2DMSARRAY: description.Texture2DMSArray.ArraySize = arraySize; break;
    default: NQ_THROW("Failed to create a texture view due to unsupported SRV diamension");
    }
    mDevice->CreateShaderResourceView(textureDX12.GetNativeResource(), &description,
                                      range.GetCPUDescriptorHandle(index));
}

void DeviceDX12::CreateUnorderedAccessTextureView(DescriptorRange& descriptorRange, int32_t index,
                                                  Texture& texture) {
    auto& range = NQ_CHECKED_CAST(DescriptorRangeDX12, descriptorRange);
    auto& textureDX12 = NQ_CHECKED_CAST(TextureDX12, texture);
    const TextureDescription& desc = textureDX12.GetDescription();
    D3D12_UNORDERED_ACCESS_VIEW_DESC description{};
    description.Format = GetFormatDX12(desc.format);
    // The shader-resource dimension numbers read as unordered-access ones.
    description.ViewDimension = static_cast<D3D12_UAV_DIMENSION>(textureDX12.GetShaderResourceViewDimension());
    const auto arraySize = static_cast<UINT>(desc.depthOrArraySize);
    // Switching on int lets the numbered multisample constants serve as case labels next to the
    // named enumerators.
    switch (static_cast<int>(description.ViewDimension)) {
    case D3D12_UAV_DIMENSION_TEXTURE1D:
    case D3D12_UAV_DIMENSION_TEXTURE2D:
    case kUavDimensionTexture2DMS: break;
    case D3D12_UAV_DIMENSION_TEXTURE1DARRAY: description.Texture1DArray.ArraySize = arraySize; break;
    case D3D12_UAV_DIMENSION_TEXTURE2DARRAY: description.Texture2DArray.ArraySize = arraySize; break;
    case kUavDimensionTexture2DMSArray: SetMultisampleArraySize(description, arraySize); break;
    // For 3D textures, WSize is the depth, so the view covers every depth slice from FirstWSlice
    // 0. MipSlice stays 0 from zero-initialization in every case.
    case D3D12_UAV_DIMENSION_TEXTURE3D: description.Texture3D.WSize = arraySize; break;
    default: NQ_THROW("Failed to create a texture view due to unsupported UAV diamension");
    }
    mDevice->CreateUnorderedAccessView(textureDX12.GetNativeResource(), nullptr, &description,
                                       range.GetCPUDescriptorHandle(index));
}

void DeviceDX12::CreateSamplerView(DescriptorRange& descriptorRange, int32_t index, Sampler& sampler) {
    auto& range = NQ_CHECKED_CAST(DescriptorRangeDX12, descriptorRange);
    const SamplerDescription& desc = sampler.GetDescription();
    D3D12_SAMPLER_DESC description{};
    // Any anisotropy above 1 selects the anisotropic filter, whatever the individual min, mag and
    // mip filters say.
    if (desc.maxAnisotropy > 1) {
        description.Filter = D3D12_FILTER_ANISOTROPIC;
    } else {
        const auto min = static_cast<UINT>(GetFilterTypeDX12(desc.minFilter)) & 3u;
        const auto mag = static_cast<UINT>(GetFilterTypeDX12(desc.magFilter)) & 3u;
        const auto mip = static_cast<UINT>(GetFilterTypeDX12(desc.mipFilter)) & 3u;
        // D3D12 packs the min filter at bit 4, the mag filter at bit 2 and the mip filter at bit
        // 0, two bits each. Example: linear min, point mag and linear mip give (1 << 4) | (0 << 2)
        // | 1 = 17.
        description.Filter = static_cast<D3D12_FILTER>((min << 4) | (mag << 2) | mip);
    }
    description.AddressU = GetTextureAddressModeDX12(desc.addressU);
    description.AddressV = GetTextureAddressModeDX12(desc.addressV);
    description.AddressW = GetTextureAddressModeDX12(desc.addressW);
    description.MipLODBias = 0.0f;
    description.MaxAnisotropy = static_cast<UINT>(desc.maxAnisotropy);
    description.ComparisonFunc = D3D12_COMPARISON_FUNC_NEVER;
    description.MinLOD = 0.0f;
    // A float-maximum MaxLOD, with MinLOD 0, leaves every mip level reachable.
    description.MaxLOD = std::numeric_limits<float>::max();
    mDevice->CreateSampler(&description, range.GetCPUDescriptorHandle(index));
}

void DeviceDX12::CreateRenderTargetView(DescriptorRange& descriptorRange, int32_t index, Texture& texture) {
    auto& range = NQ_CHECKED_CAST(DescriptorRangeDX12, descriptorRange);
    auto& textureDX12 = NQ_CHECKED_CAST(TextureDX12, texture);
    D3D12_RENDER_TARGET_VIEW_DESC description{};
    description.Format = GetFormatDX12(textureDX12.GetDescription().format);
    // Always a view of mip 0 of a 2D texture, whatever the texture's dimension or mip count.
    description.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2D;
    description.Texture2D.MipSlice = 0;
    description.Texture2D.PlaneSlice = 0;
    mDevice->CreateRenderTargetView(textureDX12.GetNativeResource(), &description,
                                    range.GetCPUDescriptorHandle(index));
}

void DeviceDX12::CreateDepthStencilView(DescriptorRange& descriptorRange, int32_t index, Texture& texture) {
    auto& range = NQ_CHECKED_CAST(DescriptorRangeDX12, descriptorRange);
    auto& textureDX12 = NQ_CHECKED_CAST(TextureDX12, texture);
    D3D12_DEPTH_STENCIL_VIEW_DESC description{};
    description.Format = GetFormatDX12(textureDX12.GetDescription().format);
    // Also mip 0 as a 2D view, with no read-only flags, so depth and stencil stay writable through
    // it.
    description.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE2D;
    description.Flags = D3D12_DSV_FLAG_NONE;
    description.Texture2D.MipSlice = 0;
    mDevice->CreateDepthStencilView(textureDX12.GetNativeResource(), &description,
                                    range.GetCPUDescriptorHandle(index));
}

UniquePtr<GraphicsPipelineState> DeviceDX12::CreateGraphicsPipelineState(
    std::string_view name, const GraphicsPipelineStateDescription& description) {
    return MakeUnique<GraphicsPipelineState, GraphicsPipelineStateDX12>(mDevice.Get(), name, description);
}

UniquePtr<ComputePipelineState> DeviceDX12::CreateComputePipelineState(
    std::string_view name, const ComputePipelineStateDescription& description) {
    return MakeUnique<ComputePipelineState, ComputePipelineStateDX12>(mDevice.Get(), name, description);
}

MemoryInfo DeviceDX12::GetMemoryInfo() {
    MemoryInfo info{};
    // Without IDXGIAdapter3, the default-constructed info is returned with valid unset.
    if (!mAdapter) {
        return info;
    }
    DXGI_QUERY_VIDEO_MEMORY_INFO memory{};
    if (FAILED(mAdapter->QueryVideoMemoryInfo(0, DXGI_MEMORY_SEGMENT_GROUP_LOCAL, &memory))) {
        return info;
    }
    // The OS budget is preferred. When the budget is zero, the dedicated memory read in the
    // constructor is used. If both are zero, nothing valid is reported.
    const uint64_t total = memory.Budget != 0 ? memory.Budget : mDedicatedVideoMemory;
    if (total == 0) {
        return info;
    }
    info.total = total;
    // Example: a total of 8 GiB with 9 GiB in use reports 0 available rather than wrapping around.
    info.available = memory.CurrentUsage < total ? total - memory.CurrentUsage : 0;
    info.valid = true;
    return info;
}

bool DeviceDX12::IsFrameCaptureAvailable() { return mRender->HasToolModule(); }

UniquePtr<CommandQueue> DeviceDX12::CreateCommandQueue(std::string_view name) {
    return MakeUnique<CommandQueue, CommandQueueDX12>(*this, name);
}

ID3D12CommandSignature* DeviceDX12::GetCommandSignature(ComPtr<ID3D12CommandSignature>& signature,
                                                        D3D12_INDIRECT_ARGUMENT_TYPE type, UINT stride) {
    // The lock is taken before the null check, so two threads cannot both create the same
    // signature.
    std::lock_guard lock(mCommandSignatureMutex);
    if (!signature) {
        D3D12_INDIRECT_ARGUMENT_DESC argument{};
        argument.Type = type;
        D3D12_COMMAND_SIGNATURE_DESC description{};
        description.ByteStride = stride;
        description.NumArgumentDescs = 1;
        description.pArgumentDescs = &argument;
        description.NodeMask = 0;
        // The result goes into a local and reaches the cached member only after the check passes.
        ComPtr<ID3D12CommandSignature> created;
        // No root signature is passed because the single argument changes no root arguments.
        NQ_DX12_DEVICE_CHECK(mDevice.Get(),
                             mDevice->CreateCommandSignature(&description, nullptr, IID_PPV_ARGS(&created)),
                             "mDevice->CreateCommandSignature(&commandSignatureDesc, nullptr, "
                             "IID_PPV_ARGS(&commandSignature))");
        signature = created;
    }
    return signature.Get();
}

ID3D12CommandSignature* DeviceDX12::GetDrawCommandSignature() {
    // Each getter fixes the byte distance between consecutive argument records in the indirect
    // buffer, and caches its signature in its own member.
    return GetCommandSignature(mDrawCommandSignature, D3D12_INDIRECT_ARGUMENT_TYPE_DRAW, 16);
}

ID3D12CommandSignature* DeviceDX12::GetDrawIndexedCommandSignature() {
    return GetCommandSignature(mDrawIndexedCommandSignature, D3D12_INDIRECT_ARGUMENT_TYPE_DRAW_INDEXED, 20);
}

ID3D12CommandSignature* DeviceDX12::GetDispatchCommandSignature() {
    return GetCommandSignature(mDispatchCommandSignature, D3D12_INDIRECT_ARGUMENT_TYPE_DISPATCH, 12);
}

void DeviceDX12::BeginEvent(ID3D12GraphicsCommandList* commandList, const std::string& name) const {
    mRender->BeginEvent(commandList, name);
}

void DeviceDX12::EndEvent(ID3D12GraphicsCommandList* commandList) const { mRender->EndEvent(commandList); }

}  // namespace nq::render

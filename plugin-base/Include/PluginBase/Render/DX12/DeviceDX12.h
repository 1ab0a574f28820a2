#pragma once

// The Direct3D 12 device of one adapter: makes every object of the backend,
// writes views into descriptor ranges, probes the adapter's limits once at
// construction and reports video memory. The create and view operations keep
// no state besides the three command signatures, which are made on first
// request under a mutex and then shared by every thread.

#include <cstdint>
#include <mutex>
#include <string_view>

#include <PluginBase/Render/DX12/NativeDX12.h>
#include <PluginBase/Render/Device.h>

namespace nq::render {

class RenderDX12;

class DeviceDX12 : public Device {
public:
    static constexpr std::string_view kTypeName = "DeviceDX12";

    // Takes over the device reference; `adapter` may be null (no video
    // memory information then).
    DeviceDX12(std::string_view name, RenderDX12& render, ComPtr<ID3D12Device> device, IDXGIAdapter1* adapter);
    ~DeviceDX12() override;

    UniquePtr<RootSignature> CreateRootSignature(std::string_view name) override;
    UniquePtr<Buffer> CreateBuffer(std::string_view name, uint64_t size, HeapType heapType, const BufferUsages& usages,
                                   BufferState initialState, BufferFlags flags) override;
    UniquePtr<Texture> CreateTexture(std::string_view name, const TextureDescription& description, HeapType heapType,
                                     TextureState initialState) override;
    UniquePtr<Sampler> CreateSampler(std::string_view name, const SamplerDescription& description) override;
    UniquePtr<ShaderLibrary> CreateShaderLibraryFromSource(std::string_view name, const std::string& sourceName,
                                                           const ShaderCompileOptionsMap& options) override;
    UniquePtr<ShaderLibrary> CreateShaderLibraryFromEmbeddedData(std::string_view name,
                                                                 const DefineSet& defines) override;
    UniquePtr<DescriptorHeap> CreateDescriptorHeap(std::string_view name, DescriptorHeapType type,
                                                   int32_t count) override;
    void CreateConstantBufferView(DescriptorRange& dstRange, int32_t index, Buffer& buffer, int32_t offset,
                                  int32_t size) override;
    void CreateShaderResourceBufferView(DescriptorRange& dstRange, int32_t index, Buffer& buffer,
                                        int32_t firstElement, int32_t elementCount, int32_t stride) override;
    void CreateUnorderedAccessBufferView(DescriptorRange& dstRange, int32_t index, Buffer& buffer,
                                         int32_t firstElement, int32_t elementCount, int32_t stride) override;
    void CreateTextureView(DescriptorRange& descriptorRange, int32_t index, Texture& texture) override;
    void CreateUnorderedAccessTextureView(DescriptorRange& descriptorRange, int32_t index, Texture& texture) override;
    void CreateSamplerView(DescriptorRange& descriptorRange, int32_t index, Sampler& sampler) override;
    void CreateRenderTargetView(DescriptorRange& descriptorRange, int32_t index, Texture& texture) override;
    void CreateDepthStencilView(DescriptorRange& descriptorRange, int32_t index, Texture& texture) override;
    UniquePtr<GraphicsPipelineState> CreateGraphicsPipelineState(
        std::string_view name, const GraphicsPipelineStateDescription& description) override;
    UniquePtr<ComputePipelineState> CreateComputePipelineState(
        std::string_view name, const ComputePipelineStateDescription& description) override;
    MemoryInfo GetMemoryInfo() override;
    bool IsFrameCaptureAvailable() override;
    void BeginFrameCapture() override {}
    void EndFrameCapture() override {}
    UniquePtr<CommandQueue> CreateCommandQueue(std::string_view name) override;

    ID3D12Device* GetNativeDevice() const noexcept { return mDevice.Get(); }
    RenderDX12& GetRenderDX12() const noexcept { return *mRender; }
    D3D_ROOT_SIGNATURE_VERSION GetRootSignatureVersion() const noexcept { return mRootSignatureVersion; }

    // The shared command signatures of indirect draws and dispatches, made on
    // first request; a failure to make one throws nq::RenderException.
    ID3D12CommandSignature* GetDrawCommandSignature();
    ID3D12CommandSignature* GetDrawIndexedCommandSignature();
    ID3D12CommandSignature* GetDispatchCommandSignature();

    void BeginEvent(ID3D12GraphicsCommandList* commandList, const std::string& name) const;
    void EndEvent(ID3D12GraphicsCommandList* commandList) const;

private:
    ID3D12CommandSignature* GetCommandSignature(ComPtr<ID3D12CommandSignature>& signature,
                                                D3D12_INDIRECT_ARGUMENT_TYPE type, UINT stride);

    RenderDX12* mRender;
    ComPtr<ID3D12Device> mDevice;
    ComPtr<IDXGIAdapter3> mAdapter;
    uint64_t mDedicatedVideoMemory = 0;
    D3D_ROOT_SIGNATURE_VERSION mRootSignatureVersion = D3D_ROOT_SIGNATURE_VERSION_1_0;
    std::mutex mCommandSignatureMutex;
    ComPtr<ID3D12CommandSignature> mDrawCommandSignature;
    ComPtr<ID3D12CommandSignature> mDrawIndexedCommandSignature;
    ComPtr<ID3D12CommandSignature> mDispatchCommandSignature;
};

// Checks that a size fits in a UINT: "DX12 {} size {} doesn't fit in UINT."
// with the value's name and the size.
UINT ToUIntOrThrow(std::string_view what, int64_t size);

}  // namespace nq::render

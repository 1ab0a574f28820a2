#pragma once

// A buffer of the Direct3D 12 backend: one committed resource, created at
// construction.

#include <cstdint>
#include <string_view>

#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/DX12/NativeDX12.h>

namespace nq::render {

class BufferDX12 : public Buffer {
public:
    static constexpr std::string_view kTypeName = "BufferDX12";

    BufferDX12(ID3D12Device* device, std::string_view name, uint64_t size, HeapType heapType, BufferUsages usages,
               BufferState initialState, BufferFlags flags);

    D3D12_GPU_VIRTUAL_ADDRESS GetGPUVirtualAddress() const { return mBuffer->GetGPUVirtualAddress(); }
    ID3D12Resource* GetNativeResource() const noexcept { return mBuffer.Get(); }

    // The Direct3D 12 views of a device-neutral view of a Direct3D 12 buffer.
    static D3D12_INDEX_BUFFER_VIEW GetNativeIndexBufferView(const IndexBufferView& view);
    static D3D12_VERTEX_BUFFER_VIEW GetNativeVertexBufferView(const VertexBufferView& view);

protected:
    void* DoMap(int32_t readBegin, int32_t readEnd) override;
    void DoUnmap() override;

private:
    void Init();

    ID3D12Device* mDevice;
    ComPtr<ID3D12Resource> mBuffer;
};

}  // namespace nq::render

/*
 * Creates one committed Direct3D 12 buffer resource for each Buffer and maps it for the CPU behind
 * the base class's Map and Unmap. The heap type, size, flags and the base's current state decide
 * the resource, which is created during construction. Views are turned into native descriptors
 * from the buffer's GPU virtual address plus the view's offset.
 */
#include <PluginBase/Render/DX12/BufferDX12.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/CheckedCast.h>
#include <PluginBase/Render/DX12/ConstantsDX12.h>
#include <PluginBase/Render/DX12/ResultDX12.h>

namespace nq::render {

BufferDX12::BufferDX12(ID3D12Device* device, std::string_view name, uint64_t size, HeapType heapType,
                       BufferUsages usages, BufferState initialState, BufferFlags flags)
    : Buffer(name, size, heapType, std::move(usages), initialState, flags), mDevice(device) {
    // The native resource exists as soon as the constructor returns.
    Init();
}

void BufferDX12::Init() {
    D3D12_HEAP_PROPERTIES heapProps{};
    switch (GetHeapType()) {
    case HeapType::Upload: heapProps.Type = D3D12_HEAP_TYPE_UPLOAD; break;
    case HeapType::Readback: heapProps.Type = D3D12_HEAP_TYPE_READBACK; break;
    // Any heap type other than Upload and Readback gets a default heap.
    default: heapProps.Type = D3D12_HEAP_TYPE_DEFAULT; break;
    }
    heapProps.CPUPageProperty = D3D12_CPU_PAGE_PROPERTY_UNKNOWN;
    heapProps.MemoryPoolPreference = D3D12_MEMORY_POOL_UNKNOWN;
    // Node masks of 1 place the buffer on the first adapter node only.
    heapProps.CreationNodeMask = 1;
    heapProps.VisibleNodeMask = 1;

    D3D12_RESOURCE_DESC heapDesc{};
    heapDesc.Dimension = D3D12_RESOURCE_DIMENSION_BUFFER;
    heapDesc.Alignment = 0;
    // A buffer resource takes its byte size as Width, with a one-high, one-deep, single-mip,
    // row-major layout as Direct3D 12 requires for buffers.
    heapDesc.Width = GetSize();
    heapDesc.Height = 1;
    heapDesc.DepthOrArraySize = 1;
    heapDesc.MipLevels = 1;
    heapDesc.Format = DXGI_FORMAT_UNKNOWN;
    heapDesc.SampleDesc.Count = 1;
    heapDesc.SampleDesc.Quality = 0;
    heapDesc.Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR;
    heapDesc.Flags = GetResourceFlagsDX12(GetFlags());

    const D3D12_RESOURCE_STATES state = GetResourceStateDX12(GetState());
    // Any resource held before is released, so the new one is stored into an empty pointer.
    mBuffer.Reset();
    NQ_DX12_DEVICE_CHECK(mDevice,
                         mDevice->CreateCommittedResource(&heapProps, D3D12_HEAP_FLAG_NONE, &heapDesc, state, nullptr,
                                                          IID_PPV_ARGS(&mBuffer)),
                         "mDevice.CreateCommittedResource(&heapProps, D3D12_HEAP_FLAG_NONE, &heapDesc, state, "
                         "nullptr, IID_PPV_ARGS(&mBuffer))");
    SetDebugNameDX12(mBuffer.Get(), GetName());
}

void* BufferDX12::DoMap(int32_t readBegin, int32_t readEnd) {
    // The range gives the byte offsets in subresource 0 that the CPU may read. An end not past the
    // begin declares that nothing will be read.
    D3D12_RANGE readRange{static_cast<SIZE_T>(static_cast<int64_t>(readBegin)),
                          static_cast<SIZE_T>(static_cast<int64_t>(readEnd))};
    void* dataPtr = nullptr;
    NQ_DX12_DEVICE_CHECK(mDevice, mBuffer->Map(0, &readRange, &dataPtr), "mBuffer->Map(0, &readRange, &dataPtr)");
    return dataPtr;
}

void BufferDX12::DoUnmap() {
    // A null written range tells Direct3D 12 that the whole buffer may have been written.
    mBuffer->Unmap(0, nullptr);
}

D3D12_INDEX_BUFFER_VIEW BufferDX12::GetNativeIndexBufferView(const IndexBufferView& view) {
    auto& buffer = NQ_CHECKED_CAST_NAMED(BufferDX12, view.mBuffer, "view.mBuffer");
    D3D12_INDEX_BUFFER_VIEW native{};
    // The view's offset and size were checked to fit int32 when the view was made.
    native.BufferLocation = buffer.GetGPUVirtualAddress() + static_cast<uint64_t>(view.offset);
    native.SizeInBytes = static_cast<UINT>(view.size);
    native.Format = GetIndexFormatDX12(view.format);
    return native;
}

D3D12_VERTEX_BUFFER_VIEW BufferDX12::GetNativeVertexBufferView(const VertexBufferView& view) {
    auto& buffer = NQ_CHECKED_CAST_NAMED(BufferDX12, view.mBuffer, "view.mBuffer");
    D3D12_VERTEX_BUFFER_VIEW native{};
    native.BufferLocation = buffer.GetGPUVirtualAddress() + static_cast<uint64_t>(view.offset);
    native.SizeInBytes = static_cast<UINT>(view.size);
    native.StrideInBytes = static_cast<UINT>(view.stride);
    return native;
}

}  // namespace nq::render

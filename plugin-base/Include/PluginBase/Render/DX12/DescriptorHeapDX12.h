#pragma once

// Descriptor heaps of the Direct3D 12 backend and the contiguous runs of
// descriptors taken from them. The CBV/SRV/UAV and sampler heaps are shader
// visible and have GPU handles; render-target and depth-stencil heaps have
// CPU handles only (GPU handle 0). A heap outlives its ranges; destroying a
// range gives its run back to the heap at once. One thread uses a heap.

#include <cstdint>
#include <string_view>

#include <PluginBase/Render/DX12/NativeDX12.h>
#include <PluginBase/Render/DX12/RangesManager.h>
#include <PluginBase/Render/DescriptorHeap.h>
#include <PluginBase/Render/RenderTypes.h>

namespace nq::render {

class DescriptorHeapDX12;

class DescriptorRangeDX12 : public DescriptorRange {
public:
    static constexpr std::string_view kTypeName = "DescriptorRangeDX12";

    DescriptorRangeDX12(DescriptorHeapDX12& heap, D3D12_CPU_DESCRIPTOR_HANDLE cpuStart,
                        D3D12_GPU_DESCRIPTOR_HANDLE gpuStart, UINT increment, int32_t start, int32_t count);
    // Gives the run back; a failure is reported, never thrown.
    ~DescriptorRangeDX12() override;

    // Handles of element `index`; 0 when the range has no such handle. The
    // index is not checked against the count.
    D3D12_CPU_DESCRIPTOR_HANDLE GetCPUDescriptorHandle(int32_t index) const noexcept;
    D3D12_GPU_DESCRIPTOR_HANDLE GetGPUDescriptorHandle(int32_t index) const noexcept;

    DescriptorHeapDX12& GetHeap() const noexcept { return *mHeap; }
    int32_t GetStart() const noexcept { return mStart; }
    int32_t GetCount() const noexcept { return mCount; }

private:
    DescriptorHeapDX12* mHeap;
    D3D12_CPU_DESCRIPTOR_HANDLE mCpuStart;
    D3D12_GPU_DESCRIPTOR_HANDLE mGpuStart;
    UINT mIncrement;
    int32_t mStart;
    int32_t mCount;
};

class DescriptorHeapDX12 : public DescriptorHeap {
public:
    static constexpr std::string_view kTypeName = "DescriptorHeapDX12";

    DescriptorHeapDX12(ID3D12Device* device, std::string_view name, DescriptorHeapType type, int32_t count);

    UniquePtr<DescriptorRange> GetDescriptorRange(int32_t count) override;

    ID3D12DescriptorHeap* GetNativeHeap() const noexcept { return mHeap.Get(); }
    DescriptorHeapType GetType() const noexcept { return mType; }
    int32_t GetCount() const noexcept { return mCount; }
    RangesManager& GetRangesManager() noexcept { return mRanges; }

private:
    DescriptorHeapType mType;
    int32_t mCount;
    ID3D12Device* mDevice;
    ComPtr<ID3D12DescriptorHeap> mHeap;
    D3D12_DESCRIPTOR_HEAP_TYPE mNativeType;
    D3D12_CPU_DESCRIPTOR_HANDLE mCpuStart{0};
    D3D12_GPU_DESCRIPTOR_HANDLE mGpuStart{0};
    UINT mIncrement = 0;
    RangesManager mRanges;
};

}  // namespace nq::render

/*
 * Hands out contiguous runs of descriptor slots from one native descriptor heap and turns slot
 * indices into CPU and GPU handles. DescriptorHeapDX12 creates the native heap and reserves slot
 * indices through its ranges manager. Each DescriptorRangeDX12 it returns keeps a pointer back to
 * the heap and gives its slots back in its destructor, so every range must be destroyed before its
 * heap. A GPU start pointer of zero marks a heap that shaders cannot see; ranges from such a heap
 * carry a zero GPU handle.
 */
#include <PluginBase/Render/DX12/DescriptorHeapDX12.h>

#include <PluginBase/ErrorReport.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Render/DX12/ConstantsDX12.h>
#include <PluginBase/Render/DX12/ResultDX12.h>

namespace nq::render {

// Stores the handles of the range's first slot and the per-slot stride, so later handle lookups
// need no call into the heap.
DescriptorRangeDX12::DescriptorRangeDX12(DescriptorHeapDX12& heap, D3D12_CPU_DESCRIPTOR_HANDLE cpuStart,
                                         D3D12_GPU_DESCRIPTOR_HANDLE gpuStart, UINT increment, int32_t start,
                                         int32_t count)
    : mHeap(&heap), mCpuStart(cpuStart), mGpuStart(gpuStart), mIncrement(increment), mStart(start), mCount(count) {}

DescriptorRangeDX12::~DescriptorRangeDX12() {
    // Wrapped in ReportExceptions because the destructor is implicitly noexcept, and an exception
    // escaping it would terminate the program.
    ReportExceptions([this] { mHeap->GetRangesManager().ReleaseRange(mStart, mCount); });
}

D3D12_CPU_DESCRIPTOR_HANDLE DescriptorRangeDX12::GetCPUDescriptorHandle(int32_t index) const noexcept {
    // A zero start means this range has no handle of this kind, so zero is returned as is rather
    // than offset into a nonzero address.
    if (mCpuStart.ptr == 0) {
        return mCpuStart;
    }
    // The product is taken in int64_t before conversion. Example: increment 32 and index 3 give
    // mCpuStart.ptr + 96.
    return D3D12_CPU_DESCRIPTOR_HANDLE{mCpuStart.ptr + static_cast<SIZE_T>(static_cast<int64_t>(index) * mIncrement)};
}

D3D12_GPU_DESCRIPTOR_HANDLE DescriptorRangeDX12::GetGPUDescriptorHandle(int32_t index) const noexcept {
    // Ranges from a heap that shaders cannot see have a zero GPU start, and they always get zero
    // back here.
    if (mGpuStart.ptr == 0) {
        return mGpuStart;
    }
    return D3D12_GPU_DESCRIPTOR_HANDLE{mGpuStart.ptr + static_cast<UINT64>(static_cast<int64_t>(index) * mIncrement)};
}

DescriptorHeapDX12::DescriptorHeapDX12(ID3D12Device* device, std::string_view name, DescriptorHeapType type,
                                       int32_t count)
    : DescriptorHeap(name), mType(type), mCount(count), mDevice(device), mNativeType(GetDescriptorHeapTypeDX12(type)),
      mRanges(count) {
    if (count < 0) {
        NQ_THROW("Failed to create descriptor heap \"{}\" of {} descriptors", name, count);
    }
    // The slot stride depends on the device and heap type, so it is queried rather than fixed.
    mIncrement = mDevice->GetDescriptorHandleIncrementSize(mNativeType);
    // In D3D12, only CBV/SRV/UAV and sampler heaps may be shader visible. RTV and DSV heaps get no
    // flags and no GPU start.
    const bool shaderVisible =
        mNativeType == D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV || mNativeType == D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER;
    D3D12_DESCRIPTOR_HEAP_DESC desc{};
    desc.Type = mNativeType;
    desc.NumDescriptors = static_cast<UINT>(count);
    desc.Flags = shaderVisible ? D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE : D3D12_DESCRIPTOR_HEAP_FLAG_NONE;
    desc.NodeMask = 0;
    NQ_DX12_DEVICE_CHECK(mDevice, mDevice->CreateDescriptorHeap(&desc, IID_PPV_ARGS(&mHeap)),
                         "mDevice.CreateDescriptorHeap(&desc, IID_PPV_ARGS(&mHeap))");
    SetDebugNameDX12(mHeap.Get(), GetName());
    mCpuStart = mHeap->GetCPUDescriptorHandleForHeapStart();
    // For other heap types, mGpuStart is left untouched. GetDescriptorRange tests it against zero.
    if (shaderVisible) {
        mGpuStart = mHeap->GetGPUDescriptorHandleForHeapStart();
    }
}

UniquePtr<DescriptorRange> DescriptorHeapDX12::GetDescriptorRange(int32_t count) {
    // Slots are reserved before any handle is computed. Example: start 5 with increment 32 puts
    // the range's CPU handle at mCpuStart.ptr + 160, and the GPU handle stays 0 for a heap that
    // shaders cannot see.
    const int32_t start = mRanges.GetRange(count);
    const D3D12_CPU_DESCRIPTOR_HANDLE cpu{mCpuStart.ptr + static_cast<SIZE_T>(start) * mIncrement};
    const D3D12_GPU_DESCRIPTOR_HANDLE gpu{mGpuStart.ptr != 0 ? mGpuStart.ptr + static_cast<UINT64>(start) * mIncrement
                                                             : 0};
    try {
        return MakeUnique<DescriptorRange, DescriptorRangeDX12>(*this, cpu, gpu, mIncrement, start, count);
    } catch (...) {
        mRanges.ReleaseRange(start, count);
        throw;
    }
}

}  // namespace nq::render

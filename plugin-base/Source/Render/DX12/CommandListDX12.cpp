/*
 * Wraps a direct D3D12 command list together with the allocator it records into. The allocator is
 * taken from the owning queue's cache at construction. On destruction it is handed back tagged
 * with the fence value of this list's submission. Graphics, compute and copy encoders are created
 * against this list, while descriptor heaps and debug events go straight to the native list. The
 * queue stores the submission fence value through MarkSubmitted, and the destructor waits for that
 * value before returning the allocator.
 */
#include <PluginBase/Render/DX12/CommandListDX12.h>

#include <string>

#include <PluginBase/ErrorReport.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Render/CheckedCast.h>
#include <PluginBase/Render/DX12/CommandEncoderDX12.h>
#include <PluginBase/Render/DX12/CommandQueueDX12.h>
#include <PluginBase/Render/DX12/DescriptorHeapDX12.h>
#include <PluginBase/Render/DX12/DeviceDX12.h>
#include <PluginBase/Render/DX12/ResultDX12.h>

namespace nq::render {

CommandListDX12::CommandListDX12(DeviceDX12& device, CommandQueueDX12& queue, std::string_view name)
    : CommandList(name), mDevice(&device), mQueue(&queue) {
    Init();
}

void CommandListDX12::Init() {
    mCommandAllocator = mQueue->GetAllocatorFromCache();
    try {
        // Resetting is allowed here because the cache hands out only allocators whose busyUntil is
        // at or below the fence's completed value, so no GPU work still uses them.
        NQ_DX12_DEVICE_CHECK(*mDevice, mCommandAllocator->Reset(), "mCommandAllocator->Reset()");
        // The list is created open for recording against this allocator with no initial pipeline
        // state; DoExecute closes it before running it.
        NQ_DX12_DEVICE_CHECK(*mDevice,
                             mDevice->GetNativeDevice()->CreateCommandList(
                                 0, D3D12_COMMAND_LIST_TYPE_DIRECT, mCommandAllocator.Get(), nullptr,
                                 IID_PPV_ARGS(mCommandList.ReleaseAndGetAddressOf())),
                             "mDevice.GetNativeDevice()->CreateCommandList( 0, D3D12_COMMAND_LIST_TYPE_DIRECT, "
                             "mCommandAllocator.Get(), nullptr, IID_PPV_ARGS(mCommandList.ReleaseAndGetAddressOf()))");
        SetDebugNameDX12(mCommandList.Get(), GetName());
    } catch (...) {
        // Released, not returned: its state after the failure is unknown.
        mCommandAllocator.Reset();
        mCommandList.Reset();
        throw;
    }
}

CommandListDX12::~CommandListDX12() {
    // A submission still running keeps using what the callbacks release and
    // the allocator: wait for it first.
    ReportExceptions([this] {
        // A value of 0 means the list was never submitted, so there is nothing on the GPU to wait
        // for.
        if (mSubmittedFenceValue != 0) {
            mQueue->WaitForFenceValue(mSubmittedFenceValue);
        }
    });
    ReportExceptions([this] {
        if (mCommandAllocator) {
            // An unsubmitted list returns its allocator with busyUntil 0, which any completed
            // fence value satisfies, so the cache can hand it out again at once.
            mQueue->ReturnAllocatorToCache(std::move(mCommandAllocator), mSubmittedFenceValue);
        }
    });
    mCommandAllocator.Reset();
    mCommandList.Reset();
}

UniquePtr<GraphicsCommandEncoder> CommandListDX12::CreateGraphicsCommandEncoder(
    const GraphicsCommandEncoderDescription& description) {
    return MakeUnique<GraphicsCommandEncoder, GraphicsCommandEncoderDX12>(*this, description);
}

UniquePtr<ComputeCommandEncoder> CommandListDX12::CreateComputeCommandEncoder() {
    return MakeUnique<ComputeCommandEncoder, ComputeCommandEncoderDX12>(*this);
}

UniquePtr<CopyCommandEncoder> CommandListDX12::CreateCopyCommandEncoder() {
    return MakeUnique<CopyCommandEncoder, CopyCommandEncoderDX12>(*this);
}

void CommandListDX12::SetDescriptorHeaps(DescriptorHeap& heap, DescriptorHeap* samplerHeap) {
    auto& heapDX12 = NQ_CHECKED_CAST(DescriptorHeapDX12, heap);
    DescriptorHeapDX12* samplerHeapDX12 =
        samplerHeap != nullptr ? &NQ_CHECKED_CAST_NAMED(DescriptorHeapDX12, samplerHeap, "*samplerHeap") : nullptr;
    mHeap = &heapDX12;
    mSamplerHeap = samplerHeapDX12;
    ID3D12DescriptorHeap* heaps[] = {heapDX12.GetNativeHeap(),
                                     samplerHeapDX12 != nullptr ? samplerHeapDX12->GetNativeHeap() : nullptr};
    // The count is 2 only when a sampler heap is given, so the trailing null slot is never passed
    // to the native call.
    mCommandList->SetDescriptorHeaps(samplerHeapDX12 != nullptr ? 2 : 1, heaps);
}

void CommandListDX12::BeginEvent(std::string_view name) { mDevice->BeginEvent(mCommandList.Get(), std::string(name)); }

void CommandListDX12::EndEvent() { mDevice->EndEvent(mCommandList.Get()); }

}  // namespace nq::render

#pragma once

// A Direct3D 12 command list with the allocator its queue lent it. Recording
// from construction until Execute closes it; submitted at most once. Its
// destruction waits for its submission (if one is still running) before the
// finished callbacks release what the GPU uses, then gives the allocator
// back with the submission's fence value.

#include <cstdint>
#include <string_view>

#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/DX12/NativeDX12.h>

namespace nq::render {

class CommandQueueDX12;
class DescriptorHeapDX12;
class DeviceDX12;

class CommandListDX12 : public CommandList {
public:
    static constexpr std::string_view kTypeName = "CommandListDX12";

    CommandListDX12(DeviceDX12& device, CommandQueueDX12& queue, std::string_view name);
    ~CommandListDX12() override;

    UniquePtr<GraphicsCommandEncoder> CreateGraphicsCommandEncoder(
        const GraphicsCommandEncoderDescription& description) override;
    UniquePtr<ComputeCommandEncoder> CreateComputeCommandEncoder() override;
    UniquePtr<CopyCommandEncoder> CreateCopyCommandEncoder() override;
    void SetDescriptorHeaps(DescriptorHeap& heap, DescriptorHeap* samplerHeap) override;
    void BeginEvent(std::string_view name) override;
    void EndEvent() override;

    ID3D12GraphicsCommandList* GetNativeCommandList() const noexcept { return mCommandList.Get(); }
    CommandQueueDX12& GetQueue() const noexcept { return *mQueue; }
    DeviceDX12& GetDevice() const noexcept { return *mDevice; }

    // Set by the queue when it submits the list; 0 while not submitted.
    uint64_t GetSubmittedFenceValue() const noexcept { return mSubmittedFenceValue; }
    void MarkSubmitted(uint64_t fenceValue) noexcept { mSubmittedFenceValue = fenceValue; }

private:
    void Init();

    DeviceDX12* mDevice;
    CommandQueueDX12* mQueue;
    ComPtr<ID3D12GraphicsCommandList> mCommandList;
    ComPtr<ID3D12CommandAllocator> mCommandAllocator;
    DescriptorHeapDX12* mHeap = nullptr;
    DescriptorHeapDX12* mSamplerHeap = nullptr;
    uint64_t mSubmittedFenceValue = 0;
};

}  // namespace nq::render

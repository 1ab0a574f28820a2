#pragma once

// A DXGI flip-model swap chain presenting through a command queue; its back
// buffers are TextureDX12 objects adopting DXGI's resources.

#include <memory>
#include <vector>

#include <PluginBase/Render/DX12/NativeDX12.h>
#include <PluginBase/Render/SwapChain.h>

namespace nq::render {

class CommandQueue;
class DeviceDX12;
class TextureDX12;

class SwapChainDX12 : public SwapChain {
public:
    static constexpr std::string_view kTypeName = "SwapChainDX12";

    SwapChainDX12(DeviceDX12& device, CommandQueue& commandQueue, const SwapChainDescription& description);
    ~SwapChainDX12() override;

    UniquePtr<SwapChainWaitableObject> Present(int32_t syncInterval) override;
    bool IsOccluded() override;
    void SetMaximumFrameLatency(int32_t maxLatency) override;
    int32_t GetCurrentBackBufferIndex() override;
    Texture& GetBackBuffer(int32_t index) override;
    void SetFullscreenState(bool fullscreen) override;

    HANDLE GetFrameLatencyWaitableObject() const noexcept { return mFrameLatencyWaitableObject; }

protected:
    void DoResizeBuffers(bool changeFormat) override;

private:
    void Init(CommandQueue& commandQueue);
    void Cleanup() noexcept;
    void CreateBackBuffers();

    DeviceDX12* mDevice;
    ComPtr<IDXGISwapChain3> mSwapChain;
    std::vector<std::unique_ptr<TextureDX12>> mBackBuffers;
    bool mOccluded = false;
    HANDLE mFrameLatencyWaitableObject = nullptr;
};

class SwapChainWaitableObjectDX12 : public SwapChainWaitableObject {
public:
    explicit SwapChainWaitableObjectDX12(SwapChainDX12& swapChain) : mSwapChain(&swapChain) {}

    // Fails when the swap chain has no frame-latency object or the wait fails.
    void Wait() override;

private:
    SwapChainDX12* mSwapChain;
};

}  // namespace nq::render

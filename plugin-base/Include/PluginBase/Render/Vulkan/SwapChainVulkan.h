#pragma once

// Presents rendered images in a window through a Vulkan surface and swap
// chain; the swap-chain images are offered as TextureVulkan render targets
// named "BackBuffer". Made by CommandQueueVulkan::CreateSwapChain, one per
// command queue, and presents on that queue's VkQueue; it needs a render made
// for presentation (mode 1), the only one with the surface extensions and
// VK_KHR_swapchain.
//
// Frame order: GetCurrentBackBufferIndex (acquires an image); move the back
// buffer to RenderTarget and render into it; move it to Present; Execute on
// the same queue (that submission waits for the acquired image); Present.
//
// Binary semaphores: one image-available semaphore per frame slot, reused
// only once the submission that waited on it has finished (the queue's
// timeline tells); one render-finished semaphore per image, signalled for
// and waited by the presentation of that image, reused only once the image
// came back through an acquire.
//
// Belongs to the thread of its command queue and is destroyed before it (and
// before the X11 connection); destroying it waits for the device to be idle.
// Presenting takes the device's submit mutex.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include <volk.h>

#include <PluginBase/Render/SwapChain.h>

namespace nq::render {

class CommandQueue;
class CommandQueueVulkan;
class DeviceVulkan;
class TextureVulkan;

class SwapChainWaitableObjectVulkan : public SwapChainWaitableObject {
public:
    // Presentation paces itself (FIFO): nothing to wait for.
    void Wait() override {}
};

class SwapChainVulkan : public SwapChain {
public:
    static constexpr std::string_view kTypeName = "SwapChainVulkan";

    // Throws nq::Exception when the render was not made for presentation or
    // the queue's family cannot present to the window, nq::RenderException
    // naming the Vulkan call that failed; nothing is left behind.
    SwapChainVulkan(DeviceVulkan& device, CommandQueue& commandQueue, const SwapChainDescription& description);
    ~SwapChainVulkan() override;

    // Presents the acquired image. A present the surface reports as
    // suboptimal or out of date still happened: the frame advances, then it
    // throws nq::RenderException with the result, and the caller resizes.
    UniquePtr<SwapChainWaitableObject> Present(int32_t syncInterval) override;
    bool IsOccluded() override { return false; }
    void SetMaximumFrameLatency(int32_t /*maxLatency*/) override {}
    // Acquires the next image when none is acquired (waiting, without limit,
    // for one to be free) and returns its index.
    int32_t GetCurrentBackBufferIndex() override;
    // Throws std::out_of_range for an index beyond the images.
    Texture& GetBackBuffer(int32_t index) override;
    void SetFullscreenState(bool /*fullscreen*/) override {}

    VkSurfaceKHR GetSurface() const noexcept { return mSurface; }
    VkSwapchainKHR GetNativeSwapChain() const noexcept { return mSwapChain; }
    VkSurfaceFormatKHR GetSurfaceFormat() const noexcept { return {mSurfaceFormat, mColorSpace}; }
    // The number of images the swap chain has; may exceed the buffer count
    // asked for when the surface needs more.
    uint32_t GetImageCount() const noexcept { return static_cast<uint32_t>(mBackBuffers.size()); }
    // The frame slot whose image-available semaphore the next acquire uses.
    uint32_t GetActiveSyncIndex() const noexcept { return mActiveSyncIdx; }
    bool IsImageAcquired() const noexcept { return mImageAcquired; }

protected:
    // Waits for the device, then rebuilds the swap chain, its images and
    // semaphores for the stored width, height, buffer count and format.
    void DoResizeBuffers(bool changeFormat) override;

private:
    void Init();
    void CreateSwapChain();
    void CreateRenderTargets();
    // Waits until the GPU has nothing left of this swap chain, an acquired
    // image's semaphore included.
    void WaitUntilUnused();
    void DestroyRenderTargets() noexcept;
    void DestroySwapChain() noexcept;
    void Cleanup() noexcept;

    DeviceVulkan& mDevice;
    CommandQueueVulkan& mQueue;
    VkSurfaceKHR mSurface = VK_NULL_HANDLE;
    VkSwapchainKHR mSwapChain = VK_NULL_HANDLE;
    VkFormat mSurfaceFormat = VK_FORMAT_UNDEFINED;
    VkColorSpaceKHR mColorSpace = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
    std::vector<std::unique_ptr<TextureVulkan>> mBackBuffers;
    // Indexed by frame slot.
    std::vector<VkSemaphore> mImageAvailableSemaphores;
    // The queue's timeline value after which the slot's image-available
    // semaphore has no wait pending; 0 when it has never been waited on.
    std::vector<uint64_t> mImageAvailableReleaseValues;
    // Indexed by image.
    std::vector<VkSemaphore> mRenderFinishedSemaphores;
    uint32_t mActiveSyncIdx = 0;
    uint32_t mCurrentImageIndex = 0;
    // Whether a submission waited for the acquired image yet is kept by the
    // queue: its next-submit wait is this image's semaphore until one did.
    bool mImageAcquired = false;
};

}  // namespace nq::render

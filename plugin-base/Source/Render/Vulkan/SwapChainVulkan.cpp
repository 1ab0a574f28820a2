/*
 * Owns one window's Vulkan surface and swap chain and wraps each swap-chain image as a
 * TextureVulkan back buffer. Init checks the presentation extensions and that the graphics queue
 * family can present, CreateSwapChain picks settings through the SwapChainChoiceVulkan functions,
 * and CreateRenderTargets builds back buffers and two semaphores per image. Each frame,
 * GetCurrentBackBufferIndex acquires an image on the current sync slot and hands that slot's
 * semaphore to the command queue as the next submission's wait. Present then submits a signal of
 * the image's render-finished semaphore, presents, and advances the slot. Resizing and teardown
 * wait for the device to go idle first, and every queue submission here holds the device's submit
 * mutex.
 */
#include <PluginBase/Render/Vulkan/SwapChainVulkan.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

#include <PluginBase/ErrorReport.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Render/CheckedCast.h>
#include <PluginBase/Render/Vulkan/CommandQueueVulkan.h>
#include <PluginBase/Render/Vulkan/ConstantsVulkan.h>
#include <PluginBase/Render/Vulkan/DeviceVulkan.h>
#include <PluginBase/Render/Vulkan/RenderVulkan.h>
#include <PluginBase/Render/Vulkan/ResultVulkan.h>
#include <PluginBase/Render/Vulkan/SurfaceVulkan.h>
#include <PluginBase/Render/Vulkan/SwapChainChoiceVulkan.h>
#include <PluginBase/Render/Vulkan/TextureVulkan.h>

namespace nq::render {

namespace {

// Compared against the device's enabled extension names, not the instance's.
constexpr const char* kSwapChainExtension = "VK_KHR_swapchain";

// Exact, case-sensitive match by linear search.
bool Contains(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A swap chain needs the surface extensions on the instance and the
// swap-chain extension on the device; a render made without presentation
// has neither.
void CheckPresentationEnabled(DeviceVulkan& device) {
    const RenderVulkan& render = device.GetRenderVulkan();
    for (const char* name : {kSurfaceExtensionVulkan, kPlatformSurfaceExtensionVulkan}) {
        if (!Contains(render.GetEnabledInstanceExtensions(), name)) {
            NQ_THROW("SwapChainVulkan: the Vulkan instance has no {} (the render was made with mode {}; only mode 1 "
                     "asks for presentation, and the loader must offer the extension)",
                     name, render.GetMode());
        }
    }
    if (!Contains(device.GetEnabledExtensions(), kSwapChainExtension)) {
        NQ_THROW("SwapChainVulkan: the device \"{}\" has no {} (the render was made with mode {}; only mode 1 asks "
                 "for presentation, and the device must offer the extension)",
                 device.GetName(), kSwapChainExtension, render.GetMode());
    }
}

// All three values must be at least 1. The check runs before a surface is made in Init, and before
// the device is waited on in DoResizeBuffers.
void CheckDescription(int32_t width, int32_t height, int32_t bufferCount) {
    if (width < 1 || height < 1 || bufferCount < 1) {
        NQ_THROW("SwapChainVulkan: a swap chain of {} x {} pixels with {} buffers cannot be made", width, height,
                 bufferCount);
    }
}

}  // namespace

SwapChainVulkan::SwapChainVulkan(DeviceVulkan& device, CommandQueue& commandQueue,
                                 const SwapChainDescription& description)
    : SwapChain(description), mDevice(device), mQueue(NQ_CHECKED_CAST(CommandQueueVulkan, commandQueue)) {
    // The destructor does not run when a constructor throws, so Cleanup here releases whatever
    // Init had already made, such as a surface without a chain.
    try {
        Init();
    } catch (...) {
        Cleanup();
        throw;
    }
}

SwapChainVulkan::~SwapChainVulkan() { Cleanup(); }

void SwapChainVulkan::Init() {
    // Both checks come before any Vulkan object is created, so a render without presentation fails
    // with nothing to clean up.
    CheckPresentationEnabled(mDevice);
    CheckDescription(GetWidth(), GetHeight(), GetBufferCount());
    const VkInstance instance = mDevice.GetRenderVulkan().GetInstance();
    mSurface = CreateSurfaceVulkan(instance, GetPlatformDescription());

    VkBool32 supported = VK_FALSE;
    const VkPhysicalDevice physicalDevice = mDevice.GetPhysicalDevice();
    const uint32_t family = mDevice.GetGraphicsQueueFamilyIndex();
    NQ_VK_CHECK(vkGetPhysicalDeviceSurfaceSupportKHR(physicalDevice, family, mSurface, &supported),
                "vkGetPhysicalDeviceSurfaceSupportKHR( physicalDevice, family, mSurface, &supported)");
    // Only the graphics queue family is checked, because that is the family presentation is
    // expected to use.
    if (supported != VK_TRUE) {
        NQ_THROW("SwapChainVulkan: the queue family {} of the device \"{}\" cannot present to the window", family,
                 mDevice.GetName());
    }
    CreateSwapChain();
    CreateRenderTargets();
}

// Queries the surface afresh on every call, so a resize picks up the window's current
// capabilities, formats and present modes.
void SwapChainVulkan::CreateSwapChain() {
    const VkPhysicalDevice physicalDevice = mDevice.GetPhysicalDevice();
    VkSurfaceCapabilitiesKHR caps{};
    NQ_VK_CHECK(vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physicalDevice, mSurface, &caps),
                "vkGetPhysicalDeviceSurfaceCapabilitiesKHR( physicalDevice, mSurface, &caps)");

    uint32_t formatCount = 0;
    NQ_VK_CHECK(vkGetPhysicalDeviceSurfaceFormatsKHR(physicalDevice, mSurface, &formatCount, nullptr),
                "vkGetPhysicalDeviceSurfaceFormatsKHR( physicalDevice, mSurface, &formatCount, nullptr)");
    std::vector<VkSurfaceFormatKHR> formats(formatCount);
    // With a count of 0 the second call is skipped and formats stays empty, which
    // ChooseSurfaceFormatVulkan turns into an exception.
    if (formatCount > 0) {
        NQ_VK_CHECK(vkGetPhysicalDeviceSurfaceFormatsKHR(physicalDevice, mSurface, &formatCount, formats.data()),
                    "vkGetPhysicalDeviceSurfaceFormatsKHR( physicalDevice, mSurface, &formatCount, formats.data())");
        // The second call may report fewer entries than the first, so the vector is trimmed to the
        // returned count.
        formats.resize(formatCount);
    }
    const VkSurfaceFormatKHR surfaceFormat = ChooseSurfaceFormatVulkan(GetFormatVulkan(GetFormat()), formats);

    uint32_t presentModeCount = 0;
    NQ_VK_CHECK(vkGetPhysicalDeviceSurfacePresentModesKHR(physicalDevice, mSurface, &presentModeCount, nullptr),
                "vkGetPhysicalDeviceSurfacePresentModesKHR( physicalDevice, mSurface, &presentModeCount, nullptr)");
    std::vector<VkPresentModeKHR> presentModes(presentModeCount);
    if (presentModeCount > 0) {
        NQ_VK_CHECK(vkGetPhysicalDeviceSurfacePresentModesKHR(physicalDevice, mSurface, &presentModeCount,
                                                              presentModes.data()),
                    "vkGetPhysicalDeviceSurfacePresentModesKHR( physicalDevice, mSurface, &presentModeCount, "
                    "presentModes.data())");
        presentModes.resize(presentModeCount);
    }
    const VkPresentModeKHR presentMode = ChoosePresentModeVulkan(presentModes);

    const VkExtent2D extent = ChooseSwapChainExtentVulkan(caps, static_cast<uint32_t>(GetWidth()),
                                                          static_cast<uint32_t>(GetHeight()));
    // A fixed surface extent overrides the description, so CheckDescription cannot catch a
    // zero-area window; this check does.
    if (extent.width == 0 || extent.height == 0) {
        NQ_THROW("SwapChainVulkan: the window has no area ({} x {} pixels); resize the swap chain once it has",
                 extent.width, extent.height);
    }
    // Records the extent actually chosen, which can differ from the requested width and height.
    SetBufferSize(static_cast<int32_t>(extent.width), static_cast<int32_t>(extent.height));
    // The buffer count is only a minimum; the driver may create more images, and
    // CreateRenderTargets sizes everything to the real count.
    const uint32_t imageCount = ChooseSwapChainImageCountVulkan(caps, static_cast<uint32_t>(GetBufferCount()));
    const VkCompositeAlphaFlagBitsKHR compositeAlpha = ChooseCompositeAlphaVulkan(caps);
    const VkImageUsageFlags usage = ChooseSwapChainImageUsageVulkan(caps);

    VkSwapchainCreateInfoKHR swapInfo{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
    swapInfo.surface = mSurface;
    swapInfo.minImageCount = imageCount;
    swapInfo.imageFormat = surfaceFormat.format;
    swapInfo.imageColorSpace = surfaceFormat.colorSpace;
    swapInfo.imageExtent = extent;
    swapInfo.imageArrayLayers = 1;
    swapInfo.imageUsage = usage;
    swapInfo.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    swapInfo.preTransform = caps.currentTransform;
    swapInfo.compositeAlpha = compositeAlpha;
    swapInfo.presentMode = presentMode;
    swapInfo.clipped = VK_TRUE;
    // Any chain that still exists is handed over as the old chain. It is destroyed only after the
    // new one exists, so a failed create leaves it in place.
    swapInfo.oldSwapchain = mSwapChain;
    VkSwapchainKHR newSwapchain = VK_NULL_HANDLE;
    const VkDevice device = mDevice.GetNativeDevice();
    NQ_VK_CHECK(vkCreateSwapchainKHR(device, &swapInfo, nullptr, &newSwapchain),
                "vkCreateSwapchainKHR(device, &swapInfo, nullptr, &newSwapchain)");
    DestroySwapChain();
    mSwapChain = newSwapchain;
    mSurfaceFormat = surfaceFormat.format;
    mColorSpace = surfaceFormat.colorSpace;
    // A fresh chain holds no acquired image, so the next GetCurrentBackBufferIndex must acquire.
    mCurrentImageIndex = 0;
    mImageAcquired = false;
}

void SwapChainVulkan::CreateRenderTargets() {
    const VkDevice device = mDevice.GetNativeDevice();
    uint32_t actualImageCount = 0;
    NQ_VK_CHECK(vkGetSwapchainImagesKHR(device, mSwapChain, &actualImageCount, nullptr),
                "vkGetSwapchainImagesKHR(device, mSwapChain, &actualImageCount, nullptr)");
    // The real image count is read back and may exceed the minImageCount asked for.
    std::vector<VkImage> images(actualImageCount);
    NQ_VK_CHECK(vkGetSwapchainImagesKHR(device, mSwapChain, &actualImageCount, images.data()),
                "vkGetSwapchainImagesKHR( device, mSwapChain, &actualImageCount, images.data())");
    images.resize(actualImageCount);

    // Old back buffers and semaphores go before new ones are built; this also clears any wait the
    // queue still holds on an old semaphore.
    DestroyRenderTargets();
    const Format format = GetBackBufferFormatVulkan(mSurfaceFormat, GetFormat());
    const std::array<float, 4>& clear = GetClearColor();
    // Widened from float to double because the texture description stores the clear colour as
    // doubles.
    const std::array<double, 4> clearColor = {clear[0], clear[1], clear[2], clear[3]};
    for (const VkImage image : images) {
        // These textures wrap the chain's images without an allocation, so destroying them leaves
        // the images to the swap chain.
        mBackBuffers.push_back(std::make_unique<TextureVulkan>(mDevice, "BackBuffer", image, format, GetWidth(),
                                                               GetHeight(), TextureState::Common, clearColor));
    }

    VkSemaphoreCreateInfo semaphoreInfo{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    mImageAvailableSemaphores.assign(images.size(), VK_NULL_HANDLE);
    mRenderFinishedSemaphores.assign(images.size(), VK_NULL_HANDLE);
    // A release value of 0 marks a slot whose semaphore has not been waited on by any submission
    // yet.
    mImageAvailableReleaseValues.assign(images.size(), 0);
    // If a create throws partway, the remaining entries stay VK_NULL_HANDLE, which
    // DestroyRenderTargets skips.
    for (size_t i = 0; i < images.size(); ++i) {
        NQ_VK_CHECK(vkCreateSemaphore(mDevice.GetNativeDevice(), &semaphoreInfo, nullptr,
                                      &mImageAvailableSemaphores[i]),
                    "vkCreateSemaphore(mDevice.GetNativeDevice(), &semaphoreInfo, nullptr, "
                    "&mImageAvailableSemaphores[i])");
        NQ_VK_CHECK(vkCreateSemaphore(mDevice.GetNativeDevice(), &semaphoreInfo, nullptr,
                                      &mRenderFinishedSemaphores[i]),
                    "vkCreateSemaphore(mDevice.GetNativeDevice(), &semaphoreInfo, nullptr, "
                    "&mRenderFinishedSemaphores[i])");
    }
    mActiveSyncIdx = 0;
}

// Repeated calls within one frame return the same index without acquiring again, until Present
// clears mImageAcquired.
int32_t SwapChainVulkan::GetCurrentBackBufferIndex() {
    if (mImageAcquired) {
        return static_cast<int32_t>(mCurrentImageIndex);
    }
    // DoResizeBuffers destroys the chain before recreating it, so a failed recreate leaves it
    // null.
    if (mSwapChain == VK_NULL_HANDLE) {
        NQ_THROW("SwapChainVulkan: the swap chain has no images (its last resize failed)");
    }
    // The slot's semaphore is reused only when the wait on it from an earlier
    // frame has run.
    if (const uint64_t release = mImageAvailableReleaseValues[mActiveSyncIdx]; release != 0) {
        mQueue.WaitForValue(release);
    }
    const VkDevice device = mDevice.GetNativeDevice();
    uint32_t imageIndex = 0;
    // Image-available semaphores are indexed by sync slot, render-finished semaphores by image
    // index. A UINT64_MAX timeout waits without limit.
    const VkResult result = vkAcquireNextImageKHR(device, mSwapChain, UINT64_MAX,
                                                  mImageAvailableSemaphores[mActiveSyncIdx], VK_NULL_HANDLE, &imageIndex);
    // A suboptimal acquire still acquired the image (and will signal the
    // semaphore): keep that true before reporting it.
    if (result == VK_SUCCESS || result == VK_SUBOPTIMAL_KHR) {
        mCurrentImageIndex = imageIndex;
        mImageAcquired = true;
            // The queue makes its next submission wait on this semaphore so rendering cannot start
            // before the image is ready.
            mQueue.SetNextSubmitWaitSemaphore(mImageAvailableSemaphores[mActiveSyncIdx]);
    }
    NQ_VK_CHECK(result, "vkAcquireNextImageKHR(device, mSwapChain, UINT64_MAX, "
                        "mImageAvailableSemaphores[mActiveSyncIdx], VK_NULL_HANDLE, &imageIndex)");
    return static_cast<int32_t>(mCurrentImageIndex);
}

// Valid indices run from 0 to the number of images the driver actually created, minus one.
Texture& SwapChainVulkan::GetBackBuffer(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= mBackBuffers.size()) {
        throw std::out_of_range(fmt::format("SwapChainVulkan: back buffer {} of {}", index, mBackBuffers.size()));
    }
    return *mBackBuffers[static_cast<size_t>(index)];
}

// syncInterval is ignored; pacing comes from the FIFO present mode.
UniquePtr<SwapChainWaitableObject> SwapChainVulkan::Present(int32_t /*syncInterval*/) {
    if (!mImageAcquired) {
        NQ_THROW("Image not acquired before present");
    }
    // Slot and image are copied before the slot advances below.
    const uint32_t slot = mActiveSyncIdx;
    const uint32_t image = mCurrentImageIndex;
    const VkSemaphore imageAvailable = mImageAvailableSemaphores[slot];
    VkResult presentResult = VK_SUCCESS;
    {
        std::lock_guard lock(mDevice.GetSubmitMutex());
        // No submission waited for the image yet (nothing was executed since
        // the acquire): this one does.
        const bool waitHere = mQueue.TakeNextSubmitWaitSemaphore(imageAvailable);
        try {
            // The returned value becomes the slot's release value, which GetCurrentBackBufferIndex
            // waits for before reusing this slot's semaphore. When waitHere is false, an earlier
            // submission already waits on the semaphore, so this one only signals render-finished.
            mImageAvailableReleaseValues[slot] = mQueue.SubmitSemaphoresLocked(
                waitHere ? imageAvailable : VK_NULL_HANDLE, mRenderFinishedSemaphores[image]);
        } catch (...) {
            if (waitHere) {
                // Hands the wait back so a later submission still consumes the image-available
                // signal.
                mQueue.SetNextSubmitWaitSemaphore(imageAvailable);
            }
            throw;
        }

        VkPresentInfoKHR presentInfo{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
        presentInfo.waitSemaphoreCount = 1;
        // Presentation waits on the image's render-finished semaphore, which the submission above
        // signals.
        presentInfo.pWaitSemaphores = &mRenderFinishedSemaphores[image];
        presentInfo.swapchainCount = 1;
        presentInfo.pSwapchains = &mSwapChain;
        presentInfo.pImageIndices = &image;
        const VkQueue presentQueue = mQueue.GetNativeQueue();
        presentResult = vkQueuePresentKHR(presentQueue, &presentInfo);
    }
    // A suboptimal or out-of-date present still queued its semaphore wait and
    // gave the image back: the frame is over whatever the result.
    mImageAcquired = false;
    // Slots cycle over the image count; with three images the order is 0, 1, 2, 0.
    mActiveSyncIdx = (mActiveSyncIdx + 1) % static_cast<uint32_t>(mBackBuffers.size());
    // The error is raised only after the frame state is reset, so the next frame acquires again.
    NQ_VK_CHECK(presentResult, "vkQueuePresentKHR(presentQueue, &presentInfo)");
    return MakeUnique<SwapChainWaitableObject, SwapChainWaitableObjectVulkan>();
}

// changeFormat is ignored: CreateSwapChain picks the format again from GetFormat on every call.
// The device goes idle before anything is destroyed, and back buffers are dropped before the chain
// whose images they wrap.
void SwapChainVulkan::DoResizeBuffers(bool /*changeFormat*/) {
    CheckDescription(GetWidth(), GetHeight(), GetBufferCount());
    WaitUntilUnused();
    DestroyRenderTargets();
    DestroySwapChain();
    CreateSwapChain();
    CreateRenderTargets();
}

void SwapChainVulkan::WaitUntilUnused() {
    // The lock is held across the extra submission and the idle wait, so no other submission can
    // slip in between.
    std::lock_guard lock(mDevice.GetSubmitMutex());
    // An image acquired and never waited for leaves its semaphore with a
    // signal nobody consumes; a semaphore must not be destroyed so.
    if (mImageAcquired && mQueue.TakeNextSubmitWaitSemaphore(mImageAvailableSemaphores[mActiveSyncIdx])) {
        mQueue.SubmitSemaphoresLocked(mImageAvailableSemaphores[mActiveSyncIdx], VK_NULL_HANDLE);
    }
    NQ_VK_CHECK(vkDeviceWaitIdle(mDevice.GetNativeDevice()), "vkDeviceWaitIdle(mDevice.GetNativeDevice())");
}

// Must not throw because Cleanup and CreateRenderTargets call it to tear down partial state.
void SwapChainVulkan::DestroyRenderTargets() noexcept {
    mBackBuffers.clear();
    const VkDevice device = mDevice.GetNativeDevice();
    for (std::vector<VkSemaphore>* semaphores : {&mImageAvailableSemaphores, &mRenderFinishedSemaphores}) {
        for (const VkSemaphore semaphore : *semaphores) {
            // The queue must not wait on a semaphore that is gone.
            mQueue.TakeNextSubmitWaitSemaphore(semaphore);
            if (semaphore != VK_NULL_HANDLE) {
                vkDestroySemaphore(device, semaphore, nullptr);
            }
        }
        semaphores->clear();
    }
    mImageAvailableReleaseValues.clear();
    mImageAcquired = false;
    // Acquire state is reset with the semaphores, so no later Present uses a destroyed one.
    mActiveSyncIdx = 0;
}

void SwapChainVulkan::DestroySwapChain() noexcept {
    if (mSwapChain != VK_NULL_HANDLE) {
        vkDestroySwapchainKHR(mDevice.GetNativeDevice(), mSwapChain, nullptr);
        mSwapChain = VK_NULL_HANDLE;
    }
}

void SwapChainVulkan::Cleanup() noexcept {
    // Skips the device wait when neither a chain nor semaphores were ever made, for example when
    // Init failed early. Wait errors are passed to ReportExceptions rather than thrown out of this
    // noexcept function.
    if (mSwapChain != VK_NULL_HANDLE || !mImageAvailableSemaphores.empty()) {
        ReportExceptions([&] { WaitUntilUnused(); });
    }
    DestroyRenderTargets();
    DestroySwapChain();
    if (mSurface != VK_NULL_HANDLE) {
        vkDestroySurfaceKHR(mDevice.GetRenderVulkan().GetInstance(), mSurface, nullptr);
        mSurface = VK_NULL_HANDLE;
    }
    // Detaches from the queue only when the queue points at this swap chain.
    if (mQueue.GetSwapChain() == this) {
        mQueue.SetSwapChain(nullptr);
    }
}

}  // namespace nq::render

#pragma once

// A VkImage with its own allocation, or a wrapped image owned elsewhere (a
// swap chain's). A new image is in the undefined layout, so its tracked
// state starts at Common whatever was asked for; the first barrier moves it
// out. The image view is made on first use and kept. Used by one rendering
// thread at a time.

#include <cstdint>
#include <string_view>

#include <NqMemoryAllocator.h>
#include <volk.h>

#include <PluginBase/Render/Texture.h>

namespace nq::render {

class DeviceVulkan;

// The footprint of a subresource in a tightly packed buffer: each dimension
// shifted right by the mip level, at least 1; the slice does not matter.
SubresourceFootprint GetSubresourceFootprintVulkan(const TextureDescription& description, Subresource subresource);

class TextureVulkan : public Texture {
public:
    static constexpr std::string_view kTypeName = "TextureVulkan";

    TextureVulkan(DeviceVulkan& device, std::string_view name, const TextureDescription& description,
                  HeapType heapType, TextureState initialState);
    // Wraps an image owned by someone else (a swap chain), described as a
    // single 2-D render target of the given size and format.
    TextureVulkan(DeviceVulkan& device, std::string_view name, VkImage image, Format format, int32_t width,
                  int32_t height, TextureState state, const std::array<double, 4>& clearColor);
    ~TextureVulkan() override;

    SubresourceFootprint GetSubresourceFootprint(Subresource subresource) override;

    // Covers every mip level and layer; made on the first call.
    VkImageView GetImageView();

    VkImage GetNativeImage() const noexcept { return mImage; }
    // A wrapped image: only swap chains hand out images owned elsewhere.
    bool IsSwapChainImage() const noexcept { return mAllocation == nullptr; }
    // Array layers of the image: depthOrArraySize when the description is an
    // array, else 1.
    uint32_t GetLayerCount() const noexcept;

private:
    DeviceVulkan& mDevice;
    VkImage mImage = VK_NULL_HANDLE;
    VmaAllocation mAllocation = nullptr;  // null for a wrapped image
    VkImageView mImageView = VK_NULL_HANDLE;
};

}  // namespace nq::render

// Descriptor heaps and views of the Vulkan device: CPU-side heaps and ranges
// for every heap type; a view only records what was written into which slot,
// and the Vulkan descriptors are written when a range is bound.

#include <PluginBase/Render/CheckedCast.h>
#include <PluginBase/Render/General/DescriptorHeapGeneral.h>
#include <PluginBase/Render/Vulkan/DeviceVulkan.h>

namespace nq::render {

// Heaps are plain CPU-side DescriptorHeapGeneral objects with no Vulkan pool behind them. Name,
// type and slot count go straight to the heap.
UniquePtr<DescriptorHeap> DeviceVulkan::CreateDescriptorHeap(std::string_view name, DescriptorHeapType type,
                                                             int32_t count) {
    return MakeUnique<DescriptorHeap, DescriptorHeapGeneral>(name, type, count);
}

// Every view method here casts the range to DescriptorRangeGeneral and records the resource in
// slot index; no Vulkan descriptor is written at this point.
void DeviceVulkan::CreateConstantBufferView(DescriptorRange& dstRange, int32_t index, Buffer& buffer, int32_t offset,
                                            int32_t size) {
    // Offset and size are cast to uint32, so a negative value would arrive as a value of 2^31 or
    // more.
    NQ_CHECKED_CAST(DescriptorRangeGeneral, dstRange)
        .SetConstantBufferView(index, buffer, static_cast<uint32_t>(offset), static_cast<uint32_t>(size));
}

void DeviceVulkan::CreateShaderResourceBufferView(DescriptorRange& dstRange, int32_t index, Buffer& buffer,
                                                  int32_t firstElement, int32_t elementCount, int32_t stride) {
    // The first element, element count and stride are stored as given, after the same unsigned
    // conversion.
    NQ_CHECKED_CAST(DescriptorRangeGeneral, dstRange)
        .SetShaderResourceBufferView(index, buffer, static_cast<uint32_t>(firstElement),
                                     static_cast<uint32_t>(elementCount), static_cast<uint32_t>(stride));
}

void DeviceVulkan::CreateUnorderedAccessBufferView(DescriptorRange& dstRange, int32_t index, Buffer& buffer,
                                                   int32_t firstElement, int32_t elementCount, int32_t stride) {
    NQ_CHECKED_CAST(DescriptorRangeGeneral, dstRange)
        .SetUnorderedAccessBufferView(index, buffer, static_cast<uint32_t>(firstElement),
                                      static_cast<uint32_t>(elementCount), static_cast<uint32_t>(stride));
}

void DeviceVulkan::CreateTextureView(DescriptorRange& descriptorRange, int32_t index, Texture& texture) {
    // Texture and unordered-access texture views record only the texture; how it is viewed is
    // decided when the range is bound.
    NQ_CHECKED_CAST(DescriptorRangeGeneral, descriptorRange).SetTextureView(index, texture);
}

void DeviceVulkan::CreateUnorderedAccessTextureView(DescriptorRange& descriptorRange, int32_t index,
                                                    Texture& texture) {
    NQ_CHECKED_CAST(DescriptorRangeGeneral, descriptorRange).SetUnorderedAccessTextureView(index, texture);
}

void DeviceVulkan::CreateSamplerView(DescriptorRange& descriptorRange, int32_t index, Sampler& sampler) {
    NQ_CHECKED_CAST(DescriptorRangeGeneral, descriptorRange).SetSamplerView(index, sampler);
}

// Render target and depth stencil views are read back by the graphics encoder when it builds its
// framebuffer.
void DeviceVulkan::CreateRenderTargetView(DescriptorRange& descriptorRange, int32_t index, Texture& texture) {
    NQ_CHECKED_CAST(DescriptorRangeGeneral, descriptorRange).SetRenderTargetView(index, texture);
}

void DeviceVulkan::CreateDepthStencilView(DescriptorRange& descriptorRange, int32_t index, Texture& texture) {
    NQ_CHECKED_CAST(DescriptorRangeGeneral, descriptorRange).SetDepthStencilView(index, texture);
}

}  // namespace nq::render

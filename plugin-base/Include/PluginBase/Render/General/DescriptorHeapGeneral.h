#pragma once

// Descriptor heaps and ranges that live on the CPU alone, for backends whose
// descriptors are not made the Direct3D 12 way (Vulkan). A heap is a budget
// of descriptors: it only counts free ones, so nothing fragments. A range is
// an array of tagged slots that remember which view was written where; the
// backend reads them when it binds the range. Slots hold plain pointers: the
// buffers, textures and samplers must outlive the use of the range. Heaps and
// ranges belong to one thread context and take no lock.

#include <cstdint>
#include <string_view>
#include <vector>

#include <PluginBase/Render/DescriptorHeap.h>
#include <PluginBase/Render/RenderTypes.h>

namespace nq::render {

class Buffer;
class Sampler;
class Texture;

enum class DescriptorSlotKind : uint32_t {
    Empty = 0,
    ConstantBufferView = 1,
    ShaderResourceBufferView = 2,
    UnorderedAccessBufferView = 3,
    TextureView = 4,
    UnorderedAccessTextureView = 5,
    SamplerView = 6,
    RenderTargetView = 7,
    DepthStencilView = 8,
};

struct DescriptorSlotGeneral {
    DescriptorSlotKind kind = DescriptorSlotKind::Empty;
    Buffer* buffer = nullptr;
    uint32_t offset = 0;  // bytes, constant-buffer views
    uint32_t size = 0;    // bytes, 0 = to the end of the buffer
    uint32_t firstElement = 0;
    uint32_t elementCount = 0;
    uint32_t stride = 0;  // bytes, 0 = raw 4-byte elements
    Texture* texture = nullptr;
    Sampler* sampler = nullptr;
};

struct ConstantBufferViewGeneral {
    Buffer* buffer = nullptr;
    uint32_t offset = 0;
    uint32_t size = 0;
};

struct BufferViewGeneral {
    Buffer* buffer = nullptr;
    uint32_t firstElement = 0;
    uint32_t elementCount = 0;
    uint32_t stride = 0;
};

class DescriptorHeapGeneral;

class DescriptorRangeGeneral : public DescriptorRange {
public:
    static constexpr std::string_view kTypeName = "DescriptorRangeGeneral";

    DescriptorRangeGeneral(DescriptorHeapGeneral& heap, int32_t count);
    // Gives the range's descriptors back to its heap.
    ~DescriptorRangeGeneral() override;

    int32_t GetCount() const noexcept { return static_cast<int32_t>(mSlots.size()); }
    // Slot indices beyond the range fail with std::out_of_range.
    DescriptorSlotKind GetKind(int32_t index) const;
    const DescriptorSlotGeneral& GetSlot(int32_t index) const;

    // Writers set the kind and that kind's fields, leaving the others.
    void SetConstantBufferView(int32_t index, Buffer& buffer, uint32_t offset, uint32_t size);
    void SetShaderResourceBufferView(int32_t index, Buffer& buffer, uint32_t firstElement, uint32_t elementCount,
                                     uint32_t stride);
    void SetUnorderedAccessBufferView(int32_t index, Buffer& buffer, uint32_t firstElement, uint32_t elementCount,
                                      uint32_t stride);
    void SetTextureView(int32_t index, Texture& texture);
    void SetUnorderedAccessTextureView(int32_t index, Texture& texture);
    void SetSamplerView(int32_t index, Sampler& sampler);
    void SetRenderTargetView(int32_t index, Texture& texture);
    void SetDepthStencilView(int32_t index, Texture& texture);

    // Readers fail with "Expected a descriptor of type {kind}" for a slot of
    // another kind.
    ConstantBufferViewGeneral GetConstantBufferView(int32_t index) const;
    BufferViewGeneral GetShaderResourceBufferView(int32_t index) const;
    BufferViewGeneral GetUnorderedAccessBufferView(int32_t index) const;
    Texture& GetTextureView(int32_t index) const;
    Texture& GetUnorderedAccessTextureView(int32_t index) const;
    Sampler& GetSamplerView(int32_t index) const;
    Texture& GetRenderTargetView(int32_t index) const;
    Texture& GetDepthStencilView(int32_t index) const;

private:
    DescriptorSlotGeneral& Slot(int32_t index);
    const DescriptorSlotGeneral& Expect(int32_t index, DescriptorSlotKind kind) const;

    DescriptorHeapGeneral& mHeap;
    std::vector<DescriptorSlotGeneral> mSlots;
};

class DescriptorHeapGeneral : public DescriptorHeap {
public:
    static constexpr std::string_view kTypeName = "DescriptorHeapGeneral";

    DescriptorHeapGeneral(std::string_view name, DescriptorHeapType type, int32_t capacity);

    // Fails with "Failed to get a range of {} descriptors ({} free
    // descriptors)" when fewer are free.
    UniquePtr<DescriptorRange> GetDescriptorRange(int32_t count) override;

    DescriptorHeapType GetType() const noexcept { return mType; }
    int32_t GetCapacity() const noexcept { return mCapacity; }
    int32_t GetFreeCount() const noexcept { return mFreeCount; }

private:
    friend class DescriptorRangeGeneral;
    void Release(int32_t count) noexcept { mFreeCount += count; }

    DescriptorHeapType mType;
    int32_t mCapacity;
    int32_t mFreeCount;
};

}  // namespace nq::render

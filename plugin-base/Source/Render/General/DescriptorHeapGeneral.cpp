/*
 * CPU-side descriptor heap that tracks only a free count. A range reserves descriptors from it and
 * gives the count back when destroyed. Each range slot records the kind of view last set on it,
 * with the buffer, texture or sampler pointer and parameters. Getters go through Expect, which
 * throws when the stored kind differs from the requested one.
 */
#include <PluginBase/Render/General/DescriptorHeapGeneral.h>

#include <PluginBase/Exception.h>

namespace nq::render {

DescriptorRangeGeneral::DescriptorRangeGeneral(DescriptorHeapGeneral& heap, int32_t count)
    : mHeap(heap), mSlots(static_cast<size_t>(count)) {}

// Destroying a range gives its whole count back to the heap it came from.
DescriptorRangeGeneral::~DescriptorRangeGeneral() { mHeap.Release(GetCount()); }

DescriptorSlotKind DescriptorRangeGeneral::GetKind(int32_t index) const { return GetSlot(index).kind; }

const DescriptorSlotGeneral& DescriptorRangeGeneral::GetSlot(int32_t index) const {
    // at() throws std::out_of_range for past-end indices and for negatives, which become huge
    // after the cast.
    return mSlots.at(static_cast<size_t>(index));
}

DescriptorSlotGeneral& DescriptorRangeGeneral::Slot(int32_t index) { return mSlots.at(static_cast<size_t>(index)); }

void DescriptorRangeGeneral::SetConstantBufferView(int32_t index, Buffer& buffer, uint32_t offset, uint32_t size) {
    // Setting a slot changes its kind; fields used only by other kinds keep their old values, and
    // getters read only the fields of the stored kind.
    DescriptorSlotGeneral& slot = Slot(index);
    slot.kind = DescriptorSlotKind::ConstantBufferView;
    slot.buffer = &buffer;
    slot.offset = offset;
    slot.size = size;
}

void DescriptorRangeGeneral::SetShaderResourceBufferView(int32_t index, Buffer& buffer, uint32_t firstElement,
                                                         uint32_t elementCount, uint32_t stride) {
    DescriptorSlotGeneral& slot = Slot(index);
    slot.kind = DescriptorSlotKind::ShaderResourceBufferView;
    slot.buffer = &buffer;
    slot.firstElement = firstElement;
    slot.elementCount = elementCount;
    slot.stride = stride;
}

void DescriptorRangeGeneral::SetUnorderedAccessBufferView(int32_t index, Buffer& buffer, uint32_t firstElement,
                                                          uint32_t elementCount, uint32_t stride) {
    DescriptorSlotGeneral& slot = Slot(index);
    slot.kind = DescriptorSlotKind::UnorderedAccessBufferView;
    slot.buffer = &buffer;
    slot.firstElement = firstElement;
    slot.elementCount = elementCount;
    slot.stride = stride;
}

void DescriptorRangeGeneral::SetTextureView(int32_t index, Texture& texture) {
    // Both Slot calls are bounds-checked, so a bad index throws before anything is written.
    Slot(index).kind = DescriptorSlotKind::TextureView;
    Slot(index).texture = &texture;
}

void DescriptorRangeGeneral::SetUnorderedAccessTextureView(int32_t index, Texture& texture) {
    Slot(index).kind = DescriptorSlotKind::UnorderedAccessTextureView;
    Slot(index).texture = &texture;
}

void DescriptorRangeGeneral::SetSamplerView(int32_t index, Sampler& sampler) {
    Slot(index).kind = DescriptorSlotKind::SamplerView;
    Slot(index).sampler = &sampler;
}

void DescriptorRangeGeneral::SetRenderTargetView(int32_t index, Texture& texture) {
    Slot(index).kind = DescriptorSlotKind::RenderTargetView;
    Slot(index).texture = &texture;
}

void DescriptorRangeGeneral::SetDepthStencilView(int32_t index, Texture& texture) {
    Slot(index).kind = DescriptorSlotKind::DepthStencilView;
    Slot(index).texture = &texture;
}

// Returns the slot only when its kind matches. Otherwise it throws with the expected kind's name;
// Empty, or a value outside the enum, falls through to a message with the numeric kind.
const DescriptorSlotGeneral& DescriptorRangeGeneral::Expect(int32_t index, DescriptorSlotKind kind) const {
    const DescriptorSlotGeneral& slot = GetSlot(index);
    if (slot.kind == kind) {
        return slot;
    }
    switch (kind) {
    case DescriptorSlotKind::ConstantBufferView: NQ_THROW("Expected a descriptor of type ConstantBufferView");
    case DescriptorSlotKind::ShaderResourceBufferView:
        NQ_THROW("Expected a descriptor of type ShaderResourceBufferView");
    case DescriptorSlotKind::UnorderedAccessBufferView:
        NQ_THROW("Expected a descriptor of type UnorderedAccessBufferView");
    case DescriptorSlotKind::TextureView: NQ_THROW("Expected a descriptor of type TextureView");
    case DescriptorSlotKind::UnorderedAccessTextureView:
        NQ_THROW("Expected a descriptor of type UnorderedAccessTextureView");
    case DescriptorSlotKind::SamplerView: NQ_THROW("Expected a descriptor of type SamplerView");
    case DescriptorSlotKind::RenderTargetView: NQ_THROW("Expected a descriptor of type RenderTargetView");
    case DescriptorSlotKind::DepthStencilView: NQ_THROW("Expected a descriptor of type DepthStencilView");
    case DescriptorSlotKind::Empty: break;
    }
    NQ_THROW("Expected a descriptor of type {}", static_cast<uint32_t>(kind));
}

ConstantBufferViewGeneral DescriptorRangeGeneral::GetConstantBufferView(int32_t index) const {
    const DescriptorSlotGeneral& slot = Expect(index, DescriptorSlotKind::ConstantBufferView);
    // The pointers are copied out, not owned; the buffer must still exist when the view is used.
    return {slot.buffer, slot.offset, slot.size};
}

BufferViewGeneral DescriptorRangeGeneral::GetShaderResourceBufferView(int32_t index) const {
    const DescriptorSlotGeneral& slot = Expect(index, DescriptorSlotKind::ShaderResourceBufferView);
    return {slot.buffer, slot.firstElement, slot.elementCount, slot.stride};
}

BufferViewGeneral DescriptorRangeGeneral::GetUnorderedAccessBufferView(int32_t index) const {
    const DescriptorSlotGeneral& slot = Expect(index, DescriptorSlotKind::UnorderedAccessBufferView);
    return {slot.buffer, slot.firstElement, slot.elementCount, slot.stride};
}

Texture& DescriptorRangeGeneral::GetTextureView(int32_t index) const {
    // Dereferences the stored pointer set by SetTextureView.
    return *Expect(index, DescriptorSlotKind::TextureView).texture;
}

Texture& DescriptorRangeGeneral::GetUnorderedAccessTextureView(int32_t index) const {
    return *Expect(index, DescriptorSlotKind::UnorderedAccessTextureView).texture;
}

Sampler& DescriptorRangeGeneral::GetSamplerView(int32_t index) const {
    return *Expect(index, DescriptorSlotKind::SamplerView).sampler;
}

Texture& DescriptorRangeGeneral::GetRenderTargetView(int32_t index) const {
    return *Expect(index, DescriptorSlotKind::RenderTargetView).texture;
}

Texture& DescriptorRangeGeneral::GetDepthStencilView(int32_t index) const {
    return *Expect(index, DescriptorSlotKind::DepthStencilView).texture;
}

DescriptorHeapGeneral::DescriptorHeapGeneral(std::string_view name, DescriptorHeapType type, int32_t capacity)
    : DescriptorHeap(name), mType(type), mCapacity(capacity), mFreeCount(capacity) {}

UniquePtr<DescriptorRange> DescriptorHeapGeneral::GetDescriptorRange(int32_t count) {
    // For example, with capacity 8, taking 5 leaves 3 free, and a later request for 4 throws. A
    // count of 0 succeeds with an empty range.
    if (count < 0 || mFreeCount < count) {
        NQ_THROW("Failed to get a range of {} descriptors ({} free descriptors)", count, mFreeCount);
    }
    mFreeCount -= count;
    return MakeUnique<DescriptorRange, DescriptorRangeGeneral>(*this, count);
}

}  // namespace nq::render

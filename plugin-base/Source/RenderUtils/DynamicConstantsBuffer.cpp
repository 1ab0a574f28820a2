/*
 * Splits an upload-heap buffer into fixed-size constant slots and hands them out one at a time.
 * AcquireInstance gives out a slot, Instance::Map gives a CPU pointer to it, and
 * DoSetRootConstantAndRelease binds it and registers a callback that returns the slot once the
 * command list finishes. When every slot is in use, the buffer is replaced by one with twice the
 * slots. The old buffer travels with the first instance of the new one, so it stays alive until
 * that instance's commands are done.
 */
#include <PluginBase/RenderUtils/DynamicConstantsBuffer.h>

#include <fmt/format.h>

namespace nq {

using render::Buffer;
using render::UniquePtr;

DynamicConstantsBufferBase::Instance::Instance(DynamicConstantsBufferBase* owner, Buffer* buffer, int32_t slot,
                                               UniquePtr<Buffer> retiredBuffer)
    : mOwner(owner), mBuffer(buffer), mSlot(slot), mRetiredBuffer(std::move(retiredBuffer)) {}

// A destructor must not throw, so any failure while unmapping is swallowed.
DynamicConstantsBufferBase::Instance::~Instance() {
    try {
        while (mMapCount > 0) {
            --mMapCount;
            mBuffer->Unmap();
        }
    } catch (...) {
    }
    // An instance that never reached a command list still holds the replaced buffer. It is handed
    // to the owner's orphan list instead of being destroyed here.
    if (mRetiredBuffer) {
        mOwner->mOrphanedBuffers.push_back(std::move(mRetiredBuffer));
    }
}

void* DynamicConstantsBufferBase::Instance::Map() {
    // Maps the whole buffer and offsets into it. For example, slot 3 with 256-byte slots starts at
    // byte 768. The map count lets the destructor and release undo every Map still open.
    auto* base = static_cast<uint8_t*>(mBuffer->Map(0, 0));
    ++mMapCount;
    return base + static_cast<size_t>(mOwner->mSlotSize) * static_cast<size_t>(mSlot);
}

void DynamicConstantsBufferBase::Instance::Unmap() {
    --mMapCount;
    mBuffer->Unmap();
}

DynamicConstantsBufferBase::DynamicConstantsBufferBase(render::Device& device, std::string_view name,
                                                       int32_t slotSize, int32_t slotCount)
    : mDevice(&device), mName(name), mSlotSize(slotSize), mSlotCount(slotCount) {
    CreateBuffer();
}

DynamicConstantsBufferBase::~DynamicConstantsBufferBase() = default;

void DynamicConstantsBufferBase::CreateBuffer() {
    const auto size = static_cast<uint64_t>(mSlotCount) * static_cast<uint64_t>(mSlotSize);
    // The slot count goes into the buffer name, e.g. "XConstants16" and, after growth,
    // "XConstants32".
    mBuffer = mDevice->CreateBuffer(fmt::format("{}{}", mName, mSlotCount), size, render::HeapType::Upload,
                                    {render::BufferUsage::Uniform}, render::BufferState::GenericRead,
                                    render::BufferFlags::None);
}

std::unique_ptr<DynamicConstantsBufferBase::Instance> DynamicConstantsBufferBase::AcquireInstance() {
    // Slots given back by finished command lists are reused before any untouched slot.
    if (!mFreeSlots.empty()) {
        const int32_t slot = *mFreeSlots.begin();
        mFreeSlots.erase(mFreeSlots.begin());
        return std::make_unique<Instance>(this, mBuffer.get(), slot, nullptr);
    }
    if (mNextNewSlot < mSlotCount) {
        return std::make_unique<Instance>(this, mBuffer.get(), mNextNewSlot++, nullptr);
    }
    // Every slot is in flight. The new buffer is made before anything
    // changes, so a failed growth leaves the current buffer and its counts as
    // they were.
    const int32_t grownCount = mSlotCount * 2;
    const auto size = static_cast<uint64_t>(grownCount) * static_cast<uint64_t>(mSlotSize);
    auto grown = mDevice->CreateBuffer(fmt::format("{}{}", mName, grownCount), size, render::HeapType::Upload,
                                       {render::BufferUsage::Uniform}, render::BufferState::GenericRead,
                                       render::BufferFlags::None);
    auto retired = std::move(mBuffer);
    mBuffer = std::move(grown);
    mSlotCount = grownCount;
    // The free slots numbered the old buffer, so they are dropped. This instance takes slot 0 of
    // the new buffer and numbering continues at 1.
    mFreeSlots.clear();
    mNextNewSlot = 1;
    return std::make_unique<Instance>(this, mBuffer.get(), 0, std::move(retired));
}

void DynamicConstantsBufferBase::DoSetRootConstantAndRelease(render::GraphicsAndComputeCommandEncoderBase& encoder,
                                                             uint32_t rootIndex, Instance& instance) {
    // The instance must come from this pool. It also must not have been released already, because
    // release sets its slot to -1.
    if (instance.mOwner != this) {
        NQ_THROW("Instance does not belong to this DynamicConstantsBufferBase");
    }
    if (instance.mSlot == -1) {
        NQ_THROW("Instance has already been released");
    }
    // Every open map is closed before the slot is bound for the GPU.
    while (instance.mMapCount > 0) {
        instance.Unmap();
    }
    encoder.SetRootConstantBufferView(rootIndex, *instance.mBuffer, mSlotSize * instance.mSlot);
    // The callback takes the instance's replaced buffer, if any, so that buffer now lives until
    // this command list finishes.
    encoder.GetCommandList().AddFinishedCallbackObject(render::MakeUnique<render::CommandListFinishedCallback,
                                                                          InstanceCommandListFinishedCallback>(
        this, instance.mBuffer, instance.mSlot, std::move(instance.mRetiredBuffer)));
    instance.mSlot = -1;
}

void DynamicConstantsBufferBase::ReturnSlot(const Buffer* buffer, int32_t slot) {
    // A slot of a replaced buffer is not returned: the replacement started
    // its own numbering.
    if (mBuffer.get() == buffer) {
        mFreeSlots.insert(slot);
    }
}

// The slot is returned first and then the replaced buffer this callback owns is freed.
void InstanceCommandListFinishedCallback::OnFinished() {
    mOwner->ReturnSlot(mBuffer, mSlot);
    mRetiredBuffer.reset();
}

}  // namespace nq

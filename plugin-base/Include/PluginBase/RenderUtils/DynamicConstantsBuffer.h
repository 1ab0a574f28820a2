#pragma once

// Constant records of the passes, written by the CPU straight into an upload
// buffer cut into fixed-size slots. A bind takes a free slot (lowest first,
// then one never used), the record is copied into it and bound as a root
// constant-buffer view, and the slot comes back only when the command list
// that read it has finished. When every slot is in flight the buffer is
// replaced by one with twice the slots; the replaced buffer stays alive until
// the list that took the new buffer's first slot has finished.
//
// A constants buffer belongs to its owner and so to one render context, used
// by one thread at a time; it must outlive the command lists that hold its
// callbacks. No locks.

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/CommandEncoder.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/UniquePtr.h>

namespace nq {

class DynamicConstantsBufferBase {
public:
    // One handed-out slot.
    class Instance {
    public:
        Instance(DynamicConstantsBufferBase* owner, render::Buffer* buffer, int32_t slot,
                 render::UniquePtr<render::Buffer> retiredBuffer);
        // An instance dropped unbound keeps its slot out of use; a retired
        // buffer it still holds may be read by submitted work, so it is kept
        // alive by the owner until the owner goes.
        ~Instance();

        Instance(const Instance&) = delete;
        Instance& operator=(const Instance&) = delete;

        // The first byte of the slot; every Map is matched by an Unmap, or
        // undone when the instance is bound.
        void* Map();
        void Unmap();

        DynamicConstantsBufferBase* GetOwner() const noexcept { return mOwner; }
        render::Buffer* GetBuffer() const noexcept { return mBuffer; }
        int32_t GetSlot() const noexcept { return mSlot; }
        int32_t GetMapCount() const noexcept { return mMapCount; }
        bool HasRetiredBuffer() const noexcept { return mRetiredBuffer != nullptr; }

    private:
        friend class DynamicConstantsBufferBase;

        DynamicConstantsBufferBase* mOwner;
        render::Buffer* mBuffer;
        int32_t mSlot;
        render::UniquePtr<render::Buffer> mRetiredBuffer;
        int32_t mMapCount = 0;
    };

    DynamicConstantsBufferBase(render::Device& device, std::string_view name, int32_t slotSize, int32_t slotCount);
    ~DynamicConstantsBufferBase();

    DynamicConstantsBufferBase(const DynamicConstantsBufferBase&) = delete;
    DynamicConstantsBufferBase& operator=(const DynamicConstantsBufferBase&) = delete;

    // Replaces the current buffer by a new one of slot count x slot size
    // bytes, named name + slot count.
    void CreateBuffer();

    std::unique_ptr<Instance> AcquireInstance();

    // Binds the instance's slot at the root index and hands the slot's return
    // to the encoder's command list.
    void DoSetRootConstantAndRelease(render::GraphicsAndComputeCommandEncoderBase& encoder, uint32_t rootIndex,
                                     Instance& instance);

    const std::string& GetName() const noexcept { return mName; }
    int32_t GetSlotSize() const noexcept { return mSlotSize; }
    int32_t GetSlotCount() const noexcept { return mSlotCount; }
    render::Buffer* GetBuffer() const noexcept { return mBuffer.get(); }
    int32_t GetNextNewSlot() const noexcept { return mNextNewSlot; }
    const std::set<int32_t>& GetFreeSlots() const noexcept { return mFreeSlots; }

private:
    friend class InstanceCommandListFinishedCallback;

    void ReturnSlot(const render::Buffer* buffer, int32_t slot);

    render::Device* mDevice;
    std::string mName;
    int32_t mSlotSize;
    int32_t mSlotCount;
    render::UniquePtr<render::Buffer> mBuffer;
    int32_t mNextNewSlot = 0;
    std::set<int32_t> mFreeSlots;
    // Replaced buffers of instances dropped without being bound: submitted
    // work may still read them, so they live as long as this object.
    std::vector<render::UniquePtr<render::Buffer>> mOrphanedBuffers;
};

// Returns a slot to its owner when the command list that read it has
// finished, and then releases the buffer its acquisition replaced, if any.
class InstanceCommandListFinishedCallback : public render::CommandListFinishedCallback {
public:
    InstanceCommandListFinishedCallback(DynamicConstantsBufferBase* owner, render::Buffer* buffer, int32_t slot,
                                        render::UniquePtr<render::Buffer> retiredBuffer)
        : mOwner(owner), mBuffer(buffer), mSlot(slot), mRetiredBuffer(std::move(retiredBuffer)) {}
    ~InstanceCommandListFinishedCallback() override = default;

    void OnFinished() override;

private:
    DynamicConstantsBufferBase* mOwner;
    render::Buffer* mBuffer;
    int32_t mSlot;
    render::UniquePtr<render::Buffer> mRetiredBuffer;
};

// The constants buffer of one record type.
class DynamicConstantsBuffer : public DynamicConstantsBufferBase {
public:
    using DynamicConstantsBufferBase::DynamicConstantsBufferBase;
};

// Acquires a slot, copies the record into it and binds it at the root index;
// the slot returns when the encoder's command list has finished.
template <typename T>
void SetRootConstant(render::GraphicsAndComputeCommandEncoderBase& encoder, DynamicConstantsBuffer& buffer,
                     uint32_t rootIndex, const T& value) {
    static_assert(std::is_trivially_copyable_v<T>, "constant records are copied byte for byte");
    if (static_cast<int64_t>(sizeof(T)) > buffer.GetSlotSize()) {
        NQ_THROW("Constant record of {} bytes does not fit the {}-byte slots of {}", sizeof(T), buffer.GetSlotSize(),
                 buffer.GetName());
    }
    auto instance = buffer.AcquireInstance();
    std::memcpy(instance->Map(), &value, sizeof(T));
    instance->Unmap();
    buffer.DoSetRootConstantAndRelease(encoder, rootIndex, *instance);
}

}  // namespace nq

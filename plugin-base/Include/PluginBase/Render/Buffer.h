#pragma once

// Linear GPU memory with a usage set, mappable on upload and read-back heaps.
// The state field is the state the buffer is in as far as recorded commands
// are concerned: set at creation, then changed only by the command lists
// that record its barriers (CommandList::SetRecordedState). A buffer belongs to the thread that
// records commands with it; it takes no locks.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include <PluginBase/Render/ObjectWithName.h>
#include <PluginBase/Render/RenderTypes.h>

namespace nq::render {

using BufferUsages = std::set<BufferUsage>;

class Buffer : public ObjectWithName {
public:
    static constexpr std::string_view kTypeName = "Buffer";

    Buffer(std::string_view name, uint64_t size, HeapType heapType, BufferUsages usages, BufferState state,
           BufferFlags flags)
        : ObjectWithName(name), mSize(size), mHeapType(heapType), mUsages(std::move(usages)), mState(state),
          mFlags(flags) {}

    // Maps the buffer for the CPU; [readBegin, readEnd) is the byte range the
    // CPU will read (an empty range declares that it reads nothing). Maps
    // nest: every Map is matched by one Unmap before an encoder uses the
    // buffer. A Map that fails counts nothing; an Unmap without a Map fails
    // with "The buffer <name> is not mapped.".
    void* Map(int32_t readBegin, int32_t readEnd);
    void Unmap();
    // The Maps not yet matched by an Unmap.
    int32_t GetMapCount() const noexcept { return mMapCount; }
    // Fails with "The buffer <name> must be unmapped." while a Map is
    // unmatched. The encoders of every backend call it (CommandEncoder.h)
    // for each buffer a command reads or writes.
    void CheckUnmapped() const;

    // Views for the graphics encoder. They fail when the buffer lacks the
    // Index or Vertex usage, or when offset or size do not fit in int32.
    IndexBufferView GetIndexBufferView(uint64_t offset, uint64_t size, IndexFormat format);
    IndexBufferView GetIndexBufferView(IndexFormat format);
    VertexBufferView GetVertexBufferView(uint64_t offset, uint64_t size, int32_t stride);
    VertexBufferView GetVertexBufferView(int32_t stride);

    uint64_t GetSize() const noexcept { return mSize; }
    HeapType GetHeapType() const noexcept { return mHeapType; }
    const BufferUsages& GetUsages() const noexcept { return mUsages; }
    bool HasUsage(BufferUsage usage) const { return mUsages.count(usage) != 0; }
    BufferState GetState() const noexcept { return mState; }
    void SetState(BufferState state) noexcept { mState = state; }
    // Expires when the buffer is destroyed (see Texture::GetLifetime).
    std::weak_ptr<const char> GetLifetime() const noexcept { return mLifetime; }
    BufferFlags GetFlags() const noexcept { return mFlags; }

protected:
    // The backend's map and unmap; the count of Maps is kept here.
    virtual void* DoMap(int32_t readBegin, int32_t readEnd) = 0;
    virtual void DoUnmap() = 0;

private:
    void CheckUsage(BufferUsage usage) const;
    int32_t GetInt32OrThrow(std::string_view what, uint64_t value) const;

    uint64_t mSize;
    HeapType mHeapType;
    BufferUsages mUsages;
    BufferState mState;
    BufferFlags mFlags;
    int32_t mMapCount = 0;
    std::shared_ptr<const char> mLifetime = std::make_shared<const char>('\0');
};

// Display name of a usage ("Uniform", "Storage", "Index", "Vertex"); fails
// with "Unexpected buffer usage of {}" for any other usage.
std::string GetUsageName(BufferUsage usage);

}  // namespace nq::render

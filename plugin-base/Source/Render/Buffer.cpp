/*
 * Counts how often a buffer is mapped and builds index and vertex views over it. Mapping goes
 * through the concrete buffer's DoMap and DoUnmap. Command encoders call CheckUnmapped before
 * using a buffer. Views carry the buffer pointer, with offset and size checked to fit int32.
 */
#include <PluginBase/Render/Buffer.h>

#include <limits>

#include <PluginBase/Exception.h>

namespace nq::render {

std::string GetUsageName(BufferUsage usage) {
    switch (usage) {
    case BufferUsage::Uniform: return "Uniform";
    case BufferUsage::Storage: return "Storage";
    case BufferUsage::Index: return "Index";
    case BufferUsage::Vertex: return "Vertex";
    // Indirect usage has no name here; like any value outside the switch, it reaches the throw.
    case BufferUsage::Indirect: break;
    }
    NQ_THROW("Unexpected buffer usage of {}", static_cast<int32_t>(usage));
}

void* Buffer::Map(int32_t readBegin, int32_t readEnd) {
    // The count rises only after DoMap returns, so a failed map leaves it unchanged. Maps nest,
    // and each needs its own Unmap.
    void* data = DoMap(readBegin, readEnd);
    ++mMapCount;
    return data;
}

void Buffer::Unmap() {
    if (mMapCount == 0) {
        NQ_THROW("The buffer {} is not mapped.", GetName());
    }
    DoUnmap();
    --mMapCount;
}

void Buffer::CheckUnmapped() const {
    if (mMapCount != 0) {
        NQ_THROW("The buffer {} must be unmapped.", GetName());
    }
}

void Buffer::CheckUsage(BufferUsage usage) const {
    if (!HasUsage(usage)) {
        NQ_THROW("Failed to get a buffer view becase the buffer was not created with usage \"{}\"",
                 GetUsageName(usage));
    }
}

int32_t Buffer::GetInt32OrThrow(std::string_view what, uint64_t value) const {
    // Example: 2147483647 passes and 2147483648 throws.
    if (value > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
        NQ_THROW("Buffer \"{}\" {} value {} doesn't fit in int32 for view.", GetName(), what, value);
    }
    return static_cast<int32_t>(value);
}

IndexBufferView Buffer::GetIndexBufferView(uint64_t offset, uint64_t size, IndexFormat format) {
    CheckUsage(BufferUsage::Index);
    IndexBufferView view;
    view.mBuffer = this;
    view.size = GetInt32OrThrow("size", size);
    view.offset = GetInt32OrThrow("offset", offset);
    view.format = format;
    return view;
}

// Covers the whole buffer, from offset 0 with its creation size.
IndexBufferView Buffer::GetIndexBufferView(IndexFormat format) { return GetIndexBufferView(0, mSize, format); }

VertexBufferView Buffer::GetVertexBufferView(uint64_t offset, uint64_t size, int32_t stride) {
    CheckUsage(BufferUsage::Vertex);
    VertexBufferView view;
    view.mBuffer = this;
    view.size = GetInt32OrThrow("size", size);
    view.offset = GetInt32OrThrow("offset", offset);
    view.stride = stride;
    return view;
}

VertexBufferView Buffer::GetVertexBufferView(int32_t stride) { return GetVertexBufferView(0, mSize, stride); }

}  // namespace nq::render

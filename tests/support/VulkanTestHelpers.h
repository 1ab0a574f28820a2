/*
 * Tests build byte patterns and 2-D texture descriptions, fill upload buffers, and run one copy
 * encoder to completion. A typical path: Pattern's bytes go into MakeUpload's buffer, SubmitCopy
 * records copies bracketed by BeginReadback and EndReadback on a MakeReadback buffer, and Read
 * returns that buffer's bytes for comparison. Read copies the buffer's whole size, so the readback
 * size decides how many bytes come back.
 */
#pragma once

// Small helpers of the GPU tests: buffers filled from and read into byte
// vectors, 2-D texture descriptions, and one-shot submissions.

#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/CommandEncoder.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/CommandQueue.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/RenderTypes.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace vktest {

using namespace nq::render;

// Deterministic bytes from a linear congruential generator with 32-bit wrap-around, keeping the
// top byte because the low bits repeat quickly; seed 0 starts at state 1, steps to 1015568748, and
// yields 60 first.
inline std::vector<uint8_t> Pattern(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    uint32_t state = seed * 2654435761u + 1;
    for (auto& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    return bytes;
}

// Only the dimension, format, size, mip count and usage are set; one mip and CopySource usage
// unless given.
inline TextureDescription Texture2D(Format format, int32_t width, int32_t height, int32_t mips = 1,
                                    TextureUsage usage = TextureUsage::CopySource) {
    TextureDescription description;
    description.dimension = TextureDimension::Texture2D;
    description.format = format;
    description.width = width;
    description.height = height;
    description.mipLevels = mips;
    description.usage = usage;
    return description;
}

// The buffer is sized to exactly the given bytes and filled through a host mapping.
inline UniquePtr<Buffer> MakeUpload(Device& device, const std::vector<uint8_t>& bytes, const char* name = "upload") {
    auto buffer = device.CreateBuffer(name, bytes.size(), HeapType::Upload, {}, BufferState::Common, BufferFlags::None);
    void* data = buffer->Map(0, 0);
    std::memcpy(data, bytes.data(), bytes.size());
    buffer->Unmap();
    return buffer;
}

inline UniquePtr<Buffer> MakeReadback(Device& device, uint64_t size, const char* name = "readback") {
    return device.CreateBuffer(name, size, HeapType::Readback, {}, BufferState::Common, BufferFlags::None);
}

inline std::vector<uint8_t> Read(Buffer& buffer) {
    const auto* data = static_cast<const uint8_t*>(buffer.Map(0, 0));
    std::vector<uint8_t> bytes(data, data + buffer.GetSize());
    buffer.Unmap();
    return bytes;
}

// Records with one copy encoder, executes, waits.
inline void SubmitCopy(CommandQueue& queue, const std::function<void(CopyCommandEncoder&)>& record) {
    auto list = queue.CreateCommandList("copy");
    {
        // The encoder is ended and released in its own scope before the list is executed.
        auto encoder = list->CreateCopyCommandEncoder();
        record(*encoder);
        encoder->EndEncoding();
    }
    // Waiting here means a readback buffer can be Read as soon as SubmitCopy returns.
    auto event = queue.Execute(*list);
    event->Wait();
}

// Moves a read-back buffer into CopyDest before a copy writes it, and makes
// the copy's writes visible to the host afterwards.
inline void BeginReadback(CopyCommandEncoder& encoder, Buffer& buffer) {
    encoder.BufferTransitionBarrier(buffer, BufferState::CopyDest, PipelineStage::TopOfPipe, PipelineStage::Transfer);
}
inline void EndReadback(CopyCommandEncoder& encoder, Buffer& buffer) {
    encoder.BufferTransitionBarrier(buffer, BufferState::GenericRead, PipelineStage::Transfer, PipelineStage::Host);
}

}  // namespace vktest

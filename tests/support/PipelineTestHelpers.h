#pragma once

// Helpers of the pipeline and encoder tests: buffers with values, a fixture
// with one command queue, and read-back of buffers and render targets.

#include "VulkanFixture.h"
#include "VulkanTestHelpers.h"

#include <PluginBase/Render/CommandEncoder.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/CommandQueue.h>
#include <PluginBase/Render/DescriptorHeap.h>
#include <PluginBase/Render/PipelineState.h>
#include <PluginBase/Render/RenderPass.h>
#include <PluginBase/Render/RootSignature.h>
#include <PluginBase/Render/Shader.h>
#include <PluginBase/Render/Texture.h>

#include <cstring>
#include <functional>
#include <vector>

namespace vktest {

template <typename T>
UniquePtr<Buffer> MakeUploadOf(Device& device, const std::vector<T>& values, const BufferUsages& usages,
                               const char* name = "values") {
    const size_t bytes = values.size() * sizeof(T);
    auto buffer = device.CreateBuffer(name, bytes, HeapType::Upload, usages, BufferState::GenericRead,
                                      BufferFlags::None);
    void* data = buffer->Map(0, 0);
    std::memcpy(data, values.data(), bytes);
    buffer->Unmap();
    return buffer;
}

template <typename T>
std::vector<T> ReadAs(Buffer& buffer) {
    const std::vector<uint8_t> bytes = Read(buffer);
    std::vector<T> values(bytes.size() / sizeof(T));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
    return values;
}

// Records with the encoders the callback makes on one list, executes, waits.
inline void Submit(CommandQueue& queue, const std::function<void(CommandList&)>& record) {
    auto list = queue.CreateCommandList("test");
    record(*list);
    auto event = queue.Execute(*list);
    event->Wait();
}

// Copies a storage buffer (left in UnorderedAccess) into a new read-back
// buffer and returns it.
inline UniquePtr<Buffer> ReadBackBuffer(Device& device, CommandQueue& queue, Buffer& buffer) {
    auto readback = MakeReadback(device, buffer.GetSize());
    Submit(queue, [&](CommandList& list) {
        auto copy = list.CreateCopyCommandEncoder();
        copy->BufferTransitionBarrier(buffer, BufferState::CopySource, PipelineStage::AllCommands,
                                      PipelineStage::Transfer);
        BeginReadback(*copy, *readback);
        copy->CopyBuffer(*readback, buffer);
        EndReadback(*copy, *readback);
        copy->EndEncoding();
    });
    return readback;
}

// The pixels of a 2-D texture, moved into CopySource first.
template <typename Pixel>
std::vector<Pixel> ReadPixels(Device& device, CommandQueue& queue, Texture& texture) {
    const SubresourceFootprint footprint = texture.GetSubresourceFootprint({0, 0});
    auto readback = MakeReadback(device, static_cast<uint64_t>(footprint.totalBytes));
    Submit(queue, [&](CommandList& list) {
        auto copy = list.CreateCopyCommandEncoder();
        copy->TextureTransitionBarrier(texture, TextureState::CopySource);
        BeginReadback(*copy, *readback);
        copy->CopyToBufferFromTexture(*readback, 0, texture, {0, 0});
        EndReadback(*copy, *readback);
        copy->EndEncoding();
    });
    return ReadAs<Pixel>(*readback);
}

}  // namespace vktest

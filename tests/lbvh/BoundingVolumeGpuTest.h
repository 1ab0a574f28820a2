#pragma once

// The fixture of the GPU box and hierarchy tests: a Vulkan render with the
// framework's shaders, one queue, storage buffers filled from vectors, whole
// recordings through a command-list wrapper, and read-back.

#include "PipelineTestHelpers.h"

#include "BoundingVolumeReference.h"

#include <PluginBase/RenderUtils/CommandListWrapper.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace lbvhtest {

class BoundingVolumeGpuTest : public VulkanTest {
protected:
    void SetUp() override {
        VulkanTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        mQueue = Device().CreateCommandQueue("bounding volumes");
    }

    void TearDown() override {
        mQueue.reset();
        VulkanTest::TearDown();
    }

    nq::render::UniquePtr<nq::render::Buffer> MakeStorage(uint64_t bytes, const std::string& name) {
        return Device().CreateBuffer(name, std::max<uint64_t>(bytes, 4), nq::render::HeapType::Default,
                                     {nq::render::BufferUsage::Storage}, nq::render::BufferState::Common,
                                     nq::render::BufferFlags::AllowUnorderedAccess);
    }

    // A storage buffer holding `values`, filled by a copy recorded now.
    template <typename T>
    nq::render::UniquePtr<nq::render::Buffer> MakeStorageWith(const std::vector<T>& values, const std::string& name) {
        const uint64_t bytes = values.size() * sizeof(T);
        auto buffer = MakeStorage(bytes, name);
        std::vector<uint8_t> data(std::max<uint64_t>(bytes, 4), 0);
        std::memcpy(data.data(), values.data(), bytes);
        auto upload = vktest::MakeUpload(Device(), data, "upload");
        Record([&](nq::CommandListWrapper& list) { list.CopyBuffer(buffer.get(), upload.get()); });
        return buffer;
    }

    struct MeshBuffers {
        nq::render::UniquePtr<nq::render::Buffer> indexes;
        nq::render::UniquePtr<nq::render::Buffer> vertexes;
    };
    MeshBuffers Upload(const Mesh& mesh) {
        return {MakeStorageWith(mesh.indexes, "indexes"), MakeStorageWith(mesh.vertexes, "vertexes")};
    }

    // Records through a wrapper on a fresh list, executes it and waits.
    void Record(const std::function<void(nq::CommandListWrapper&)>& record) {
        auto list = mQueue->CreateCommandList("bounding volumes");
        {
            nq::CommandListWrapper wrapper(*list);
            record(wrapper);
            wrapper.EndCopyEncoding();
        }
        mQueue->Execute(*list)->Wait();
    }

    // The first `count` elements of a storage buffer.
    template <typename T>
    std::vector<T> Read(nq::render::Buffer& buffer, size_t count) {
        auto values = vktest::ReadAs<T>(*vktest::ReadBackBuffer(Device(), *mQueue, buffer));
        values.resize(std::min(values.size(), count));
        return values;
    }

    nq::render::UniquePtr<nq::render::CommandQueue> mQueue;
};

}  // namespace lbvhtest

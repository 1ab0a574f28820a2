#pragma once

// Per-triangle boxes of an indexed mesh and the box around all of them,
// computed on the GPU into buffers the caller owns; nothing is read back.
// Every call only records into the frame's command list. The reduction keeps
// two grow-only scratch buffers for its partial boxes.
//
// Owned by one render context's user and used by one thread at a time; it
// must outlive the command lists it recorded into.

#include <cstdint>
#include <memory>

#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/UniquePtr.h>
#include <PluginBase/RenderUtils/AABBWrappers.h>
#include <PluginBase/RenderUtils/CommandListWrapper.h>

namespace nq {

class AABBComputer {
public:
    explicit AABBComputer(render::Device& device);
    ~AABBComputer();

    AABBComputer(const AABBComputer&) = delete;
    AABBComputer& operator=(const AABBComputer&) = delete;

    // Element t of outTriangleAABBs gets the box of triangle t (indices 3t,
    // 3t + 1, 3t + 2 of inIndexes), element 0 of outAABB the mesh box.
    void ComputeTriangles(CommandListWrapper& commandList, render::Buffer* inIndexes, render::Buffer* inVertexes,
                          int32_t triangleCount, int32_t vertexStructSizeBytes, render::Buffer* outTriangleAABBs,
                          render::Buffer* outAABB);

    // The box around the first `count` boxes of `input` (count >= 1) into
    // element 0 of outAABB, in passes of 256 boxes per group.
    void Reduce(CommandListWrapper& commandList, render::Buffer* input, int32_t count, render::Buffer* outAABB);

    // The reduction's partial boxes; null until a reduction of more than 256.
    render::Buffer* GetScratchBuffer(int index) const noexcept { return mScratch[index].get(); }

private:
    // Replaces the scratch buffer with one of `bytes` when it is missing or
    // smaller.
    void EnsureScratch(int index, int64_t bytes);

    render::Device* mDevice;
    render::UniquePtr<render::Buffer> mScratch[2];
    std::unique_ptr<ComputePointAABB> mComputePointAABB;
    std::unique_ptr<ComputeTriangleAABB> mComputeTriangleAABB;
    std::unique_ptr<ReduceAABB> mReduceAABB;
};

}  // namespace nq

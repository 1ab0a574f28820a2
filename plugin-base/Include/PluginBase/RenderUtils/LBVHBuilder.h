#pragma once

// Builds a linear bounding-volume hierarchy over the triangles of an indexed
// mesh, entirely on the GPU: centroids, triangle and mesh boxes, Morton
// codes, a radix sort of the codes with the triangle indexes, leaves in code
// order, the links of the internal nodes (a radix tree over the sorted codes)
// and the internal boxes bottom up in bands of seven levels. BuildLBVH only
// records into the caller's command list; the 2N - 1 nodes exist once it has
// executed. Leaves are nodes 0 .. N - 1, the root is node N (node 0 for one
// triangle).
//
// Owned by one rendering thread's context and used by that thread alone; no
// locks. Making it probes the GPU's wave lane count on the calling thread's
// bound context. The buffers only grow and persist between builds; the sorter
// keeps one set of constants, so a command list holds at most one build, and
// the next build is recorded after the list holding the previous one has
// finished.

#include <cstdint>
#include <memory>

#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/UniquePtr.h>
#include <PluginBase/RenderUtils/AABBComputer.h>
#include <PluginBase/RenderUtils/CommandListWrapper.h>
#include <PluginBase/RenderUtils/LBVHBoundsWrappers.h>
#include <PluginBase/RenderUtils/LBVHWrappers.h>
#include <PluginBase/RenderUtils/ParallelSort.h>

namespace nq {

class LBVHBuilder {
public:
    // The builder's buffers, in the order a build makes them.
    enum BufferId : int32_t {
        kTriangleCentroids = 0,
        kMortonCodes,
        kMortonIndexes,
        kTriangleAABBs,
        kMeshAABB,
        kNodes,
        kRangeRootNodes,
        kRangeNodeLevels,
        kRangeRootCount,
        kRangeMaxDepth,
        kRangeDispatchArgs,
        kBufferCount,
    };

    explicit LBVHBuilder(render::Device& device);
    ~LBVHBuilder();

    LBVHBuilder(const LBVHBuilder&) = delete;
    LBVHBuilder& operator=(const LBVHBuilder&) = delete;

    // Records the build over indexCount / 3 triangles (extra indices are
    // ignored; fewer than three records nothing). Positions are three floats
    // at byte vertex * vertexStride of `vertexes`; `indexes` holds uint32
    // indices and must allow unordered access. A mesh of more triangles than
    // GetMaxTriangleCount fails, naming both counts, before anything is
    // recorded or created.
    void BuildLBVH(CommandListWrapper& commandList, render::Buffer* vertexes, render::Buffer* indexes,
                   int32_t indexCount, int32_t vertexStride);

    // The nodes of the last build with a triangle; null before one.
    render::Buffer* GetNodesBuffer() const noexcept { return mBuffers[kNodes].get(); }
    // Any of the builder's buffers; null until a build made it.
    render::Buffer* GetBuffer(BufferId id) const noexcept { return mBuffers[id].get(); }

    static const char* GetBufferName(BufferId id) noexcept;

    // The most triangles one build takes on a device: its largest buffer
    // bounds the node buffer (96 bytes per triangle, less 48).
    static int32_t GetMaxTriangleCount(const render::Device& device) noexcept;

    // The deepest level an internal node can have in a tree over
    // triangleCount leaves. Prefix lengths grow strictly from parent to child
    // and take at most 30 values between keys that differ (bits 30 and 31 of
    // a code are 0) and one value per index bit between equal keys; a tree of
    // N leaves also has only N - 1 internal nodes. Bands above it have no
    // nodes and are not recorded.
    static int32_t GetMaxInternalDepth(int32_t triangleCount) noexcept;

    // The level bands of the bounds passes, deepest first: begin and end of
    // each (n = 64, 57, ..., 1; begin = max(n - 6, 0), end = n).
    static constexpr int32_t kBandCount = 10;
    static constexpr int32_t GetBandEnd(int32_t band) { return 64 - 7 * band; }
    static constexpr int32_t GetBandBegin(int32_t band) {
        return GetBandEnd(band) < 6 ? 0 : GetBandEnd(band) - 6;
    }

private:
    void EnsureBuffers(int32_t triangleCount);
    void EnsureBuffer(BufferId id, int64_t bytes);
    void RecordSort(CommandListWrapper& commandList, int32_t triangleCount);
    void RecordBounds(CommandListWrapper& commandList, LBVHBuildConstants constants);

    render::Device* mDevice;
    std::unique_ptr<ComputeTriangleCentroids> mComputeTriangleCentroids;
    std::unique_ptr<ComputeMortonCodes> mComputeMortonCodes;
    std::unique_ptr<ComputeLBVHInitNodes> mComputeLBVHInitNodes;
    std::unique_ptr<ComputeLBVHHierarchy> mComputeLBVHHierarchy;
    std::unique_ptr<ComputeLBVHBoundsResetMaxDepth> mBoundsResetMaxDepth;
    std::unique_ptr<ComputeLBVHBoundsNodeLevels> mBoundsNodeLevels;
    std::unique_ptr<ComputeLBVHBoundsFindMaxDepth> mBoundsFindMaxDepth;
    std::unique_ptr<ComputeLBVHBoundsResetRootCount> mBoundsResetRootCount;
    std::unique_ptr<ComputeLBVHBoundsCollectRoots> mBoundsCollectRoots;
    std::unique_ptr<ComputeLBVHBoundsBuildDispatchArgs> mBoundsBuildDispatchArgs;
    std::unique_ptr<ComputeLBVHBoundsRangeInGroup> mBoundsRangeInGroup;
    std::unique_ptr<AABBComputer> mAABBComputer;
    std::unique_ptr<SetIndexesWrapped> mSetIndexesWrapped;
    std::unique_ptr<ParallelSort> mParallelSort;
    render::UniquePtr<render::Buffer> mBuffers[kBufferCount];
};

}  // namespace nq

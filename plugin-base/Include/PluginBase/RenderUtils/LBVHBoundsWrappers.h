/*
 * Each wrapper binds its buffers by slot number through BufferPassWrapper::SetSlot, so a setter's
 * slot is its position in that kernel's binding list, and every offset defaults to 0. The two
 * reset passes take NoPassConstants and the rest take LBVHBuildConstants. Results pass from one
 * kernel to the next: node levels feed FindMaxDepth and CollectRoots, max depth and root count
 * feed the dispatch-argument pass, and RangeInGroup writes boxes back into the node buffer.
 */
#pragma once

// The passes that give the internal nodes of the hierarchy their boxes,
// bottom up in bands of at most seven levels: node depths, the deepest
// level, the subtree roots of a band, the band's indirect arguments, and one
// group per subtree root that unites its subtree's boxes in group-shared
// memory.

#include <PluginBase/RenderUtils/BoundingVolumeRecords.h>
#include <PluginBase/RenderUtils/BufferPassWrapper.h>

// Depth of each internal node. The node buffer is bound for unordered access
// although the kernel only reads it.
class ComputeLBVHBoundsNodeLevels : public nq::BufferPassWrapper<LBVHBuildConstants> {
public:
    explicit ComputeLBVHBoundsNodeLevels(nq::render::Device& device);
    ~ComputeLBVHBoundsNodeLevels() override;

    void SetInOutLBVHNodes(nq::render::Buffer* buffer, int32_t offset = 0) { SetSlot(0, buffer, offset); }
    void SetOutLBVHNodeLevels(nq::render::Buffer* buffer, int32_t offset = 0) { SetSlot(1, buffer, offset); }
};

// Prepares the maximum-depth buffer, which FindMaxDepth then updates through its in-out slot 1; it
// needs no build constants.
class ComputeLBVHBoundsResetMaxDepth : public nq::BufferPassWrapper<nq::NoPassConstants> {
public:
    explicit ComputeLBVHBoundsResetMaxDepth(nq::render::Device& device);
    ~ComputeLBVHBoundsResetMaxDepth() override;

    void SetInOutLBVHMaxDepth(nq::render::Buffer* buffer, int32_t offset = 0) { SetSlot(0, buffer, offset); }
};

class ComputeLBVHBoundsFindMaxDepth : public nq::BufferPassWrapper<LBVHBuildConstants> {
public:
    explicit ComputeLBVHBoundsFindMaxDepth(nq::render::Device& device);
    ~ComputeLBVHBoundsFindMaxDepth() override;

    void SetInLBVHNodeLevels(nq::render::Buffer* buffer, int32_t offset = 0) { SetSlot(0, buffer, offset); }
    void SetInOutLBVHMaxDepth(nq::render::Buffer* buffer, int32_t offset = 0) { SetSlot(1, buffer, offset); }
};

// Prepares the root count, which CollectRoots updates through its in-out slot 3, so the count
// gathered for a band starts from this pass's value.
class ComputeLBVHBoundsResetRootCount : public nq::BufferPassWrapper<nq::NoPassConstants> {
public:
    explicit ComputeLBVHBoundsResetRootCount(nq::render::Device& device);
    ~ComputeLBVHBoundsResetRootCount() override;

    void SetInOutLBVHRootCount(nq::render::Buffer* buffer, int32_t offset = 0) { SetSlot(0, buffer, offset); }
};

// Reads the levels and the max depth and writes root node ids to slot 2, tallying them in the
// in-out count at slot 3; that count tells later passes how many ids are valid.
class ComputeLBVHBoundsCollectRoots : public nq::BufferPassWrapper<LBVHBuildConstants> {
public:
    explicit ComputeLBVHBoundsCollectRoots(nq::render::Device& device);
    ~ComputeLBVHBoundsCollectRoots() override;

    void SetInLBVHMaxDepth(nq::render::Buffer* buffer, int32_t offset = 0) { SetSlot(0, buffer, offset); }
    void SetInLBVHNodeLevels(nq::render::Buffer* buffer, int32_t offset = 0) { SetSlot(1, buffer, offset); }
    void SetOutLBVHRootNodeIds(nq::render::Buffer* buffer, int32_t offset = 0) { SetSlot(2, buffer, offset); }
    void SetInOutLBVHRootCount(nq::render::Buffer* buffer, int32_t offset = 0) { SetSlot(3, buffer, offset); }
};

// Turns the max depth and root count into dispatch arguments in slot 2, so the group count of the
// next pass is set on the GPU without a readback.
class ComputeLBVHBoundsBuildDispatchArgs : public nq::BufferPassWrapper<LBVHBuildConstants> {
public:
    explicit ComputeLBVHBoundsBuildDispatchArgs(nq::render::Device& device);
    ~ComputeLBVHBoundsBuildDispatchArgs() override;

    void SetInLBVHMaxDepth(nq::render::Buffer* buffer, int32_t offset = 0) { SetSlot(0, buffer, offset); }
    void SetInLBVHRootCount(nq::render::Buffer* buffer, int32_t offset = 0) { SetSlot(1, buffer, offset); }
    void SetOutDispatchArgs(nq::render::Buffer* buffer, int32_t offset = 0) { SetSlot(2, buffer, offset); }
};

// Reads the root ids and their count and writes the united boxes into the node buffer, which is
// bound in-out at slot 3.
class ComputeLBVHBoundsRangeInGroup : public nq::BufferPassWrapper<LBVHBuildConstants> {
public:
    explicit ComputeLBVHBoundsRangeInGroup(nq::render::Device& device);
    ~ComputeLBVHBoundsRangeInGroup() override;

    void SetInLBVHMaxDepth(nq::render::Buffer* buffer, int32_t offset = 0) { SetSlot(0, buffer, offset); }
    void SetInLBVHRootNodeIds(nq::render::Buffer* buffer, int32_t offset = 0) { SetSlot(1, buffer, offset); }
    void SetInLBVHRootCount(nq::render::Buffer* buffer, int32_t offset = 0) { SetSlot(2, buffer, offset); }
    void SetInOutLBVHNodes(nq::render::Buffer* buffer, int32_t offset = 0) { SetSlot(3, buffer, offset); }
};

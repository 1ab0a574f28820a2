#pragma once

// The passes of the bounding-box computer: one box per point, one box per
// indexed triangle, and the reduction of many boxes into one box per group of
// 256. Positions are three floats at byte index * stride of a raw buffer;
// boxes are AABBMinMax records. Binding numbers equal root indices.

#include <PluginBase/RenderUtils/BoundingVolumeRecords.h>
#include <PluginBase/RenderUtils/BufferPassWrapper.h>

class ComputePointAABB : public nq::BufferPassWrapper<ComputePointAABBConstants> {
public:
    explicit ComputePointAABB(nq::render::Device& device);
    ~ComputePointAABB() override;

    void SetPositions(nq::render::Buffer* buffer, int32_t offset = 0) { SetSlot(0, buffer, offset); }
    void SetOutPointAABBs(nq::render::Buffer* buffer, int32_t offset = 0) { SetSlot(1, buffer, offset); }
};

class ComputeTriangleAABB : public nq::BufferPassWrapper<ComputeTriangleAABBConstants> {
public:
    explicit ComputeTriangleAABB(nq::render::Device& device);
    ~ComputeTriangleAABB() override;

    void SetIndexes(nq::render::Buffer* buffer, int32_t offset = 0) { SetSlot(0, buffer, offset); }
    void SetPositions(nq::render::Buffer* buffer, int32_t offset = 0) { SetSlot(1, buffer, offset); }
    void SetOutTriangleAABBs(nq::render::Buffer* buffer, int32_t offset = 0) { SetSlot(2, buffer, offset); }
};

class ReduceAABB : public nq::BufferPassWrapper<CountConstants> {
public:
    explicit ReduceAABB(nq::render::Device& device);
    ~ReduceAABB() override;

    void SetInAABBData(nq::render::Buffer* buffer, int32_t offset = 0) { SetSlot(0, buffer, offset); }
    void SetOutAABBMinMax(nq::render::Buffer* buffer, int32_t offset = 0) { SetSlot(1, buffer, offset); }
};

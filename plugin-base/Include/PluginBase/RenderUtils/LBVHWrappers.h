#pragma once

// The passes of the hierarchy build before its bounds: triangle centroids,
// Morton codes, identity indexes, node initialisation and the linking of the
// internal nodes. Every pass runs 256 threads per group, one thread per
// element; every buffer is bound as a root view.

#include <PluginBase/RenderUtils/BoundingVolumeRecords.h>
#include <PluginBase/RenderUtils/BufferPassWrapper.h>

// Centroid of each indexed triangle (four floats, w = 1). The index buffer
// is bound for unordered access although the kernel only reads it.
class ComputeTriangleCentroids : public nq::BufferPassWrapper<ComputeTriangleCentroidsConstants> {
public:
    explicit ComputeTriangleCentroids(nq::render::Device& device);
    ~ComputeTriangleCentroids() override;

    void SetPositions(nq::render::Buffer* buffer, int32_t offset = 0) { SetSlot(0, buffer, offset); }
    void SetIndexes(nq::render::Buffer* buffer, int32_t offset = 0) { SetSlot(1, buffer, offset); }
    void SetOutCentroids(nq::render::Buffer* buffer, int32_t offset = 0) { SetSlot(2, buffer, offset); }
};

// 30-bit Morton code of each centroid within the mesh box.
class ComputeMortonCodes : public nq::BufferPassWrapper<CountConstants> {
public:
    explicit ComputeMortonCodes(nq::render::Device& device);
    ~ComputeMortonCodes() override;

    void SetInPositions(nq::render::Buffer* buffer, int32_t offset = 0) { SetSlot(0, buffer, offset); }
    void SetInAABBMinMax(nq::render::Buffer* buffer, int32_t offset = 0) { SetSlot(1, buffer, offset); }
    void SetOutMortonCodes(nq::render::Buffer* buffer, int32_t offset = 0) { SetSlot(2, buffer, offset); }
};

// Leaves from the sorted triangles with their boxes; internal nodes cleared.
class ComputeLBVHInitNodes : public nq::BufferPassWrapper<LBVHBuildConstants> {
public:
    explicit ComputeLBVHInitNodes(nq::render::Device& device);
    ~ComputeLBVHInitNodes() override;

    void SetInSortedPrimitiveIndexes(nq::render::Buffer* buffer, int32_t offset = 0) { SetSlot(0, buffer, offset); }
    void SetInTriangleAABBs(nq::render::Buffer* buffer, int32_t offset = 0) { SetSlot(1, buffer, offset); }
    void SetOutLBVHNodes(nq::render::Buffer* buffer, int32_t offset = 0) { SetSlot(2, buffer, offset); }
};

// Children of each internal node and the parent of every other node, from
// the sorted codes.
class ComputeLBVHHierarchy : public nq::BufferPassWrapper<LBVHBuildConstants> {
public:
    explicit ComputeLBVHHierarchy(nq::render::Device& device);
    ~ComputeLBVHHierarchy() override;

    void SetInSortedMortonCodes(nq::render::Buffer* buffer, int32_t offset = 0) { SetSlot(0, buffer, offset); }
    void SetInOutLBVHNodes(nq::render::Buffer* buffer, int32_t offset = 0) { SetSlot(1, buffer, offset); }
};

// Writes i into element i for i below the count: the count from its
// constants, or, in the indirect variant, from element 0 of a buffer.
class SetIndexesWrapped : public nq::ComputeShaderWrapperBase {
public:
    explicit SetIndexesWrapped(nq::render::Device& device);
    ~SetIndexesWrapped() override;

    void SetIndirect(bool indirect) { mIndirect = indirect; }
    void SetCount(int32_t count) { mCount = count; }
    void SetIndexes(nq::render::Buffer* buffer, int32_t offset = 0) {
        mIndexes = buffer;
        mIndexesOffset = offset;
    }
    void SetCountBuffer(nq::render::Buffer* buffer, int32_t offset = 0) {
        mCountBuffer = buffer;
        mCountBufferOffset = offset;
    }

    nq::render::DefineSet GetDefines() override;
    void DefineRootSignature(nq::render::RootSignature& rootSignature) override;
    void DeclareParametersUsing(ParametersUsing& parametersUsing) override;
    void SetRootParameters(nq::render::GraphicsAndComputeCommandEncoderBase& encoder) override;

private:
    bool mIndirect = false;
    int32_t mCount = 0;
    nq::DynamicConstantsBuffer mConstantsBuffer;
    nq::render::Buffer* mIndexes = nullptr;
    int32_t mIndexesOffset = 0;
    nq::render::Buffer* mCountBuffer = nullptr;
    int32_t mCountBufferOffset = 0;
};

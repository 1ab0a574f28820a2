/*
 * Builds a linear bounding-volume hierarchy for a triangle mesh entirely on the GPU. BuildLBVH
 * records, in order: per-triangle centroids, triangle and mesh bounding boxes, codes from the
 * centroids within the mesh box, an index list, a GPU sort of the codes with their indices, leaf
 * and internal node setup, and the hierarchy links. RecordBounds then computes node levels and the
 * maximum depth and processes roots band by band through indirect dispatches. The builder keeps
 * one set of scratch buffers described by kBufferSpecs. They grow to fit the largest mesh seen and
 * are shared by every pass.
 */
#include <PluginBase/RenderUtils/LBVHBuilder.h>

#include <algorithm>
#include <bit>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/CommandEncoder.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/RenderUtils/BoundingVolumeRecords.h>

namespace nq {

namespace {

// The size of a buffer is perTriangle * n + fixed, or perTriangle * (n - 1) when perInternalNode
// is set.
struct BufferSpec {
    const char* name;
    // Bytes per triangle, plus a fixed part; internal-node buffers use N - 1.
    int64_t perTriangle;
    int64_t fixed;
    bool perInternalNode;
};

constexpr int64_t kBoxBytes = sizeof(AABBMinMax);
// N leaves and N - 1 internal nodes.
constexpr int64_t kNodeBytes = sizeof(LBVHNode);

// The table is indexed by BufferId, so its entries must stay in the enum's order.
constexpr BufferSpec kBufferSpecs[LBVHBuilder::kBufferCount] = {
    {"LBVHTriangleCentroids", 16, 0, false},
    {"LBVHMortonCodes", 4, 0, false},
    {"LBVHMortonIndexes", 4, 0, false},
    {"LBVHTriangleAABBs", kBoxBytes, 0, false},
    {"LBVHMeshAABB", 0, kBoxBytes, false},
    {"LBVHNodes", 2 * kNodeBytes, -kNodeBytes, false},
    {"LBVHRangeRootNodes", 4, 0, true},
    {"LBVHRangeNodeLevels", 4, 0, true},
    {"LBVHRangeRootCount", 0, 4, false},
    {"LBVHRangeMaxDepth", 0, 4, false},
    {"LBVHRangeDispatchArgs", 0, int64_t{sizeof(DispatchIndirectArguments)}, false},
};

}  // namespace

LBVHBuilder::LBVHBuilder(render::Device& device)
    : mDevice(&device),
      mComputeTriangleCentroids(std::make_unique<ComputeTriangleCentroids>(device)),
      mComputeMortonCodes(std::make_unique<ComputeMortonCodes>(device)),
      mComputeLBVHInitNodes(std::make_unique<ComputeLBVHInitNodes>(device)),
      mComputeLBVHHierarchy(std::make_unique<ComputeLBVHHierarchy>(device)),
      mBoundsResetMaxDepth(std::make_unique<ComputeLBVHBoundsResetMaxDepth>(device)),
      mBoundsNodeLevels(std::make_unique<ComputeLBVHBoundsNodeLevels>(device)),
      mBoundsFindMaxDepth(std::make_unique<ComputeLBVHBoundsFindMaxDepth>(device)),
      mBoundsResetRootCount(std::make_unique<ComputeLBVHBoundsResetRootCount>(device)),
      mBoundsCollectRoots(std::make_unique<ComputeLBVHBoundsCollectRoots>(device)),
      mBoundsBuildDispatchArgs(std::make_unique<ComputeLBVHBoundsBuildDispatchArgs>(device)),
      mBoundsRangeInGroup(std::make_unique<ComputeLBVHBoundsRangeInGroup>(device)),
      mAABBComputer(std::make_unique<AABBComputer>(device)),
      mSetIndexesWrapped(std::make_unique<SetIndexesWrapped>(device)),
      mParallelSort(std::make_unique<ParallelSort>(device)) {}

LBVHBuilder::~LBVHBuilder() = default;

const char* LBVHBuilder::GetBufferName(BufferId id) noexcept {
    // An id outside the table gives an empty name instead of reading past the array.
    if (id < 0 || id >= kBufferCount) {
        return "";
    }
    return kBufferSpecs[id].name;
}

int32_t LBVHBuilder::GetMaxTriangleCount(const render::Device& device) noexcept {
    const uint64_t largestBuffer = device.GetMaxBufferSize();
    const BufferSpec& nodes = kBufferSpecs[kNodes];
    // The node buffer is the largest one; n triangles need 96 n - 48 bytes.
    const auto perTriangle = static_cast<uint64_t>(nodes.perTriangle);
    const auto lessFixed = static_cast<uint64_t>(-nodes.fixed);
    // A device that reports no limit gets the cap that an int32 index count allows, because
    // BuildLBVH takes triangles as indexCount / 3.
    if (largestBuffer == 0) {
        return INT32_MAX / 3;
    }
    if (largestBuffer + lessFixed < perTriangle) {
        return 0;
    }
    // For example, a 4800-byte limit gives (4800 + 48) / 96 = 50 triangles, whose node buffer
    // needs 4752 bytes; 51 would need 4848.
    return static_cast<int32_t>(std::min<uint64_t>((largestBuffer + lessFixed) / perTriangle, INT32_MAX / 3));
}

int32_t LBVHBuilder::GetMaxInternalDepth(int32_t triangleCount) noexcept {
    if (triangleCount < 2) {
        return 0;
    }
    // The depth bound is the smaller of a chain of n - 1 internal nodes (n - 2) and a bound that
    // grows with the index bits. For example, n = 5 gives min(3, 32) = 3, and n = 1000 gives
    // min(998, 39) = 39.
    const auto indexBits = static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(triangleCount - 1)));
    return std::min(triangleCount - 2, 30 + indexBits - 1);
}

void LBVHBuilder::BuildLBVH(CommandListWrapper& commandList, render::Buffer* vertexes, render::Buffer* indexes,
                            int32_t indexCount, int32_t vertexStride) {
    // Leftover indices past a multiple of 3 are ignored. An index count below 3 records nothing.
    const int32_t triangleCount = indexCount / 3;
    if (triangleCount <= 0) {
        return;
    }
    // Fails before anything is recorded or allocated, and names the node-buffer size that would
    // have been needed.
    if (triangleCount > GetMaxTriangleCount(*mDevice)) {
        const BufferSpec& nodes = kBufferSpecs[kNodes];
        NQ_THROW("A mesh of {} triangles needs a hierarchy buffer \"{}\" of {} bytes, above the largest buffer of "
                 "device \"{}\" ({} bytes); at most {} triangles fit",
                 triangleCount, nodes.name, nodes.perTriangle * int64_t{triangleCount} + nodes.fixed,
                 mDevice->GetName(), mDevice->GetMaxBufferSize(), GetMaxTriangleCount(*mDevice));
    }
    ScopedMarker marker(commandList, "BuildLBVH");
    EnsureBuffers(triangleCount);

    mComputeTriangleCentroids->SetConstants({triangleCount, vertexStride});
    mComputeTriangleCentroids->SetPositions(vertexes);
    mComputeTriangleCentroids->SetIndexes(indexes);
    mComputeTriangleCentroids->SetOutCentroids(mBuffers[kTriangleCentroids].get());
    // Each pass reads what the one before it wrote into the shared scratch buffers, so the order
    // of the dispatches below must stay as it is.
    mComputeTriangleCentroids->Dispatch(commandList, triangleCount, 1, 1);

    mAABBComputer->ComputeTriangles(commandList, indexes, vertexes, triangleCount, vertexStride,
                                    mBuffers[kTriangleAABBs].get(), mBuffers[kMeshAABB].get());

    mComputeMortonCodes->SetConstants({triangleCount});
    mComputeMortonCodes->SetInPositions(mBuffers[kTriangleCentroids].get());
    mComputeMortonCodes->SetInAABBMinMax(mBuffers[kMeshAABB].get());
    mComputeMortonCodes->SetOutMortonCodes(mBuffers[kMortonCodes].get());
    mComputeMortonCodes->Dispatch(commandList, triangleCount, 1, 1);

    mSetIndexesWrapped->SetIndirect(false);
    mSetIndexesWrapped->SetCount(triangleCount);
    mSetIndexesWrapped->SetIndexes(mBuffers[kMortonIndexes].get());
    // Fills the index buffer that the sort reorders alongside the codes, one entry per triangle.
    mSetIndexesWrapped->Dispatch(commandList, triangleCount, 1, 1);

    RecordSort(commandList, triangleCount);

    const LBVHBuildConstants constants = {triangleCount, triangleCount - 1, 0, 0};
    mComputeLBVHInitNodes->SetConstants(constants);
    mComputeLBVHInitNodes->SetInSortedPrimitiveIndexes(mBuffers[kMortonIndexes].get());
    mComputeLBVHInitNodes->SetInTriangleAABBs(mBuffers[kTriangleAABBs].get());
    mComputeLBVHInitNodes->SetOutLBVHNodes(mBuffers[kNodes].get());
    // One dispatch covers all 2n - 1 nodes, the n leaves and the n - 1 internal nodes.
    mComputeLBVHInitNodes->Dispatch(commandList, 2 * triangleCount - 1, 1, 1);

    // A single triangle has no internal nodes. It skips the hierarchy and bounds passes, whose
    // per-internal-node buffers EnsureBuffers never creates for it.
    if (constants.mInternalCount > 0) {
        mComputeLBVHHierarchy->SetConstants(constants);
        mComputeLBVHHierarchy->SetInSortedMortonCodes(mBuffers[kMortonCodes].get());
        mComputeLBVHHierarchy->SetInOutLBVHNodes(mBuffers[kNodes].get());
        mComputeLBVHHierarchy->Dispatch(commandList, constants.mInternalCount, 1, 1);
        RecordBounds(commandList, constants);
    }
}

void LBVHBuilder::RecordSort(CommandListWrapper& commandList, int32_t triangleCount) {
    commandList.TransitionBuffer(mBuffers[kMortonCodes].get(), render::BufferState::UnorderedAccess,
                                 render::PipelineStage::ComputeShader);
    commandList.TransitionBuffer(mBuffers[kMortonIndexes].get(), render::BufferState::UnorderedAccess,
                                 render::PipelineStage::ComputeShader);
    // The wrapper's copy encoding is ended before a compute encoder is created directly on the
    // underlying command list, so the sort is recorded after the transitions above.
    commandList.EndCopyEncoding();

    ScopedMarker marker(commandList, "GpuSorting");
    auto encoder = commandList.GetCommandList().CreateComputeCommandEncoder();
    mParallelSort->Sort(*encoder, static_cast<uint32_t>(triangleCount), mBuffers[kMortonCodes].get(),
                        mBuffers[kMortonIndexes].get());
    encoder->EndEncoding();
}

void LBVHBuilder::RecordBounds(CommandListWrapper& commandList, LBVHBuildConstants constants) {
    const int32_t internalCount = constants.mInternalCount;
    render::Buffer* nodes = mBuffers[kNodes].get();
    render::Buffer* levels = mBuffers[kRangeNodeLevels].get();
    render::Buffer* maxDepth = mBuffers[kRangeMaxDepth].get();
    render::Buffer* rootCount = mBuffers[kRangeRootCount].get();
    render::Buffer* rootNodes = mBuffers[kRangeRootNodes].get();
    render::Buffer* arguments = mBuffers[kRangeDispatchArgs].get();

    mBoundsNodeLevels->SetConstants(constants);
    mBoundsNodeLevels->SetInOutLBVHNodes(nodes);
    mBoundsNodeLevels->SetOutLBVHNodeLevels(levels);
    mBoundsNodeLevels->Dispatch(commandList, internalCount, 1, 1);

    // The maximum depth is reset to a starting value right before the pass that accumulates into
    // it.
    mBoundsResetMaxDepth->SetInOutLBVHMaxDepth(maxDepth);
    mBoundsResetMaxDepth->Dispatch(commandList, 1, 1, 1);

    mBoundsFindMaxDepth->SetConstants(constants);
    mBoundsFindMaxDepth->SetInLBVHNodeLevels(levels);
    mBoundsFindMaxDepth->SetInOutLBVHMaxDepth(maxDepth);
    mBoundsFindMaxDepth->Dispatch(commandList, internalCount, 1, 1);

    // Bands that start below the deepest possible internal node are skipped on the CPU, so no
    // dispatch is recorded for them.
    const int32_t deepest = GetMaxInternalDepth(constants.mLeafCount);
    for (int32_t band = 0; band < kBandCount; ++band) {
        constants.mLevelBegin = GetBandBegin(band);
        constants.mLevelEnd = GetBandEnd(band);
        if (constants.mLevelBegin > deepest) {
            // No internal node is that deep: the band's passes would find no root.
            continue;
        }

        // The root count is reset for every band because the collect pass adds to it.
        mBoundsResetRootCount->SetInOutLBVHRootCount(rootCount);
        mBoundsResetRootCount->Dispatch(commandList, 1, 1, 1);

        mBoundsCollectRoots->SetConstants(constants);
        mBoundsCollectRoots->SetInLBVHMaxDepth(maxDepth);
        mBoundsCollectRoots->SetInLBVHNodeLevels(levels);
        mBoundsCollectRoots->SetOutLBVHRootNodeIds(rootNodes);
        mBoundsCollectRoots->SetInOutLBVHRootCount(rootCount);
        mBoundsCollectRoots->Dispatch(commandList, internalCount, 1, 1);

        mBoundsBuildDispatchArgs->SetConstants(constants);
        mBoundsBuildDispatchArgs->SetInLBVHMaxDepth(maxDepth);
        mBoundsBuildDispatchArgs->SetInLBVHRootCount(rootCount);
        mBoundsBuildDispatchArgs->SetOutDispatchArgs(arguments);
        mBoundsBuildDispatchArgs->Dispatch(commandList, 1, 1, 1);

        mBoundsRangeInGroup->SetConstants(constants);
        mBoundsRangeInGroup->SetInLBVHMaxDepth(maxDepth);
        mBoundsRangeInGroup->SetInLBVHRootNodeIds(rootNodes);
        mBoundsRangeInGroup->SetInLBVHRootCount(rootCount);
        mBoundsRangeInGroup->SetInOutLBVHNodes(nodes);
        // The group count comes from the arguments buffer written just above, so this dispatch's
        // size follows the roots found on the GPU.
        mBoundsRangeInGroup->DispatchIndirect(commandList, *arguments, 0);
    }
}

void LBVHBuilder::EnsureBuffers(int32_t triangleCount) {
    const int64_t n = triangleCount;
    for (int32_t id = 0; id < kBufferCount; ++id) {
        const BufferSpec& spec = kBufferSpecs[id];
        // The per-internal-node buffers would be zero bytes for one triangle, so they are not
        // created then.
        if (spec.perInternalNode) {
            if (n > 1) {
                EnsureBuffer(static_cast<BufferId>(id), spec.perTriangle * (n - 1));
            }
            continue;
        }
        EnsureBuffer(static_cast<BufferId>(id), spec.perTriangle * n + spec.fixed);
    }
}

void LBVHBuilder::EnsureBuffer(BufferId id, int64_t bytes) {
    auto& buffer = mBuffers[id];
    // Buffers only grow. A smaller mesh reuses larger buffers, and a rebuilt buffer starts without
    // its old contents.
    if (buffer && static_cast<int64_t>(buffer->GetSize()) >= bytes) {
        return;
    }
    render::BufferUsages usages = {render::BufferUsage::Storage};
    // The dispatch-arguments buffer also needs indirect usage because RecordBounds passes it to
    // DispatchIndirect.
    if (id == kRangeDispatchArgs) {
        usages = {render::BufferUsage::Storage, render::BufferUsage::Indirect};
    }
    buffer = mDevice->CreateBuffer(kBufferSpecs[id].name, static_cast<uint64_t>(bytes), render::HeapType::Default,
                                   usages, render::BufferState::Common, render::BufferFlags::AllowUnorderedAccess);
}

}  // namespace nq

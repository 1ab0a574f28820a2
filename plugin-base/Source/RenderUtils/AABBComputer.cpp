/*
 * Computes an axis-aligned bounding box for an indexed triangle mesh on the GPU. One pass writes
 * one AABBMinMax per triangle. Reduction passes then shrink each group of 256 boxes to one, until
 * a single box lands in outAABB. Two scratch buffers owned by the computer take turns holding the
 * partial results; they only ever grow, and they persist between calls. Every pass is recorded on
 * the caller's command list in order.
 */
#include <PluginBase/RenderUtils/AABBComputer.h>

#include <PluginBase/Exception.h>

#include <utility>

namespace nq {

namespace {

constexpr int32_t kReduceGroupSize = 256;

// Ceiling division by the group size: 1000 gives 4 groups and 256 gives 1.
int32_t ReduceGroups(int32_t count) {
    return (count + kReduceGroupSize - 1) / kReduceGroupSize;
}

}  // namespace

AABBComputer::AABBComputer(render::Device& device)
    : mDevice(&device),
      mComputePointAABB(std::make_unique<ComputePointAABB>(device)),
      mComputeTriangleAABB(std::make_unique<ComputeTriangleAABB>(device)),
      mReduceAABB(std::make_unique<ReduceAABB>(device)) {}

AABBComputer::~AABBComputer() = default;

void AABBComputer::ComputeTriangles(CommandListWrapper& commandList, render::Buffer* inIndexes,
                                    render::Buffer* inVertexes, int32_t triangleCount, int32_t vertexStructSizeBytes,
                                    render::Buffer* outTriangleAABBs, render::Buffer* outAABB) {
    ScopedMarker marker(commandList, "Compute AABB");
    if (triangleCount <= 0) {
        NQ_THROW("AABB::Compute: triangleCount <= 0");
    }
    if (vertexStructSizeBytes <= 0) {
        NQ_THROW("AABB::Compute: vertexStructSizeBytes <= 0");
    }
    // Every pointer is checked before any of them is asked for its size.
    for (const auto& [name, buffer] : {std::pair{"inIndexes", inIndexes}, std::pair{"inVertexes", inVertexes},
                                       std::pair{"outTriangleAABBs", outTriangleAABBs}, std::pair{"outAABB", outAABB}}) {
        if (buffer == nullptr) {
            NQ_THROW("AABB::Compute: {} buffer is null", name);
        }
    }
    const auto size = [](const render::Buffer* buffer) { return static_cast<int64_t>(buffer->GetSize()); };
    // Index data must hold 12 bytes per triangle.
    if (size(inIndexes) < int64_t{triangleCount} * 12) {
        NQ_THROW("AABB::Compute: inIndexes buffer is too small for input range");
    }
    // Only room for one vertex struct is checked here.
    if (size(inVertexes) < int64_t{vertexStructSizeBytes}) {
        NQ_THROW("AABB::Compute: inVertexes buffer is too small for one vertex");
    }
    if (size(outTriangleAABBs) < int64_t{triangleCount} * int64_t{sizeof(AABBMinMax)}) {
        NQ_THROW("AABB::Compute: outTriangleAABBs buffer is too small");
    }
    if (size(outAABB) < int64_t{sizeof(AABBMinMax)}) {
        NQ_THROW("AABB::Compute: outAABB buffer is too small for AABBMinMax");
    }

    // Constants and bindings must be set before Dispatch; it runs one thread per triangle.
    mComputeTriangleAABB->SetConstants({triangleCount, vertexStructSizeBytes});
    mComputeTriangleAABB->SetIndexes(inIndexes);
    mComputeTriangleAABB->SetPositions(inVertexes);
    mComputeTriangleAABB->SetOutTriangleAABBs(outTriangleAABBs);
    mComputeTriangleAABB->Dispatch(commandList, triangleCount, 1, 1);

    // The reduction reads the per-triangle boxes that the dispatch above just wrote.
    Reduce(commandList, outTriangleAABBs, triangleCount, outAABB);
}

void AABBComputer::Reduce(CommandListWrapper& commandList, render::Buffer* input, int32_t count,
                          render::Buffer* outAABB) {
    if (count <= 0) {
        NQ_THROW("AABB::Reduce: count {} <= 0", count);
    }
    const auto pass = [&](render::Buffer* source, int32_t n, render::Buffer* destination) {
        mReduceAABB->SetConstants({n});
        mReduceAABB->SetInAABBData(source);
        mReduceAABB->SetOutAABBMinMax(destination);
        mReduceAABB->Dispatch(commandList, n, 1, 1);
    };

    int32_t groups = ReduceGroups(count);
    // Up to 256 boxes reduce in a single pass straight into outAABB.
    if (groups == 1) {
        pass(input, count, outAABB);
        return;
    }
    // Both scratch buffers are sized for the first partial count; every later count is smaller.
    const int64_t partialBytes = int64_t{groups} * int64_t{sizeof(AABBMinMax)};
    EnsureScratch(0, partialBytes);
    EnsureScratch(1, partialBytes);
    // Trace for 100000 boxes: 391 partials go into scratch 0, then 2 go into scratch 1, then the
    // last pass writes into outAABB.
    pass(input, count, mScratch[0].get());

    int source = 0;
    while (groups > 1) {
        // A pass counts as last when one group covers all remaining boxes, so its output is the
        // caller's buffer.
        const bool last = groups <= kReduceGroupSize;
        const int destination = 1 - source;
        pass(mScratch[source].get(), groups, last ? outAABB : mScratch[destination].get());
        groups = ReduceGroups(groups);
        source = destination;
    }
}

void AABBComputer::EnsureScratch(int index, int64_t bytes) {
    auto& buffer = mScratch[index];
    // A buffer that is large enough is reused; otherwise it is replaced by a new one of exactly
    // the requested size.
    if (buffer && static_cast<int64_t>(buffer->GetSize()) >= bytes) {
        return;
    }
    buffer = mDevice->CreateBuffer(index == 0 ? "AABBMinMaxBuffer0" : "AABBMinMaxBuffer1",
                                   static_cast<uint64_t>(bytes), render::HeapType::Default,
                                   {render::BufferUsage::Storage}, render::BufferState::Common,
                                   render::BufferFlags::AllowUnorderedAccess);
}

}  // namespace nq

/*
 * Records the GPU work that turns a CPU mesh into scene-space buffers. The vertices are copied to
 * an upload buffer and transformed into ModelPositions, and the indices are copied. Each
 * triangle's area is measured, prefix-summed in doubling passes between two ping-pong buffers, and
 * normalised, and then normals and the hierarchy are built. MeshPreparer runs these wrappers in
 * that order on one command list and ends with HandOverResults. PrepareMeshIfChanged keys the
 * whole run on hashes and matrix bits, and counts a run as done only once its list reports that it
 * executed.
 */
#include "ModelPreparation.h"
#include "WireWrappers.h"

#include "ByteHash.h"

#include <PluginBase/Exception.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/RootSignature.h>
#include <PluginBase/RenderUtils/LBVHBuilder.h>
#include <PluginBase/RenderUtils/TransformPosition.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include <glm/geometric.hpp>

using nq::render::BufferFlags;
using nq::render::BufferState;
using nq::render::BufferUsage;
using nq::render::HeapType;
using nq::render::ShaderType;
using nq::render::ShaderVisibility;

namespace {

// The thread group width given to each compute wrapper in this file.
constexpr int32_t kGroupSize = 256;

// Squared cross products at or below this give a triangle the fallback
// normal.
constexpr float kDegenerateNormalEpsilon = 1e-20f;

// View i is added with binding bindings[i]; for {1, 2}, view 0 gets 1 and view 1 gets 2.
void BindBuffers(nq::render::RootSignature& rootSignature, int32_t inputCount, const int32_t* bindings) {
    for (int32_t i = 0; i < inputCount; ++i) {
        rootSignature.AddShaderResourceBufferView(i, bindings[i], ShaderVisibility::All);
    }
}

}  // namespace

ComputeTriangleAreas::ComputeTriangleAreas(nq::render::Device& device)
    : ComputeShaderWrapperBase(device, "ComputeTriangleAreas", kGroupSize, 1, 1),
      mConstantsBuffer(device, "ComputeTriangleAreaSumConstants", kPassConstantsSlotSize, kPassConstantsSlotCount) {}

ComputeTriangleAreas::~ComputeTriangleAreas() = default;

// This adds one constants view, two read views and one write view, which SetRootParameters then
// fills as slots 0 to 3 in the same order.
void ComputeTriangleAreas::DefineRootSignature(nq::render::RootSignature& rootSignature) {
    rootSignature.AddConstantBufferView(0, 0, ShaderVisibility::All);
    constexpr int32_t kBindings[2] = {1, 2};
    BindBuffers(rootSignature, 2, kBindings);
    rootSignature.AddUnorderedAccessBufferView(0, 4, ShaderVisibility::All);
}

void ComputeTriangleAreas::DeclareParametersUsing(ParametersUsing& parametersUsing) {
    parametersUsing.UseShaderResourceBuffer("_Indexes", mIndexes.buffer, ShaderType::Compute);
    parametersUsing.UseShaderResourceBuffer("_Positions", mPositions.buffer, ShaderType::Compute);
    parametersUsing.UseUnorderedAccessBuffer("_OutTriangleAreaSum", mOutput.buffer, ShaderType::Compute);
}

void ComputeTriangleAreas::SetRootParameters(nq::render::GraphicsAndComputeCommandEncoderBase& encoder) {
    nq::SetRootConstant(encoder, mConstantsBuffer, 0, mConstants);
    SetShaderResourceBuffer(encoder, "_Indexes", 1, mIndexes.buffer, mIndexes.offset);
    SetShaderResourceBuffer(encoder, "_Positions", 2, mPositions.buffer, mPositions.offset);
    SetUnorderedAccessBuffer(encoder, "_OutTriangleAreaSum", 3, mOutput.buffer, mOutput.offset);
}

// The scan and normalise passes share this root signature and differ only in the name they pass
// here.
TriangleAreaSumPass::TriangleAreaSumPass(nq::render::Device& device, std::string_view name)
    : ComputeShaderWrapperBase(device, name, kGroupSize, 1, 1),
      mConstantsBuffer(device, "ComputeTriangleAreaSumConstants", kPassConstantsSlotSize, kPassConstantsSlotCount) {}

TriangleAreaSumPass::~TriangleAreaSumPass() = default;

// One read view and one write view follow the constants; SetRootParameters uses slots 0 to 2 for
// them.
void TriangleAreaSumPass::DefineRootSignature(nq::render::RootSignature& rootSignature) {
    rootSignature.AddConstantBufferView(0, 0, ShaderVisibility::All);
    rootSignature.AddShaderResourceBufferView(0, 3, ShaderVisibility::All);
    rootSignature.AddUnorderedAccessBufferView(0, 4, ShaderVisibility::All);
}

void TriangleAreaSumPass::DeclareParametersUsing(ParametersUsing& parametersUsing) {
    parametersUsing.UseShaderResourceBuffer("_InTriangleAreaSum", mInput.buffer, ShaderType::Compute);
    parametersUsing.UseUnorderedAccessBuffer("_OutTriangleAreaSum", mOutput.buffer, ShaderType::Compute);
}

void TriangleAreaSumPass::SetRootParameters(nq::render::GraphicsAndComputeCommandEncoderBase& encoder) {
    nq::SetRootConstant(encoder, mConstantsBuffer, 0, mConstants);
    SetShaderResourceBuffer(encoder, "_InTriangleAreaSum", 1, mInput.buffer, mInput.offset);
    SetUnorderedAccessBuffer(encoder, "_OutTriangleAreaSum", 2, mOutput.buffer, mOutput.offset);
}

ScanTriangleAreaSum::ScanTriangleAreaSum(nq::render::Device& device)
    : TriangleAreaSumPass(device, "ScanTriangleAreaSum") {}

ScanTriangleAreaSum::~ScanTriangleAreaSum() = default;

NormalizeTriangleAreaSum::NormalizeTriangleAreaSum(nq::render::Device& device)
    : TriangleAreaSumPass(device, "NormalizeTriangleAreaSum") {}

NormalizeTriangleAreaSum::~NormalizeTriangleAreaSum() = default;

ComputeTriangleNormals::ComputeTriangleNormals(nq::render::Device& device)
    : ComputeShaderWrapperBase(device, "ComputeTriangleNormals", kGroupSize, 1, 1),
      mConstantsBuffer(device, "ComputeTriangleNormalsConstants", kPassConstantsSlotSize, kPassConstantsSlotCount) {}

ComputeTriangleNormals::~ComputeTriangleNormals() = default;

void ComputeTriangleNormals::DefineRootSignature(nq::render::RootSignature& rootSignature) {
    rootSignature.AddConstantBufferView(0, 0, ShaderVisibility::All);
    constexpr int32_t kBindings[2] = {1, 2};
    BindBuffers(rootSignature, 2, kBindings);
    rootSignature.AddUnorderedAccessBufferView(0, 3, ShaderVisibility::All);
}

void ComputeTriangleNormals::DeclareParametersUsing(ParametersUsing& parametersUsing) {
    parametersUsing.UseShaderResourceBuffer("_Indexes", mIndexes.buffer, ShaderType::Compute);
    parametersUsing.UseShaderResourceBuffer("_Positions", mPositions.buffer, ShaderType::Compute);
    parametersUsing.UseUnorderedAccessBuffer("_OutTriangleNormals", mOutput.buffer, ShaderType::Compute);
}

void ComputeTriangleNormals::SetRootParameters(nq::render::GraphicsAndComputeCommandEncoderBase& encoder) {
    nq::SetRootConstant(encoder, mConstantsBuffer, 0, mConstants);
    SetShaderResourceBuffer(encoder, "_Indexes", 1, mIndexes.buffer, mIndexes.offset);
    SetShaderResourceBuffer(encoder, "_Positions", 2, mPositions.buffer, mPositions.offset);
    SetUnorderedAccessBuffer(encoder, "_OutTriangleNormals", 3, mOutput.buffer, mOutput.offset);
}

// Every buffer starts null; each is first made by the PrepareMesh call that needs it.
MeshPreparer::MeshPreparer(nq::render::Device& device)
    : mDevice(&device),
      mTransformPosition(std::make_unique<TransformPosition>(device)),
      mComputeTriangleAreas(std::make_unique<ComputeTriangleAreas>(device)),
      mScanTriangleAreaSum(std::make_unique<ScanTriangleAreaSum>(device)),
      mNormalizeTriangleAreaSum(std::make_unique<NormalizeTriangleAreaSum>(device)),
      mComputeTriangleNormals(std::make_unique<ComputeTriangleNormals>(device)),
      mLBVHBuilder(std::make_unique<nq::LBVHBuilder>(device)) {}

// This resets the buffers, then the builder and the wrappers, in reverse declaration order. It is
// defined here, where TransformPosition and LBVHBuilder are complete types, as unique_ptr requires
// for deletion. mRecorded and mPrepared go afterwards by ordinary member destruction.
MeshPreparer::~MeshPreparer() {
    mIndexes.reset();
    mUploadIndexes.reset();
    mTriangleAreaSumTemp.reset();
    mTriangleAreaSum.reset();
    mTriangleNormals.reset();
    mPositions.reset();
    mUploadVertexes.reset();
    mLBVHBuilder.reset();
    mComputeTriangleNormals.reset();
    mNormalizeTriangleAreaSum.reset();
    mScanTriangleAreaSum.reset();
    mComputeTriangleAreas.reset();
    mTransformPosition.reset();
}

namespace {

// Byte size of `count` elements of `elementSize` bytes, as the 32-bit signed
// sizes the mesh buffers are made with; a mesh beyond them is refused by
// name rather than wrapped.
int32_t MeshBufferBytes(int64_t count, int64_t elementSize, std::string_view name) {
    // The product is taken in 64 bits before the check. At 16 bytes per element, 134,217,728
    // vertices is the first count that throws.
    const int64_t bytes = count * elementSize;
    if (bytes > std::numeric_limits<int32_t>::max()) {
        NQ_THROW("The mesh is too large for the buffer {}: {} elements of {} bytes", name, count, elementSize);
    }
    return static_cast<int32_t>(bytes);
}

// Makes the buffer anew when it is missing or smaller than `bytes`.
void EnsureBuffer(nq::render::Device& device, nq::render::UniquePtr<nq::render::Buffer>& buffer,
                  std::string_view name, int32_t bytes, HeapType heap, nq::render::BufferUsages usages,
                  BufferState state, BufferFlags flags) {
    // Buffers only grow: one left from a larger mesh is kept, so a buffer's size says nothing
    // about the current mesh's counts.
    if (buffer && buffer->GetSize() >= static_cast<uint64_t>(bytes)) {
        return;
    }
    // The old buffer is released before the new one is created, so the two never exist together.
    buffer.reset();
    buffer = device.CreateBuffer(name, static_cast<uint64_t>(bytes), heap, std::move(usages), state, flags);
}

void CopyToUpload(nq::render::Buffer& buffer, const void* data, size_t bytes) {
    std::memcpy(buffer.Map(0, 0), data, bytes);
    buffer.Unmap();
}

}  // namespace

// The matrix is compared by its bits, so 0.0 and -0.0 in one entry make different keys and the
// mesh is prepared again.
bool MeshPreparer::PrepareMeshIfChanged(nq::CommandListWrapper& list, std::span<const glm::vec4> positions,
                                        std::span<const uint32_t> indices, const glm::mat4& model) {
    PreparedKey key;
    key.positions = HashBytes(std::as_bytes(positions));
    key.indices = HashBytes(std::as_bytes(indices));
    key.positionCount = positions.size();
    key.indexCount = indices.size();
    std::memcpy(key.model.data(), &model[0][0], sizeof(key.model));
    // Settling first lets a list that has finished and executed turn its key into mPrepared before
    // the comparison. While that list is still pending nothing matches, and a second call records
    // the preparation again.
    SettleRecordedPreparation();
    mReused = mPrepared == key;
    if (mReused) {
        return false;
    }
    PrepareMesh(list, positions, indices, model);
    // The record is made only after PrepareMesh returns, because PrepareMesh resets mRecorded. If
    // PrepareMesh throws, nothing is held.
    auto recorded = std::make_shared<RecordedPreparation>();
    recorded->key = key;
    nq::render::CommandList& commandList = list.GetCommandList();
    // The callback captures only a weak pointer, so once mRecorded is reset or replaced, an older
    // list finishing locks nothing and cannot mark a newer preparation.
    commandList.AddFinishedCallback([weak = std::weak_ptr<RecordedPreparation>(recorded), &commandList] {
        if (const std::shared_ptr<RecordedPreparation> preparation = weak.lock()) {
            preparation->ran = commandList.IsExecuted();
            preparation->finished = true;
        }
    });
    mRecorded = std::move(recorded);
    return true;
}

// A finished list that did not execute is dropped without setting mPrepared, so the next call
// prepares anew; a list that has not finished is left in place.
void MeshPreparer::SettleRecordedPreparation() noexcept {
    if (mRecorded && mRecorded->finished) {
        if (mRecorded->ran) {
            mPrepared = mRecorded->key;
        }
        mRecorded.reset();
    }
}

void MeshPreparer::PrepareMesh(nq::CommandListWrapper& list, std::span<const glm::vec4> positions,
                               std::span<const uint32_t> indices, const glm::mat4& model) {
    // The buffers are refilled: what they held no longer stands.
    mPrepared.reset();
    // Dropping mRecorded here also stops the callback of an earlier list that is still pending
    // from later making its key the held one.
    mRecorded.reset();
    mReused = false;
    nq::ScopedMarker marker(list, "PrepareMesh");
    // This is zeroed before the early returns, so a mesh with no triangles reports 0 scan passes.
    mScanPassCount = 0;
    nq::render::Device& device = *mDevice;
    const int64_t vertexCount = static_cast<int64_t>(positions.size());
    // An empty mesh returns before HandOverResults: no buffer is transitioned, and EndCopyEncoding
    // is not called for this list.
    if (vertexCount <= 0) {
        return;
    }
    // Each position is one glm::vec4, which is 16 bytes.
    const int32_t vertexBytes = MeshBufferBytes(vertexCount, 16, "ModelPositions");
    EnsureBuffer(device, mUploadVertexes, "ModelUploadVertexes", vertexBytes, HeapType::Upload,
                 {BufferUsage::Storage}, BufferState::GenericRead, BufferFlags::None);
    CopyToUpload(*mUploadVertexes, positions.data(), static_cast<size_t>(vertexBytes));
    EnsureBuffer(device, mPositions, "ModelPositions", vertexBytes, HeapType::Default,
                 {BufferUsage::Storage, BufferUsage::Vertex}, BufferState::Common, BufferFlags::AllowUnorderedAccess);

    TransformPositionConstants transform{};
    // The 16 floats are copied in glm's column-major storage order.
    std::memcpy(transform.mTransform, &model[0][0], sizeof(transform.mTransform));
    transform.mCount = static_cast<int32_t>(vertexCount);
    transform.mStructSizeBytes = 16;
    // The transform reads the upload copy and writes ModelPositions, so it does not work in place.
    mTransformPosition->mInPlace = false;
    mTransformPosition->SetConstants(transform);
    mTransformPosition->SetInputBuffer(mUploadVertexes.get(), 0);
    mTransformPosition->SetOutputBuffer(mPositions.get(), 0);
    mTransformPosition->Dispatch(list, static_cast<int32_t>(vertexCount), 1, 1);

    const int64_t indexCount = static_cast<int64_t>(indices.size());
    const int32_t indexBytes = MeshBufferBytes(indexCount, 4, "ModelIndexes");
    // With no indices only the positions are new. Index, area, normal and node buffers left from
    // an earlier mesh are still non-null, and HandOverResults transitions them too.
    if (indexBytes <= 0) {
        HandOverResults(list);
        return;
    }
    EnsureBuffer(device, mUploadIndexes, "ModelUploadIndexes", indexBytes, HeapType::Upload, {},
                 BufferState::GenericRead, BufferFlags::None);
    CopyToUpload(*mUploadIndexes, indices.data(), static_cast<size_t>(indexBytes));
    EnsureBuffer(device, mIndexes, "ModelIndexes", indexBytes, HeapType::Default,
                 {BufferUsage::Storage, BufferUsage::Index}, BufferState::Common, BufferFlags::AllowUnorderedAccess);
    list.CopyBuffer(mIndexes.get(), mUploadIndexes.get());

    // The division truncates: 7 indices make 2 triangles, and the last index is ignored.
    const int32_t triangleCount = static_cast<int32_t>(indexCount / 3);
    if (triangleCount <= 0) {
        // One or two indices: no triangle to measure or to build a hierarchy
        // over.
        HandOverResults(list);
        return;
    }
    const int32_t sumBytes = MeshBufferBytes(triangleCount, 4, "ModelTriangleAreaSum");
    // The sum buffer and its temp have the same size so they can trade places in the scan.
    EnsureBuffer(device, mTriangleAreaSum, "ModelTriangleAreaSum", sumBytes, HeapType::Default,
                 {BufferUsage::Uniform, BufferUsage::Storage}, BufferState::Common, BufferFlags::AllowUnorderedAccess);
    EnsureBuffer(device, mTriangleAreaSumTemp, "ModelTriangleAreaSumTemp", sumBytes, HeapType::Default,
                 {BufferUsage::Uniform, BufferUsage::Storage}, BufferState::Common, BufferFlags::AllowUnorderedAccess);

    ComputeTriangleAreaSumConstants sums;
    sums.mVertexCount = static_cast<uint32_t>(vertexCount);
    sums.mTriangleCount = static_cast<uint32_t>(triangleCount);
    sums.mOffset = 0;
    // The area pass writes at offset 0; the scan below changes mOffset for each pass.
    sums.mMinTriangleAreaSq = kMinTriangleAreaSq;
    mComputeTriangleAreas->SetConstants(sums);
    mComputeTriangleAreas->SetIndexes(mIndexes.get());
    mComputeTriangleAreas->SetPositions(mPositions.get());
    mComputeTriangleAreas->SetOutTriangleAreaSum(mTriangleAreaSum.get());
    mComputeTriangleAreas->Dispatch(list, triangleCount, 1, 1);

    // Inclusive prefix sum, one pass per doubling distance; the two buffers
    // trade places after each pass, so mTriangleAreaSum always holds the
    // latest result.
    for (uint32_t offset = 1; offset < static_cast<uint32_t>(triangleCount); offset *= 2) {
        sums.mOffset = offset;
        mScanTriangleAreaSum->SetConstants(sums);
        mScanTriangleAreaSum->SetInTriangleAreaSum(mTriangleAreaSum.get());
        mScanTriangleAreaSum->SetOutTriangleAreaSum(mTriangleAreaSumTemp.get());
        mScanTriangleAreaSum->Dispatch(list, triangleCount, 1, 1);
        std::swap(mTriangleAreaSum, mTriangleAreaSumTemp);
        ++mScanPassCount;
    }
    mNormalizeTriangleAreaSum->SetConstants(sums);
    mNormalizeTriangleAreaSum->SetInTriangleAreaSum(mTriangleAreaSum.get());
    mNormalizeTriangleAreaSum->SetOutTriangleAreaSum(mTriangleAreaSumTemp.get());
    mNormalizeTriangleAreaSum->Dispatch(list, triangleCount, 1, 1);
    // After this swap, mTriangleAreaSum holds the normalised sums and the temp holds the
    // unnormalised ones, which are now only scratch.
    std::swap(mTriangleAreaSum, mTriangleAreaSumTemp);

    const int32_t normalBytes = MeshBufferBytes(triangleCount, 16, "ModelTriangleNormals");
    EnsureBuffer(device, mTriangleNormals, "ModelTriangleNormals", normalBytes, HeapType::Default,
                 {BufferUsage::Storage, BufferUsage::Vertex}, BufferState::Common, BufferFlags::AllowUnorderedAccess);
    ComputeTriangleNormalsConstants normals;
    normals.mVertexCount = static_cast<uint32_t>(vertexCount);
    normals.mTriangleCount = static_cast<uint32_t>(triangleCount);
    normals.mDegenerateEpsilon = kDegenerateNormalEpsilon;
    // A triangle without area gets +z as its normal, with w = 0.
    normals.mFallbackNormal = glm::vec4(0.0f, 0.0f, 1.0f, 0.0f);
    mComputeTriangleNormals->SetConstants(normals);
    mComputeTriangleNormals->SetIndexes(mIndexes.get());
    mComputeTriangleNormals->SetPositions(mPositions.get());
    mComputeTriangleNormals->SetOutTriangleNormals(mTriangleNormals.get());
    mComputeTriangleNormals->Dispatch(list, triangleCount, 1, 1);

    // The builder is given the index count rather than the triangle count, and the same 16 used
    // for the position buffers above.
    mLBVHBuilder->BuildLBVH(list, mPositions.get(), mIndexes.get(), static_cast<int32_t>(indexCount), 16);
    HandOverResults(list);
}

void MeshPreparer::HandOverResults(nq::CommandListWrapper& list) {
    // The passes that read the results are recorded through wrappers of
    // their own, which know nothing of the writes recorded here: the results
    // are made readable by every later stage now, while this wrapper still
    // knows which stage wrote them.
    for (nq::render::Buffer* buffer :
         {mPositions.get(), mIndexes.get(), mTriangleAreaSum.get(), mTriangleNormals.get(), GetNodes()}) {
        if (buffer != nullptr) {
            list.TransitionBuffer(buffer, BufferState::GenericRead, nq::render::PipelineStage::AllCommands);
        }
    }
    // Copy encoding ends after the transitions, closing the index copy recorded by PrepareMesh.
    list.EndCopyEncoding();
}

nq::render::Buffer* MeshPreparer::GetNodes() const noexcept {
    return mLBVHBuilder->GetNodesBuffer();
}

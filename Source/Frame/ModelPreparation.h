#pragma once

// Model preparation: a triangle mesh (an OBJ model or the extruded source
// contours) put on the GPU in scene space with what wire seeding and the
// surface queries read: positions, indices, the running sum of the triangle
// areas normalised to end at 1 (to pick triangles in proportion to their
// area), triangle normals and the bounding-volume hierarchy.
//
// MeshPreparer lives in the per-thread frame cache and belongs to its thread.
// PrepareMesh only records: the results exist once the command list has
// executed, and the next preparation is recorded after that list finished
// (the hierarchy builder keeps one set of sort constants). Buffers only grow.
// The results stay in its buffers from frame to frame: PrepareMeshIfChanged
// serves a mesh placed as the last one was from them without recording, once
// the list that prepared it has run. A list dropped unexecuted (a frame that
// failed while recording or before its list was submitted) leaves nothing to
// serve: the next frame prepares anew.

#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/UniquePtr.h>
#include <PluginBase/RenderUtils/CommandListWrapper.h>
#include <PluginBase/RenderUtils/ComputeShaderWrapperBase.h>
#include <PluginBase/RenderUtils/DynamicConstantsBuffer.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "Mesh.h"
#include "ModelPreparationRecords.h"

namespace nq {
class LBVHBuilder;
}
class TransformPosition;

// Squared triangle areas below this count as no area: such triangles get no
// seeds (the wire pass tests the same limit).
inline constexpr float kMinTriangleAreaSq = 1e-12f;

// A buffer binding of the preparation passes.
struct MeshBufferBinding {
    nq::render::Buffer* buffer = nullptr;
    int32_t offset = 0;
};

// The area of each triangle (0 for none, see the shader).
class ComputeTriangleAreas : public nq::ComputeShaderWrapperBase {
public:
    explicit ComputeTriangleAreas(nq::render::Device& device);
    ~ComputeTriangleAreas() override;

    void SetConstants(const ComputeTriangleAreaSumConstants& constants) { mConstants = constants; }
    void SetIndexes(nq::render::Buffer* buffer, int32_t offset = 0) { mIndexes = {buffer, offset}; }
    void SetPositions(nq::render::Buffer* buffer, int32_t offset = 0) { mPositions = {buffer, offset}; }
    void SetOutTriangleAreaSum(nq::render::Buffer* buffer, int32_t offset = 0) { mOutput = {buffer, offset}; }

    nq::render::DefineSet GetDefines() override { return {}; }
    void DefineRootSignature(nq::render::RootSignature& rootSignature) override;
    void DeclareParametersUsing(ParametersUsing& parametersUsing) override;
    void SetRootParameters(nq::render::GraphicsAndComputeCommandEncoderBase& encoder) override;

private:
    ComputeTriangleAreaSumConstants mConstants;
    nq::DynamicConstantsBuffer mConstantsBuffer;
    MeshBufferBinding mIndexes;
    MeshBufferBinding mPositions;
    MeshBufferBinding mOutput;
};

// One buffer of area sums in, one out: a scan pass or the normalisation.
class TriangleAreaSumPass : public nq::ComputeShaderWrapperBase {
public:
    ~TriangleAreaSumPass() override;

    void SetConstants(const ComputeTriangleAreaSumConstants& constants) { mConstants = constants; }
    const ComputeTriangleAreaSumConstants& GetConstants() const noexcept { return mConstants; }
    void SetInTriangleAreaSum(nq::render::Buffer* buffer, int32_t offset = 0) { mInput = {buffer, offset}; }
    void SetOutTriangleAreaSum(nq::render::Buffer* buffer, int32_t offset = 0) { mOutput = {buffer, offset}; }

    nq::render::DefineSet GetDefines() override { return {}; }
    void DefineRootSignature(nq::render::RootSignature& rootSignature) override;
    void DeclareParametersUsing(ParametersUsing& parametersUsing) override;
    void SetRootParameters(nq::render::GraphicsAndComputeCommandEncoderBase& encoder) override;

protected:
    TriangleAreaSumPass(nq::render::Device& device, std::string_view name);

private:
    ComputeTriangleAreaSumConstants mConstants;
    nq::DynamicConstantsBuffer mConstantsBuffer;
    MeshBufferBinding mInput;
    MeshBufferBinding mOutput;
};

// out[t] = in[t] + in[t - offset] (t >= offset), else in[t].
class ScanTriangleAreaSum : public TriangleAreaSumPass {
public:
    explicit ScanTriangleAreaSum(nq::render::Device& device);
    ~ScanTriangleAreaSum() override;
};

// out[t] = in[t] / in[last], or 0 when the total is not positive.
class NormalizeTriangleAreaSum : public TriangleAreaSumPass {
public:
    explicit NormalizeTriangleAreaSum(nq::render::Device& device);
    ~NormalizeTriangleAreaSum() override;
};

// The unit normal of each triangle (the fallback for one without area).
class ComputeTriangleNormals : public nq::ComputeShaderWrapperBase {
public:
    explicit ComputeTriangleNormals(nq::render::Device& device);
    ~ComputeTriangleNormals() override;

    void SetConstants(const ComputeTriangleNormalsConstants& constants) { mConstants = constants; }
    void SetIndexes(nq::render::Buffer* buffer, int32_t offset = 0) { mIndexes = {buffer, offset}; }
    void SetPositions(nq::render::Buffer* buffer, int32_t offset = 0) { mPositions = {buffer, offset}; }
    void SetOutTriangleNormals(nq::render::Buffer* buffer, int32_t offset = 0) { mOutput = {buffer, offset}; }

    nq::render::DefineSet GetDefines() override { return {}; }
    void DefineRootSignature(nq::render::RootSignature& rootSignature) override;
    void DeclareParametersUsing(ParametersUsing& parametersUsing) override;
    void SetRootParameters(nq::render::GraphicsAndComputeCommandEncoderBase& encoder) override;

private:
    ComputeTriangleNormalsConstants mConstants;
    nq::DynamicConstantsBuffer mConstantsBuffer;
    MeshBufferBinding mIndexes;
    MeshBufferBinding mPositions;
    MeshBufferBinding mOutput;
};

class MeshPreparer {
public:
    // Makes the wrappers and the hierarchy builder, which probes the GPU's
    // wave lane count on the calling thread's bound render context.
    explicit MeshPreparer(nq::render::Device& device);
    ~MeshPreparer();

    MeshPreparer(const MeshPreparer&) = delete;
    MeshPreparer& operator=(const MeshPreparer&) = delete;

    // Records the preparation of the mesh placed by `model`: positions
    // transformed into ModelPositions; with three indices or more the
    // indices, area sums, normals and hierarchy too. The data is copied into
    // upload buffers while recording; the caller's mesh is not kept. Nothing
    // is recorded for a mesh without positions.
    void PrepareMesh(nq::CommandListWrapper& list, std::span<const glm::vec4> positions,
                     std::span<const uint32_t> indices, const glm::mat4& model);

    // PrepareMesh, unless the results held were prepared from the same
    // positions, indices and matrix (compared by their bytes): then nothing
    // is recorded and those results serve. True when a preparation was
    // recorded. Results are held only once the command list of `list` that
    // recorded them was submitted and then destroyed (its finished
    // callbacks ran); a list destroyed without being submitted leaves
    // nothing held, nor does a call that throws.
    bool PrepareMeshIfChanged(nq::CommandListWrapper& list, std::span<const glm::vec4> positions,
                              std::span<const uint32_t> indices, const glm::mat4& model);
    // Whether the last PrepareMeshIfChanged served the held results.
    bool LastCallReused() const noexcept { return mReused; }
    // Lets the next PrepareMeshIfChanged prepare whatever it is given.
    void ForgetPreparation() noexcept {
        mPrepared.reset();
        mRecorded.reset();
    }

    // Results for the passes that follow; null until made.
    nq::render::Buffer* GetPositions() const noexcept { return mPositions.get(); }
    nq::render::Buffer* GetIndexes() const noexcept { return mIndexes.get(); }
    nq::render::Buffer* GetTriangleAreaSum() const noexcept { return mTriangleAreaSum.get(); }
    nq::render::Buffer* GetTriangleNormals() const noexcept { return mTriangleNormals.get(); }
    nq::render::Buffer* GetNodes() const noexcept;
    // Scan passes of the last preparation (0 for one triangle).
    int32_t GetScanPassCount() const noexcept { return mScanPassCount; }

private:
    // What placed the results held: 128-bit hashes of the positions' and
    // indices' bytes, their counts and the matrix's bits.
    struct PreparedKey {
        std::array<uint64_t, 2> positions{};
        std::array<uint64_t, 2> indices{};
        size_t positionCount = 0;
        size_t indexCount = 0;
        std::array<uint32_t, 16> model{};
        bool operator==(const PreparedKey&) const = default;
    };

    // A preparation recorded by PrepareMeshIfChanged whose list has not yet
    // been destroyed; the list's finished callback says whether it ran.
    struct RecordedPreparation {
        PreparedKey key;
        bool finished = false;
        bool ran = false;
    };

    void HandOverResults(nq::CommandListWrapper& list);
    // Holds the recorded preparation's key once its list ran; forgets it
    // once its list was dropped.
    void SettleRecordedPreparation() noexcept;

    nq::render::Device* mDevice;
    std::unique_ptr<TransformPosition> mTransformPosition;
    std::unique_ptr<ComputeTriangleAreas> mComputeTriangleAreas;
    std::unique_ptr<ScanTriangleAreaSum> mScanTriangleAreaSum;
    std::unique_ptr<NormalizeTriangleAreaSum> mNormalizeTriangleAreaSum;
    std::unique_ptr<ComputeTriangleNormals> mComputeTriangleNormals;
    std::unique_ptr<nq::LBVHBuilder> mLBVHBuilder;
    nq::render::UniquePtr<nq::render::Buffer> mUploadVertexes;
    nq::render::UniquePtr<nq::render::Buffer> mPositions;
    nq::render::UniquePtr<nq::render::Buffer> mTriangleNormals;
    nq::render::UniquePtr<nq::render::Buffer> mTriangleAreaSum;
    nq::render::UniquePtr<nq::render::Buffer> mTriangleAreaSumTemp;
    nq::render::UniquePtr<nq::render::Buffer> mUploadIndexes;
    nq::render::UniquePtr<nq::render::Buffer> mIndexes;
    int32_t mScanPassCount = 0;
    std::optional<PreparedKey> mPrepared;
    // Shared with the recording list's finished callback, which only holds
    // it weakly: a list outliving the preparer changes nothing.
    std::shared_ptr<RecordedPreparation> mRecorded;
    bool mReused = false;
};

#pragma once

// The compute passes of one batch of wires: ComputeWire grows the wires and
// writes their dots; PlaceTubes places their tubes in the order of the
// wires' batch indices and counts their vertices and indices;
// CalcGeometryArgs turns the number of wires written into the dispatch
// arguments of GenerateTube, which sweeps the dots into tube vertices and
// indices where PlaceTubes put them; CalcDrawArgs turns the number of
// indices into the arguments of an indexed indirect draw. Counts stay on the
// GPU.
//
// Callers set the inputs as plain members before each recording operation;
// they stay set for the next one. Same ownership and thread rules as every
// shader wrapper: one render context, one thread at a time.

#include <cstdint>
#include <string_view>

#include <PackedParameters.h>

#include <PluginBase/RenderUtils/ComputeShaderWrapperBase.h>
#include <PluginBase/RenderUtils/DynamicConstantsBuffer.h>

#include "WireRecords.h"

// The constant slot of the packed parameter block, for every pass that binds
// it (the wire passes and the draws): the generated block with room to grow.
inline constexpr int32_t kAllParametersSlotSize = 1024;
static_assert(kAllParametersSize <= kAllParametersSlotSize);

// Every pass of the wires and the frame keeps its constants in a
// DynamicConstantsBuffer that starts with this many slots (it grows when a
// frame records more dispatches); most passes' constants fit a slot this large.
inline constexpr int32_t kPassConstantsSlotCount = 16;
inline constexpr int32_t kPassConstantsSlotSize = 256;

// A buffer binding: the buffer and the byte offset of the view.
struct WireBufferBinding {
    nq::render::Buffer* buffer = nullptr;
    int32_t offset = 0;
};

class ComputeWire : public nq::ComputeShaderWrapperBase {
public:
    // The seed surface of a variant.
    static constexpr int32_t kModelSphere = 0;
    static constexpr int32_t kModelBox = 1;
    static constexpr int32_t kModelMesh = 2;

    explicit ComputeWire(nq::render::Device& device);
    ~ComputeWire() override;

    void SetModelType(int32_t modelType) { mModelType = modelType; }
    void SetUseTexCoords(bool use) { mUseTexCoords = use; }
    int32_t GetModelType() const noexcept { return mModelType; }
    bool GetUseTexCoords() const noexcept { return mUseTexCoords; }

    // The variant reads the source and model-texture images.
    bool UsesTextures() const noexcept;
    // The variant seeds on a triangle mesh.
    bool UsesMesh() const noexcept;
    // The variant reads the mesh's texture coordinates.
    bool UsesMeshTexCoords() const noexcept;

    void SetAllParameters(const AllParameters& parameters) { mAllParameters = parameters; }
    // Refuses constants of a batch with wires and no dots per wire.
    void SetBatchConstants(const WireBatchConstants& constants);
    void SetWireConstants(const WireConstants& constants) { mWireConstants = constants; }
    void SetSampler(const nq::render::SamplerDescription& sampler) { mSampler = sampler; }

    void SetRamps(nq::render::Texture* texture) { mRamps = texture; }
    void SetGradients(nq::render::Texture* texture) { mGradients = texture; }
    void SetGradientTexture(nq::render::Texture* texture) { mGradientTexture = texture; }
    void SetSource(nq::render::Texture* texture) { mSource = texture; }
    void SetModelTexture(nq::render::Texture* texture) { mModelTexture = texture; }

    void SetWireCounters(nq::render::Buffer* buffer, int32_t offset = 0) { mWireCounters = {buffer, offset}; }
    void SetOutputWires(nq::render::Buffer* buffer, int32_t offset = 0) { mOutputWires = {buffer, offset}; }
    void SetOutputWireDots(nq::render::Buffer* buffer, int32_t offset = 0) { mOutputWireDots = {buffer, offset}; }
    void SetObjModelIndexes(nq::render::Buffer* buffer, int32_t offset = 0) { mObjModelIndexes = {buffer, offset}; }
    void SetObjModelPositions(nq::render::Buffer* buffer, int32_t offset = 0) {
        mObjModelPositions = {buffer, offset};
    }
    void SetObjModelTriangleAreaSum(nq::render::Buffer* buffer, int32_t offset = 0) {
        mObjModelTriangleAreaSum = {buffer, offset};
    }
    void SetObjModelLBVHNodes(nq::render::Buffer* buffer, int32_t offset = 0) {
        mObjModelLBVHNodes = {buffer, offset};
    }
    void SetObjModelTexCoords(nq::render::Buffer* buffer, int32_t offset = 0) {
        mObjModelTexCoords = {buffer, offset};
    }

    nq::render::DefineSet GetDefines() override;
    void DefineRootSignature(nq::render::RootSignature& rootSignature) override;
    void DeclareParametersUsing(ParametersUsing& parametersUsing) override;
    void SetRootParameters(nq::render::GraphicsAndComputeCommandEncoderBase& encoder) override;

private:
    int32_t mModelType = kModelSphere;
    bool mUseTexCoords = false;
    AllParameters mAllParameters{};
    WireBatchConstants mBatchConstants;
    WireConstants mWireConstants;
    nq::DynamicConstantsBuffer mAllParametersBuffer;
    nq::DynamicConstantsBuffer mBatchConstantsBuffer;
    nq::DynamicConstantsBuffer mWireConstantsBuffer;
    nq::render::SamplerDescription mSampler;
    nq::render::Texture* mRamps = nullptr;
    nq::render::Texture* mGradients = nullptr;
    nq::render::Texture* mGradientTexture = nullptr;
    nq::render::Texture* mSource = nullptr;
    nq::render::Texture* mModelTexture = nullptr;
    WireBufferBinding mWireCounters;
    WireBufferBinding mOutputWires;
    WireBufferBinding mOutputWireDots;
    WireBufferBinding mObjModelIndexes;
    WireBufferBinding mObjModelPositions;
    WireBufferBinding mObjModelTriangleAreaSum;
    WireBufferBinding mObjModelLBVHNodes;
    WireBufferBinding mObjModelTexCoords;
};

// A one-thread pass that reads a counters record and writes an arguments
// record; CalcGeometryArgs and CalcDrawArgs differ only in names and
// bindings.
class CalcArgsWrapperBase : public nq::ComputeShaderWrapperBase {
public:
    ~CalcArgsWrapperBase() override;

    void SetInput(nq::render::Buffer* buffer, int32_t offset = 0) { mInput = {buffer, offset}; }
    void SetOutput(nq::render::Buffer* buffer, int32_t offset = 0) { mOutput = {buffer, offset}; }

    nq::render::DefineSet GetDefines() override { return {}; }
    void DefineRootSignature(nq::render::RootSignature& rootSignature) override;
    void DeclareParametersUsing(ParametersUsing& parametersUsing) override;
    void SetRootParameters(nq::render::GraphicsAndComputeCommandEncoderBase& encoder) override;

protected:
    CalcArgsWrapperBase(nq::render::Device& device, std::string_view name, std::string_view inputName,
                        int32_t inputBinding, std::string_view outputName, int32_t outputBinding);

private:
    std::string_view mInputName;
    int32_t mInputBinding;
    std::string_view mOutputName;
    int32_t mOutputBinding;
    WireBufferBinding mInput;
    WireBufferBinding mOutput;
};

// WireCounters -> the dispatch arguments of GenerateTube.
class CalcGeometryArgs : public CalcArgsWrapperBase {
public:
    explicit CalcGeometryArgs(nq::render::Device& device);
    ~CalcGeometryArgs() override;
};

// VertIndCounters -> the indexed indirect draw arguments.
class CalcDrawArgs : public CalcArgsWrapperBase {
public:
    explicit CalcDrawArgs(nq::render::Device& device);
    ~CalcDrawArgs() override;
};

// One group: files the written wire records by batch index (WireSlots, one
// entry per wire of the batch), then writes a TubePlacement for every
// written wire in batch-index order and the tubes' totals to VertIndCounters.
class PlaceTubes : public nq::ComputeShaderWrapperBase {
public:
    // The threads of its one group: Dispatch(list, kGroupSize, 1, 1).
    static constexpr int32_t kGroupSize = 256;

    explicit PlaceTubes(nq::render::Device& device);
    ~PlaceTubes() override;

    void SetConstants(const TubePlacementConstants& constants) { mConstants = constants; }

    void SetWireCounters(nq::render::Buffer* buffer, int32_t offset = 0) { mWireCounters = {buffer, offset}; }
    void SetWires(nq::render::Buffer* buffer, int32_t offset = 0) { mWires = {buffer, offset}; }
    void SetWireSlots(nq::render::Buffer* buffer, int32_t offset = 0) { mWireSlots = {buffer, offset}; }
    void SetTubePlacements(nq::render::Buffer* buffer, int32_t offset = 0) { mTubePlacements = {buffer, offset}; }
    void SetVertIndCounters(nq::render::Buffer* buffer, int32_t offset = 0) { mVertIndCounters = {buffer, offset}; }

    nq::render::DefineSet GetDefines() override { return {}; }
    void DefineRootSignature(nq::render::RootSignature& rootSignature) override;
    void DeclareParametersUsing(ParametersUsing& parametersUsing) override;
    void SetRootParameters(nq::render::GraphicsAndComputeCommandEncoderBase& encoder) override;

private:
    TubePlacementConstants mConstants;
    nq::DynamicConstantsBuffer mConstantsBuffer;
    WireBufferBinding mWireCounters;
    WireBufferBinding mWires;
    WireBufferBinding mWireSlots;
    WireBufferBinding mTubePlacements;
    WireBufferBinding mVertIndCounters;
};

class GenerateTube : public nq::ComputeShaderWrapperBase {
public:
    explicit GenerateTube(nq::render::Device& device);
    ~GenerateTube() override;

    void SetAllParameters(const AllParameters& parameters) { mAllParameters = parameters; }
    void SetGeometryConstants(const GeometryConstants& constants) { mGeometryConstants = constants; }

    void SetWireCounters(nq::render::Buffer* buffer, int32_t offset = 0) { mWireCounters = {buffer, offset}; }
    void SetWires(nq::render::Buffer* buffer, int32_t offset = 0) { mWires = {buffer, offset}; }
    void SetWireDots(nq::render::Buffer* buffer, int32_t offset = 0) { mWireDots = {buffer, offset}; }
    void SetTubePlacements(nq::render::Buffer* buffer, int32_t offset = 0) { mTubePlacements = {buffer, offset}; }
    void SetOutputVertexes(nq::render::Buffer* buffer, int32_t offset = 0) { mOutputVertexes = {buffer, offset}; }
    void SetOutputIndexes(nq::render::Buffer* buffer, int32_t offset = 0) { mOutputIndexes = {buffer, offset}; }

    nq::render::DefineSet GetDefines() override { return {}; }
    void DefineRootSignature(nq::render::RootSignature& rootSignature) override;
    void DeclareParametersUsing(ParametersUsing& parametersUsing) override;
    void SetRootParameters(nq::render::GraphicsAndComputeCommandEncoderBase& encoder) override;

private:
    AllParameters mAllParameters{};
    GeometryConstants mGeometryConstants;
    nq::DynamicConstantsBuffer mAllParametersBuffer;
    nq::DynamicConstantsBuffer mGeometryConstantsBuffer;
    WireBufferBinding mWireCounters;
    WireBufferBinding mWires;
    WireBufferBinding mWireDots;
    WireBufferBinding mTubePlacements;
    WireBufferBinding mOutputVertexes;
    WireBufferBinding mOutputIndexes;
};

/*
 * Wraps the wire effect's compute kernels, declaring for each one its root signature, the
 * resources it reads and writes, and its encoder bindings. ComputeWire writes _WireCounters,
 * _OutputWires and _OutputWireDots. PlaceTubes reads counters and wires and writes _TubePlacements
 * and _VertIndCounters, and GenerateTube reads those placements with the wires and dots to write
 * vertices and indices. CalcGeometryArgs and CalcDrawArgs each turn one counters buffer into one
 * output buffer. Each SetRootParameters passes root indices in the order its DefineRootSignature
 * adds parameters, and ComputeWire's model type and texture-coordinate setting decide which
 * parameters exist.
 */
#include "WireWrappers.h"

#include <PluginBase/Exception.h>

using nq::render::DescriptorRangeDescription;
using nq::render::DescriptorRangeType;
using nq::render::ShaderType;
using nq::render::ShaderVisibility;

namespace {

// Puts one single-descriptor range in its own table visible to every stage; ComputeWire uses it
// for the sampler and for each texture.
void AddTable(nq::render::RootSignature& rootSignature, DescriptorRangeType type, int32_t shaderRegister,
              int32_t binding) {
    DescriptorRangeDescription range;
    range.type = type;
    range.count = 1;
    range.baseRegister = shaderRegister;
    range.vulkanBinding = binding;
    rootSignature.AddDescriptorTable({range}, ShaderVisibility::All);
}

// Register and binding of one resource of a ComputeWire variant.
struct Slot {
    int32_t shaderRegister;
    int32_t binding;
};

// Bindings of the resources of one ComputeWire variant; the root order is
// fixed: sampler, _Ramps, _Gradients, _GradientTexture, the three outputs,
// then _Source and _ModelTexture (with textures), then the mesh buffers.
struct ComputeWireLayout {
    Slot sampler;
    Slot ramps;
    Slot gradients;
    Slot gradientTexture;
    // The three unordered-access outputs, in kOutputNames order.
    Slot outputs[3];
    // These stay at zero in variants without textures and are read only when UsesTextures holds.
    Slot source;
    Slot modelTexture;
    Slot mesh[5];  // indexes, positions, area sums, nodes, texture coordinates
};

// Register numbers count separately per kind, so textures shift when other inputs take the lower
// t-registers. Without mesh or textures, _Ramps, _Gradients and _GradientTexture are t0, t1 and
// t2. With textures, _Source and _ModelTexture take t2 and t3, and _GradientTexture moves to t4.
// With a mesh, the mesh buffers take t0 to t3 (t4 for texture coordinates), and _Ramps starts at
// t4 or t5. Bindings 0 to 2 belong to the three constant buffers.
ComputeWireLayout GetComputeWireLayout(bool mesh, bool textures) {
    if (!mesh && !textures) {
        return {{0, 10}, {0, 3}, {1, 4}, {2, 8}, {{0, 11}, {1, 12}, {2, 13}}, {}, {}, {}};
    }
    if (!mesh) {
        return {{0, 10}, {0, 3}, {1, 4}, {4, 8}, {{0, 11}, {1, 12}, {2, 13}}, {2, 6}, {3, 7}, {}};
    }
    if (!textures) {
        return {{0, 14}, {4, 7}, {5, 8}, {6, 12}, {{0, 15}, {1, 16}, {2, 17}}, {}, {},
                {{0, 3}, {1, 4}, {2, 5}, {3, 6}, {}}};
    }
    return {{0, 15}, {5, 8}, {6, 9}, {9, 13}, {{0, 16}, {1, 17}, {2, 18}}, {7, 11}, {8, 12},
            {{0, 3}, {1, 4}, {2, 5}, {3, 6}, {4, 7}}};
}

// Shader names, in the order of ComputeWireLayout's output and mesh slots and of the binding
// arrays below.
constexpr std::string_view kOutputNames[3] = {"_WireCounters", "_OutputWires", "_OutputWireDots"};
constexpr std::string_view kMeshNames[5] = {"_ObjModelIndexes", "_ObjModelPositions", "_ObjModelTriangleAreaSum",
                                            "_ObjModelLBVHNodes", "_ObjModelTexCoords"};

}  // namespace

// Three constant buffers fill root slots 0 to 2; the WireConstants slots are 512 bytes, enough for
// the 320-byte record.
ComputeWire::ComputeWire(nq::render::Device& device)
    : ComputeShaderWrapperBase(device, "ComputeWire", 256, 1, 1),
      mAllParametersBuffer(device, "AllParameters", kAllParametersSlotSize, kPassConstantsSlotCount),
      mBatchConstantsBuffer(device, "WireBatchConstants", kPassConstantsSlotSize, kPassConstantsSlotCount),
      mWireConstantsBuffer(device, "WireConstants", 512, kPassConstantsSlotCount) {
    // Point filtering with clamped addressing: each lookup reads one texel, and coordinates
    // outside the texture take the edge texel instead of wrapping.
    mSampler.minFilter = nq::render::FilterType::Point;
    mSampler.magFilter = nq::render::FilterType::Point;
    mSampler.mipFilter = nq::render::FilterType::Point;
    mSampler.maxAnisotropy = 1;
    mSampler.addressU = nq::render::TextureAddressMode::Clamp;
    mSampler.addressV = nq::render::TextureAddressMode::Clamp;
    mSampler.addressW = nq::render::TextureAddressMode::Clamp;
}

ComputeWire::~ComputeWire() = default;

// Texture inputs are bound only for the sphere, box and mesh models, and only when texture
// coordinates are on.
bool ComputeWire::UsesTextures() const noexcept {
    return mUseTexCoords && (mModelType == kModelSphere || mModelType == kModelBox || mModelType == kModelMesh);
}

bool ComputeWire::UsesMesh() const noexcept {
    return mModelType == kModelMesh;
}

// Decides whether the fifth mesh buffer, the texture coordinates, is bound.
bool ComputeWire::UsesMeshTexCoords() const noexcept {
    return mModelType == kModelMesh && mUseTexCoords;
}

// Model types other than the three named add no model define; texture coordinates add their define
// whatever the model.
nq::render::DefineSet ComputeWire::GetDefines() {
    nq::render::DefineSet defines;
    switch (mModelType) {
        case kModelSphere:
            defines.insert("NQ_MODEL_TYPE=SPHERE");
            break;
        case kModelBox:
            defines.insert("NQ_MODEL_TYPE=BOX");
            break;
        case kModelMesh:
            defines.insert("NQ_MODEL_TYPE=OBJ");
            break;
        default:
            break;
    }
    if (mUseTexCoords) {
        defines.insert("NQ_USE_TEX_COORDS=1");
    }
    return defines;
}

// Root parameters are appended in a fixed order. This gives indices 0 to 2 for the constants, 3
// for the sampler, 4 to 6 for _Ramps, _Gradients and _GradientTexture, and 7 to 9 for the outputs,
// then textures and mesh buffers from 10. SetRootParameters uses the same indices.
void ComputeWire::DefineRootSignature(nq::render::RootSignature& rootSignature) {
    const ComputeWireLayout layout = GetComputeWireLayout(UsesMesh(), UsesTextures());
    rootSignature.AddConstantBufferView(0, 0, ShaderVisibility::All);
    rootSignature.AddConstantBufferView(1, 1, ShaderVisibility::All);
    rootSignature.AddConstantBufferView(2, 2, ShaderVisibility::All);
    AddTable(rootSignature, DescriptorRangeType::Sampler, layout.sampler.shaderRegister, layout.sampler.binding);
    AddTable(rootSignature, DescriptorRangeType::ShaderResourceTexture, layout.ramps.shaderRegister,
             layout.ramps.binding);
    AddTable(rootSignature, DescriptorRangeType::ShaderResourceTexture, layout.gradients.shaderRegister,
             layout.gradients.binding);
    AddTable(rootSignature, DescriptorRangeType::ShaderResourceTexture, layout.gradientTexture.shaderRegister,
             layout.gradientTexture.binding);
    for (const Slot& output : layout.outputs) {
        rootSignature.AddUnorderedAccessBufferView(output.shaderRegister, output.binding, ShaderVisibility::All);
    }
    if (UsesTextures()) {
        AddTable(rootSignature, DescriptorRangeType::ShaderResourceTexture, layout.source.shaderRegister,
                 layout.source.binding);
        AddTable(rootSignature, DescriptorRangeType::ShaderResourceTexture, layout.modelTexture.shaderRegister,
                 layout.modelTexture.binding);
    }
    if (UsesMesh()) {
        // The texture-coordinate buffer comes last, so dropping it leaves the other four slots in
        // place.
        const int count = UsesMeshTexCoords() ? 5 : 4;
        for (int i = 0; i < count; ++i) {
            rootSignature.AddShaderResourceBufferView(layout.mesh[i].shaderRegister, layout.mesh[i].binding,
                                                      ShaderVisibility::All);
        }
    }
}

// Declares resources under the same variant conditions as DefineRootSignature, so a texture or
// buffer that the signature leaves out is not declared either.
void ComputeWire::DeclareParametersUsing(ParametersUsing& parametersUsing) {
    parametersUsing.UseShaderResourceTexture("_Ramps", mRamps, ShaderType::Compute);
    parametersUsing.UseShaderResourceTexture("_Gradients", mGradients, ShaderType::Compute);
    parametersUsing.UseShaderResourceTexture("_GradientTexture", mGradientTexture, ShaderType::Compute);
    if (UsesTextures()) {
        parametersUsing.UseShaderResourceTexture("_Source", mSource, ShaderType::Compute);
        parametersUsing.UseShaderResourceTexture("_ModelTexture", mModelTexture, ShaderType::Compute);
    }
    if (UsesMesh()) {
        const WireBufferBinding* mesh[5] = {&mObjModelIndexes, &mObjModelPositions, &mObjModelTriangleAreaSum,
                                            &mObjModelLBVHNodes, &mObjModelTexCoords};
        const int count = UsesMeshTexCoords() ? 5 : 4;
        for (int i = 0; i < count; ++i) {
            parametersUsing.UseShaderResourceBuffer(kMeshNames[i], mesh[i]->buffer, ShaderType::Compute);
        }
    }
    const WireBufferBinding* outputs[3] = {&mWireCounters, &mOutputWires, &mOutputWireDots};
    for (int i = 0; i < 3; ++i) {
        parametersUsing.UseUnorderedAccessBuffer(kOutputNames[i], outputs[i]->buffer, ShaderType::Compute);
    }
}

// A batch with no wires may carry 0 dots per wire; any other batch must carry the plan's count.
void ComputeWire::SetBatchConstants(const WireBatchConstants& constants) {
    // The kernel reserves at most the plan's dots per wire: constants that
    // leave it out would let no wire of the batch reserve a dot.
    if (constants.mBatchIndexCount > 0 && constants.mDotsPerWire == 0) {
        // The last index is computed in 64 bits so that an offset near the int32 maximum does not
        // overflow the message.
        NQ_THROW("The batch of wires {} to {} has no dots per wire: its constants must carry the plan's count",
                 constants.mBatchIndexOffset, int64_t{constants.mBatchIndexOffset} + constants.mBatchIndexCount - 1);
    }
    mBatchConstants = constants;
}

void ComputeWire::SetRootParameters(nq::render::GraphicsAndComputeCommandEncoderBase& encoder) {
    // Constant records go to root slots 0 to 2 in the order AllParameters, WireBatchConstants,
    // WireConstants, matching registers 0 to 2 from DefineRootSignature.
    nq::SetRootConstant(encoder, mAllParametersBuffer, 0, mAllParameters);
    nq::SetRootConstant(encoder, mBatchConstantsBuffer, 1, mBatchConstants);
    nq::SetRootConstant(encoder, mWireConstantsBuffer, 2, mWireConstants);
    ShaderWrapperBase::SetSampler(encoder, 3, mSampler);
    SetShaderResourceTexture(encoder, "_Ramps", 4, mRamps);
    SetShaderResourceTexture(encoder, "_Gradients", 5, mGradients);
    SetShaderResourceTexture(encoder, "_GradientTexture", 6, mGradientTexture);
    const WireBufferBinding* outputs[3] = {&mWireCounters, &mOutputWires, &mOutputWireDots};
    for (uint32_t i = 0; i < 3; ++i) {
        // Each buffer is bound from its binding's stored offset rather than from the buffer's
        // start.
        SetUnorderedAccessBuffer(encoder, kOutputNames[i], 7 + i, outputs[i]->buffer, outputs[i]->offset);
    }
    // Starts after the three constants, the sampler, three textures and three outputs, and
    // advances only for parameters the variant has, as in DefineRootSignature.
    uint32_t rootIndex = 10;
    if (UsesTextures()) {
        SetShaderResourceTexture(encoder, "_Source", rootIndex++, mSource);
        SetShaderResourceTexture(encoder, "_ModelTexture", rootIndex++, mModelTexture);
    }
    if (UsesMesh()) {
        const WireBufferBinding* mesh[5] = {&mObjModelIndexes, &mObjModelPositions, &mObjModelTriangleAreaSum,
                                            &mObjModelLBVHNodes, &mObjModelTexCoords};
        const int count = UsesMeshTexCoords() ? 5 : 4;
        for (int i = 0; i < count; ++i) {
            SetShaderResourceBuffer(encoder, kMeshNames[i], rootIndex++, mesh[i]->buffer, mesh[i]->offset);
        }
    }
}

// Base of the kernels that read one buffer and write one; derived classes pick only the shader
// names and the two Vulkan bindings.
CalcArgsWrapperBase::CalcArgsWrapperBase(nq::render::Device& device, std::string_view name,
                                         std::string_view inputName, int32_t inputBinding,
                                         std::string_view outputName, int32_t outputBinding)
    : ComputeShaderWrapperBase(device, name, 1, 1, 1),
      mInputName(inputName),
      mInputBinding(inputBinding),
      mOutputName(outputName),
      mOutputBinding(outputBinding) {}

CalcArgsWrapperBase::~CalcArgsWrapperBase() = default;

// Both views use register 0, one as t0 and one as u0, at root indices 0 and 1.
void CalcArgsWrapperBase::DefineRootSignature(nq::render::RootSignature& rootSignature) {
    rootSignature.AddShaderResourceBufferView(0, mInputBinding, ShaderVisibility::All);
    rootSignature.AddUnorderedAccessBufferView(0, mOutputBinding, ShaderVisibility::All);
}

void CalcArgsWrapperBase::DeclareParametersUsing(ParametersUsing& parametersUsing) {
    parametersUsing.UseShaderResourceBuffer(mInputName, mInput.buffer, ShaderType::Compute);
    parametersUsing.UseUnorderedAccessBuffer(mOutputName, mOutput.buffer, ShaderType::Compute);
}

void CalcArgsWrapperBase::SetRootParameters(nq::render::GraphicsAndComputeCommandEncoderBase& encoder) {
    SetShaderResourceBuffer(encoder, mInputName, 0, mInput.buffer, mInput.offset);
    SetUnorderedAccessBuffer(encoder, mOutputName, 1, mOutput.buffer, mOutput.offset);
}

// The bindings are 0 and 1 here and 2 and 3 in CalcDrawArgs, so the two kernels' Vulkan bindings
// stay apart.
CalcGeometryArgs::CalcGeometryArgs(nq::render::Device& device)
    : CalcArgsWrapperBase(device, "CalcGeometryArgs", "_WireCounters", 0, "_OutputGeometryArgs", 1) {}

CalcGeometryArgs::~CalcGeometryArgs() = default;

CalcDrawArgs::CalcDrawArgs(nq::render::Device& device)
    : CalcArgsWrapperBase(device, "CalcDrawArgs", "_VertIndCounters", 2, "_OutputDrawArgs", 3) {}

CalcDrawArgs::~CalcDrawArgs() = default;

// Writes _TubePlacements, which GenerateTube reads, so this pass runs before GenerateTube on the
// same batch.
PlaceTubes::PlaceTubes(nq::render::Device& device)
    : ComputeShaderWrapperBase(device, "PlaceTubes", kGroupSize, 1, 1),
      mConstantsBuffer(device, "TubePlacementConstants", kPassConstantsSlotSize, kPassConstantsSlotCount) {}

PlaceTubes::~PlaceTubes() = default;

// Binding 0 is the constant buffer, 1 and 2 are the read buffers, and 3 to 5 are the written ones;
// root indices follow the same order.
void PlaceTubes::DefineRootSignature(nq::render::RootSignature& rootSignature) {
    rootSignature.AddConstantBufferView(0, 0, ShaderVisibility::All);
    rootSignature.AddShaderResourceBufferView(0, 1, ShaderVisibility::All);
    rootSignature.AddShaderResourceBufferView(1, 2, ShaderVisibility::All);
    rootSignature.AddUnorderedAccessBufferView(0, 3, ShaderVisibility::All);
    rootSignature.AddUnorderedAccessBufferView(1, 4, ShaderVisibility::All);
    rootSignature.AddUnorderedAccessBufferView(2, 5, ShaderVisibility::All);
}

void PlaceTubes::DeclareParametersUsing(ParametersUsing& parametersUsing) {
    parametersUsing.UseShaderResourceBuffer("_WireCounters", mWireCounters.buffer, ShaderType::Compute);
    parametersUsing.UseShaderResourceBuffer("_Wires", mWires.buffer, ShaderType::Compute);
    parametersUsing.UseUnorderedAccessBuffer("_WireSlots", mWireSlots.buffer, ShaderType::Compute);
    parametersUsing.UseUnorderedAccessBuffer("_TubePlacements", mTubePlacements.buffer, ShaderType::Compute);
    parametersUsing.UseUnorderedAccessBuffer("_VertIndCounters", mVertIndCounters.buffer, ShaderType::Compute);
}

void PlaceTubes::SetRootParameters(nq::render::GraphicsAndComputeCommandEncoderBase& encoder) {
    nq::SetRootConstant(encoder, mConstantsBuffer, 0, mConstants);
    SetShaderResourceBuffer(encoder, "_WireCounters", 1, mWireCounters.buffer, mWireCounters.offset);
    SetShaderResourceBuffer(encoder, "_Wires", 2, mWires.buffer, mWires.offset);
    SetUnorderedAccessBuffer(encoder, "_WireSlots", 3, mWireSlots.buffer, mWireSlots.offset);
    SetUnorderedAccessBuffer(encoder, "_TubePlacements", 4, mTubePlacements.buffer, mTubePlacements.offset);
    SetUnorderedAccessBuffer(encoder, "_VertIndCounters", 5, mVertIndCounters.buffer, mVertIndCounters.offset);
}

// Reads the batch's counters, wires, dots and tube placements and writes vertices and indices; its
// AllParameters and GeometryConstants buffers fill root slots 0 and 1.
GenerateTube::GenerateTube(nq::render::Device& device)
    : ComputeShaderWrapperBase(device, "GenerateTube", 256, 1, 1),
      mAllParametersBuffer(device, "AllParameters", kAllParametersSlotSize, kPassConstantsSlotCount),
      mGeometryConstantsBuffer(device, "GeometryConstants", kPassConstantsSlotSize, kPassConstantsSlotCount) {}

GenerateTube::~GenerateTube() = default;

// Bindings run 0 to 7 in root order: two constant buffers, four read buffers (t0 to t3), then two
// written ones (u0 and u1).
void GenerateTube::DefineRootSignature(nq::render::RootSignature& rootSignature) {
    rootSignature.AddConstantBufferView(0, 0, ShaderVisibility::All);
    rootSignature.AddConstantBufferView(1, 1, ShaderVisibility::All);
    rootSignature.AddShaderResourceBufferView(0, 2, ShaderVisibility::All);
    rootSignature.AddShaderResourceBufferView(1, 3, ShaderVisibility::All);
    rootSignature.AddShaderResourceBufferView(2, 4, ShaderVisibility::All);
    rootSignature.AddShaderResourceBufferView(3, 5, ShaderVisibility::All);
    rootSignature.AddUnorderedAccessBufferView(0, 6, ShaderVisibility::All);
    rootSignature.AddUnorderedAccessBufferView(1, 7, ShaderVisibility::All);
}

void GenerateTube::DeclareParametersUsing(ParametersUsing& parametersUsing) {
    parametersUsing.UseShaderResourceBuffer("_WireCounters", mWireCounters.buffer, ShaderType::Compute);
    parametersUsing.UseShaderResourceBuffer("_Wires", mWires.buffer, ShaderType::Compute);
    parametersUsing.UseShaderResourceBuffer("_WireDots", mWireDots.buffer, ShaderType::Compute);
    parametersUsing.UseShaderResourceBuffer("_TubePlacements", mTubePlacements.buffer, ShaderType::Compute);
    parametersUsing.UseUnorderedAccessBuffer("_OutputVertexes", mOutputVertexes.buffer, ShaderType::Compute);
    parametersUsing.UseUnorderedAccessBuffer("_OutputIndexes", mOutputIndexes.buffer, ShaderType::Compute);
}

// Root indices follow DefineRootSignature's order, and each buffer is bound from its stored
// offset.
void GenerateTube::SetRootParameters(nq::render::GraphicsAndComputeCommandEncoderBase& encoder) {
    nq::SetRootConstant(encoder, mAllParametersBuffer, 0, mAllParameters);
    nq::SetRootConstant(encoder, mGeometryConstantsBuffer, 1, mGeometryConstants);
    SetShaderResourceBuffer(encoder, "_WireCounters", 2, mWireCounters.buffer, mWireCounters.offset);
    SetShaderResourceBuffer(encoder, "_Wires", 3, mWires.buffer, mWires.offset);
    SetShaderResourceBuffer(encoder, "_WireDots", 4, mWireDots.buffer, mWireDots.offset);
    SetShaderResourceBuffer(encoder, "_TubePlacements", 5, mTubePlacements.buffer, mTubePlacements.offset);
    SetUnorderedAccessBuffer(encoder, "_OutputVertexes", 6, mOutputVertexes.buffer, mOutputVertexes.offset);
    SetUnorderedAccessBuffer(encoder, "_OutputIndexes", 7, mOutputIndexes.buffer, mOutputIndexes.offset);
}

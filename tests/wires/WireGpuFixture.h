#pragma once

// The fixture of the wire tests on the Vulkan device: a bound render context,
// the ramps and gradients textures filled from a CPU reference's inputs, an
// empty clip texture, the batch buffers, one batch recorded through the
// wrappers, and read-back.

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <PluginBase/Render/Device.h>
#include <PluginBase/RenderUtils/CommandListWrapper.h>

#include "PipelineTestHelpers.h"
#include "WireBatchPlan.h"
#include "WireReference.h"
#include "WireWrappers.h"

namespace wiretest {

using namespace nq::render;

// One wire as the GPU wrote it: its record and its dots; globalIndex is the
// batch's first wire plus the record's batch index, where a test sets it.
struct GpuWire {
    Wire record;
    std::vector<WireDot> dots;
    uint32_t globalIndex = 0;
};

class WireGpuTest : public VulkanContextTest {
protected:
    WireGpuTest() : VulkanContextTest("wires") {}

    void SetUp() override {
        VulkanContextTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        mRamps = MakeTexture("RampsTexture", Format::R32Float, wireref::kRampWidth, wireref::kRampRows, false);
        mGradients = MakeTexture("GradientsTexture", Format::R32G32B32A32Float, wireref::kRampWidth,
                                 wireref::kGradientRows, false);
        mEmptyClip = MakeTexture("EmptyClip", Format::R32G32B32A32Float, 1, 1, true);
        mZero = vktest::MakeUploadOf(Device(), std::vector<uint32_t>(4, 0u), {}, "UploadZeroCounters");
        mWireCounters = MakeStorage("WireCounters", 16, false);
        mGeometryArgs = MakeStorage("GeometryIndirectArgs", 16, true);
        mVertIndCounters = MakeStorage("VertIndCounters", 16, false);
        mDrawArgs = MakeStorage("DrawIndirectArgs", 32, true);
        mComputeWire = std::make_unique<ComputeWire>(Device());
        mPlaceTubes = std::make_unique<PlaceTubes>(Device());
        mGeometryArgsPass = std::make_unique<CalcGeometryArgs>(Device());
        mTube = std::make_unique<GenerateTube>(Device());
        mDrawArgsPass = std::make_unique<CalcDrawArgs>(Device());
    }

    void TearDown() override {
        mDrawArgsPass.reset();
        mTube.reset();
        mGeometryArgsPass.reset();
        mPlaceTubes.reset();
        mComputeWire.reset();
        mWires.reset();
        mWireSlots.reset();
        mPlacements.reset();
        mDots.reset();
        mVertices.reset();
        mIndices.reset();
        mDrawArgs.reset();
        mVertIndCounters.reset();
        mGeometryArgs.reset();
        mWireCounters.reset();
        mZero.reset();
        mEmptyClip.reset();
        mGradients.reset();
        mRamps.reset();
        VulkanContextTest::TearDown();
        // Not only no errors: no validation message of any kind.
        if (mLog) {
            const auto messages = mLog->GetMessages();
            EXPECT_TRUE(messages.empty()) << messages.size() << " validation messages, the first: "
                                          << messages.front().id << ": " << messages.front().text;
        }
    }

    UniquePtr<Texture> MakeTexture(const char* name, Format format, int32_t width, int32_t height, bool array) {
        TextureDescription description;
        description.format = format;
        description.width = width;
        description.height = height;
        description.isArray = array;
        return Device().CreateTexture(name, description, HeapType::Default, TextureState::Common);
    }

    UniquePtr<Buffer> MakeStorage(const char* name, uint64_t bytes, bool indirect) {
        BufferUsages usages = {BufferUsage::Storage};
        if (indirect) {
            usages.insert(BufferUsage::Indirect);
        }
        return Device().CreateBuffer(name, std::max<uint64_t>(bytes, 4), HeapType::Default, usages,
                                     BufferState::Common, BufferFlags::AllowUnorderedAccess);
    }

    // A list with the context's heaps, recorded through a wrapper, executed
    // on the context's queue and waited for.
    void Record(const std::function<void(nq::CommandListWrapper&)>& record) {
        auto list = NewList();
        {
            nq::CommandListWrapper wrapper(*list);
            record(wrapper);
            wrapper.EndCopyEncoding();
        }
        Queue().Execute(*list)->Wait();
    }

    void UploadRows(Texture& texture, const void* rows, size_t rowBytes, int32_t rowCount) {
        const SubresourceFootprint footprint = texture.GetSubresourceFootprint({0, 0});
        std::vector<uint8_t> bytes(static_cast<size_t>(footprint.totalBytes), 0);
        for (int32_t y = 0; y < rowCount; ++y) {
            std::memcpy(bytes.data() + static_cast<size_t>(y) * static_cast<size_t>(footprint.rowPitch),
                        static_cast<const uint8_t*>(rows) + static_cast<size_t>(y) * rowBytes, rowBytes);
        }
        auto upload = vktest::MakeUpload(Device(), bytes);
        Record([&](nq::CommandListWrapper& list) { list.CopyToTextureFromBuffer(&texture, {0, 0}, upload.get(), 0); });
    }

    void UploadTextures(const wireref::Inputs& inputs) {
        UploadRows(*mRamps, inputs.ramps.data(), wireref::kRampWidth * sizeof(float), wireref::kRampRows);
        UploadRows(*mGradients, inputs.gradients.data(), wireref::kRampWidth * sizeof(glm::vec4),
                   wireref::kGradientRows);
        const glm::vec4 white(1.0f);
        UploadRows(*mEmptyClip, &white, sizeof(white), 1);
    }

    // Output buffers for `wires` wires of at most `dotsPerWire` dots with R
    // radial segments; the wire pass is told the same dots per wire.
    void SizeBuffers(int64_t wires, int64_t dotsPerWire, int64_t radialSegments) {
        SizeBuffers(wires, wires * dotsPerWire, wires * GetTubeVertexCount(dotsPerWire, radialSegments),
                    wires * GetTubeIndexCount(dotsPerWire, radialSegments));
        mDotsPerWire = static_cast<uint32_t>(dotsPerWire);
    }

    // The output buffers exactly as the frame sizes them from its plan, and
    // the plan's dots per wire for the wire pass. `guardBytes` more bytes
    // follow each buffer's planned size, filled with kGuardWord, so that a
    // test sees any write past the plan (ExpectGuardIntact).
    void SizeBuffers(const WireBatchPlan& plan, uint64_t guardBytes = 0) {
        SizeBuffers(plan.wireElements, plan.dotElements, plan.vertexElements, plan.indexElements, guardBytes);
        mDotsPerWire = static_cast<uint32_t>(plan.dotsPerWire);
    }

    void SizeBuffers(int64_t wires, int64_t dots, int64_t vertices, int64_t indices, uint64_t guardBytes = 0) {
        const auto bytes = [guardBytes](int64_t count, size_t size) {
            return static_cast<uint64_t>(count) * size + guardBytes;
        };
        mWires = MakeStorage("WireBuffer", bytes(wires, sizeof(Wire)), false);
        mWireSlots = MakeStorage("WireSlots", bytes(wires, sizeof(uint32_t)), false);
        mPlacements = MakeStorage("TubePlacements", bytes(wires, sizeof(TubePlacement)), false);
        mDots = MakeStorage("WireDotsBuffer", bytes(dots, sizeof(WireDot)), false);
        mVertices = MakeStorage("Vertexes", bytes(vertices, sizeof(Vertex)), false);
        mIndices = MakeStorage("Indexes", bytes(indices, sizeof(uint32_t)), false);
        if (guardBytes > 0) {
            for (Buffer* buffer : {mWires.get(), mWireSlots.get(), mPlacements.get(), mDots.get(), mVertices.get(),
                                   mIndices.get()}) {
                const std::vector<uint32_t> words(static_cast<size_t>(buffer->GetSize() / 4), kGuardWord);
                auto upload = vktest::MakeUploadOf(Device(), words, {}, "Guard");
                Record([&](nq::CommandListWrapper& list) { list.CopyBuffer(buffer, upload.get()); });
            }
        }
    }

    // Records ComputeWire for wires first .. first + count - 1 of the
    // inputs (sphere or box, texture-coordinate variant, empty layers).
    void RecordWires(nq::CommandListWrapper& list, const wireref::Inputs& inputs, int32_t first, int32_t count) {
        list.CopyBuffer(mWireCounters.get(), mZero.get());
        ComputeWire& pass = *mComputeWire;
        pass.SetModelType(inputs.modelType);
        pass.SetUseTexCoords(true);
        pass.SetAllParameters(inputs.parameters);
        pass.SetBatchConstants({first, count, mDotsPerWire});
        pass.SetWireConstants(inputs.constants);
        SamplerDescription sampler;
        sampler.minFilter = FilterType::Linear;
        sampler.magFilter = FilterType::Linear;
        sampler.mipFilter = FilterType::Linear;
        pass.SetSampler(sampler);
        pass.SetRamps(mRamps.get());
        pass.SetGradients(mGradients.get());
        pass.SetGradientTexture(mGradientImage ? mGradientImage : mEmptyClip.get());
        pass.SetSource(mSourceImage ? mSourceImage : mEmptyClip.get());
        pass.SetModelTexture(mModelTextureImage ? mModelTextureImage : mEmptyClip.get());
        pass.SetWireCounters(mWireCounters.get());
        pass.SetOutputWires(mWires.get());
        pass.SetOutputWireDots(mDots.get());
        pass.Dispatch(list, count, 1, 1);
        mBatchWires = count;
    }

    // Records the four tube passes over the batch in the buffers (of
    // mBatchWires wires).
    void RecordTubes(nq::CommandListWrapper& list, const AllParameters& parameters,
                     const GeometryConstants& geometry) {
        mPlaceTubes->SetConstants({mBatchWires, parameters.wire_wireSegments});
        mPlaceTubes->SetWireCounters(mWireCounters.get());
        mPlaceTubes->SetWires(mWires.get());
        mPlaceTubes->SetWireSlots(mWireSlots.get());
        mPlaceTubes->SetTubePlacements(mPlacements.get());
        mPlaceTubes->SetVertIndCounters(mVertIndCounters.get());
        mPlaceTubes->Dispatch(list, PlaceTubes::kGroupSize, 1, 1);
        mGeometryArgsPass->SetInput(mWireCounters.get());
        mGeometryArgsPass->SetOutput(mGeometryArgs.get());
        mGeometryArgsPass->Dispatch(list, 1, 1, 1);
        mTube->SetAllParameters(parameters);
        mTube->SetGeometryConstants(geometry);
        mTube->SetWireCounters(mWireCounters.get());
        mTube->SetWires(mWires.get());
        mTube->SetWireDots(mDots.get());
        mTube->SetTubePlacements(mPlacements.get());
        mTube->SetOutputVertexes(mVertices.get());
        mTube->SetOutputIndexes(mIndices.get());
        mTube->DispatchIndirect(list, *mGeometryArgs, 0);
        mDrawArgsPass->SetInput(mVertIndCounters.get());
        mDrawArgsPass->SetOutput(mDrawArgs.get());
        mDrawArgsPass->Dispatch(list, 1, 1, 1);
    }

    template <typename T>
    std::vector<T> Read(Buffer& buffer, size_t count) {
        auto readback = vktest::MakeReadback(Device(), buffer.GetSize());
        auto list = Queue().CreateCommandList("read-back");
        {
            auto copy = list->CreateCopyCommandEncoder();
            copy->BufferTransitionBarrier(buffer, BufferState::CopySource, PipelineStage::AllCommands,
                                          PipelineStage::Transfer);
            vktest::BeginReadback(*copy, *readback);
            copy->CopyBuffer(*readback, buffer);
            vktest::EndReadback(*copy, *readback);
            copy->EndEncoding();
        }
        Queue().Execute(*list)->Wait();
        auto values = vktest::ReadAs<T>(*readback);
        values.resize(std::min(values.size(), count));
        return values;
    }

    // Every word of `buffer` from `plannedBytes` on still holds kGuardWord.
    void ExpectGuardIntact(Buffer& buffer, uint64_t plannedBytes, const char* name) {
        const auto words = Read<uint32_t>(buffer, static_cast<size_t>(buffer.GetSize() / 4));
        ASSERT_LT(plannedBytes / 4, words.size()) << name << " has no guard";
        size_t overwritten = 0;
        size_t first = words.size();
        for (size_t i = static_cast<size_t>(plannedBytes / 4); i < words.size(); ++i) {
            if (words[i] != kGuardWord) {
                ++overwritten;
                first = std::min(first, i);
            }
        }
        EXPECT_EQ(overwritten, 0u) << name << ": words written past the planned " << plannedBytes
                                   << " bytes, the first at byte " << 4 * first;
    }

    // The wires of the last batch with their dots, in slot order.
    std::vector<GpuWire> ReadWires() {
        const WireCounters counters = Read<WireCounters>(*mWireCounters, 1).at(0);
        const auto records = Read<Wire>(*mWires, counters.wiresCount);
        const auto dots = Read<WireDot>(*mDots, counters.wireDotsCount);
        std::vector<GpuWire> wires;
        for (const Wire& record : records) {
            GpuWire wire{record, {}, record.batchIndex};
            if (static_cast<uint64_t>(record.dotsOffset) + record.dotsCount <= dots.size()) {
                wire.dots.assign(dots.begin() + record.dotsOffset, dots.begin() + record.dotsOffset + record.dotsCount);
            }
            wires.push_back(std::move(wire));
        }
        return wires;
    }

    // What fills the guard bytes behind a buffer's planned size.
    static constexpr uint32_t kGuardWord = 0x5EA1ED00u;
    // The dots per wire the wire pass is told, as the last SizeBuffers sized.
    uint32_t mDotsPerWire = 0;
    // The source layer's texture when a test gives one; else the empty clip.
    Texture* mSourceImage = nullptr;
    // The gradient image's texture when a test gives one; else the empty clip.
    Texture* mGradientImage = nullptr;
    // The model texture's layer when a test gives one; else the empty clip.
    Texture* mModelTextureImage = nullptr;
    // The wires of the batch in the buffers: the last RecordWires' count, or
    // what a test loaded.
    int32_t mBatchWires = 0;
    UniquePtr<Texture> mRamps;
    UniquePtr<Texture> mGradients;
    UniquePtr<Texture> mEmptyClip;
    UniquePtr<Buffer> mZero;
    UniquePtr<Buffer> mWireCounters;
    UniquePtr<Buffer> mGeometryArgs;
    UniquePtr<Buffer> mVertIndCounters;
    UniquePtr<Buffer> mDrawArgs;
    UniquePtr<Buffer> mWires;
    UniquePtr<Buffer> mWireSlots;
    UniquePtr<Buffer> mPlacements;
    UniquePtr<Buffer> mDots;
    UniquePtr<Buffer> mVertices;
    UniquePtr<Buffer> mIndices;
    std::unique_ptr<ComputeWire> mComputeWire;
    std::unique_ptr<PlaceTubes> mPlaceTubes;
    std::unique_ptr<CalcGeometryArgs> mGeometryArgsPass;
    std::unique_ptr<GenerateTube> mTube;
    std::unique_ptr<CalcDrawArgs> mDrawArgsPass;
};

}  // namespace wiretest

/*
 * Measures the GPU's wave lane count by running a compute probe that writes a single uint32 into a
 * storage buffer. The value is copied into a readback buffer and read on the host. The call blocks
 * until the queue finishes, and it builds the pipeline and both buffers afresh on every call.
 */
#include <PluginBase/RenderUtils/WaveGetLaneCount.h>

#include <cstring>

#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/CommandEncoder.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/CommandQueue.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/RenderUtils/ComputeShaderWrapperBase.h>

namespace nq {

namespace {

constexpr const char* kProbeName = "WaveGetLaneCount";

// The probe's root signature has one unordered-access buffer at slot 0, which is the only
// parameter the dispatch binds.
ComputePipelineObjects CreateProbePipeline(render::Device& device) {
    ComputePipelineObjects objects;
    objects.mShaderLibrary = device.CreateShaderLibraryFromEmbeddedData(kProbeName, {});
    objects.mComputeShader = objects.mShaderLibrary->GetShader(render::ShaderType::Compute);
    objects.mRootSignature = device.CreateRootSignature(kProbeName);
    objects.mRootSignature->AddUnorderedAccessBufferView(0, 0, render::ShaderVisibility::All);
    render::ComputePipelineStateDescription description;
    description.mRootSignature = objects.mRootSignature.get();
    description.mComputeShader = objects.mComputeShader.get();
    objects.mPipelineState = device.CreateComputePipelineState(kProbeName, description);
    return objects;
}

}  // namespace

int32_t GetWaveLaneCount(render::Device& device) {
    using render::BufferState;
    using render::PipelineStage;

    const ComputePipelineObjects pipeline = CreateProbePipeline(device);
    // The default-heap buffer receives the GPU write. Host mapping needs a readback-heap buffer,
    // which starts in CopyDest because it is the copy target.
    auto laneCount = device.CreateBuffer("LaneCount", sizeof(uint32_t), render::HeapType::Default,
                                         {render::BufferUsage::Storage}, BufferState::Common,
                                         render::BufferFlags::AllowUnorderedAccess);
    auto readback = device.CreateBuffer("LaneCountReadback", sizeof(uint32_t), render::HeapType::Readback, {},
                                        BufferState::CopyDest, render::BufferFlags::DenyShaderResource);

    render::CommandQueue& queue = *device.GetCurrentThreadContext().mCommandQueue;
    auto list = queue.CreateCommandList(kProbeName);
    {
        auto encoder = list->CreateComputeCommandEncoder();
        // Moves the result buffer to unordered access before the dispatch writes it. Afterwards it
        // moves to copy source, so the copy in the next encoder reads finished data.
        encoder->BufferTransitionBarrier(*laneCount, BufferState::UnorderedAccess, PipelineStage::TopOfPipe,
                                         PipelineStage::ComputeShader);
        encoder->SetPipelineState(*pipeline.mPipelineState);
        encoder->SetRootSignature(*pipeline.mRootSignature);
        encoder->SetRootUnorderedAccessBufferView(0, *laneCount, 0);
        encoder->Dispatch(1, 1, 1, 1, 1, 1);
        encoder->BufferTransitionBarrier(*laneCount, BufferState::CopySource, PipelineStage::ComputeShader,
                                         PipelineStage::Transfer);
        encoder->EndEncoding();
    }
    {
        auto copy = list->CreateCopyCommandEncoder();
        copy->CopyBuffer(*readback, *laneCount);
        // The host reads the result: the copy's write must reach it.
        copy->BufferTransitionBarrier(*readback, BufferState::GenericRead, PipelineStage::Transfer,
                                      PipelineStage::Host);
        copy->EndEncoding();
    }
    // Waits for the GPU so that the mapped readback buffer already holds the written value.
    queue.Execute(*list)->Wait();

    // The value is copied out with memcpy before Unmap, because the mapped pointer is no longer
    // used once it is unmapped.
    uint32_t lanes = 0;
    const void* data = readback->Map(0, sizeof(uint32_t));
    std::memcpy(&lanes, data, sizeof(lanes));
    readback->Unmap();
    return static_cast<int32_t>(lanes);
}

}  // namespace nq

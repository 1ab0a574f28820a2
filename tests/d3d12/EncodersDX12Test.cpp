// The Direct3D 12 encoders on the recording device: the commands recorded for
// the scenes the Vulkan encoder tests draw (a compute pass writing values,
// indirect dispatches, descriptor tables, an indexed indirect draw whose
// arguments a compute pass writes), barrier rules and copies.

#include <PluginBase/Render/DX12/CommandListDX12.h>
#include <PluginBase/Render/DX12/DescriptorHeapDX12.h>
#include <PluginBase/Render/DX12/PipelineStateDX12.h>
#include <PluginBase/Render/DX12/ShaderDX12.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <PluginBase/Render/CommandEncoder.h>
#include <PluginBase/Render/General/DescriptorHeapGeneral.h>

#include "ExpectThrow.h"
#include "RecordingFixture.h"

namespace nq::test {
namespace {

using namespace nq::render;
using Commands = std::vector<std::string>;

// Any bytes in a shader container (the device here reads none of them).
const char kCode[] = "DXBC bytecode";

// Records into one command list on a recording device; Recorded() turns the native list's commands
// into text, so each test checks the exact command sequence its encoder calls produce.
class EncodersDX12Test : public RecordingDX12Test {
protected:
    void SetUp() override {
        MakeRender();
        mQueue = Device().CreateCommandQueue("Queue");
        mList = mQueue->CreateCommandList("List");
        EmbeddedShaderData variant;
        // The same bytes fill three stage slots under different entry names; GetShader by type
        // below draws on these slots.
        variant.mStages[0] = {"VSMain", sizeof(kCode), kCode};
        variant.mStages[1] = {"PSMain", sizeof(kCode), kCode};
        variant.mStages[2] = {"CSMain", sizeof(kCode), kCode};
        mLibrary = std::make_unique<ShaderLibraryFromEmbeddedDataDX12>("Shaders", variant);
    }
    // Releases the list, library and queue before the base teardown, the list first since it came
    // from the queue.
    void TearDown() override {
        mList.reset();
        mLibrary.reset();
        mQueue.reset();
        RecordingDX12Test::TearDown();
    }

    // Valid only while mList is a CommandListDX12; the reference dynamic_cast throws std::bad_cast
    // otherwise.
    Commands Recorded() {
        return nq::d3d12::recording::RecordedCommands(dynamic_cast<CommandListDX12&>(*mList).GetNativeCommandList());
    }
    // A default-heap buffer usable for storage and indirect arguments, starting in Common with
    // unordered access allowed; 256 bytes unless given.
    UniquePtr<Buffer> Storage(const char* name, uint64_t size = 256) {
        return Device().CreateBuffer(name, size, HeapType::Default, {BufferUsage::Storage, BufferUsage::Indirect},
                                     BufferState::Common, BufferFlags::AllowUnorderedAccess);
    }
    // Upload buffers start in GenericRead, the state the barrier rules below hold them to.
    UniquePtr<Buffer> Upload(const char* name, const BufferUsages& usages, uint64_t size = 256) {
        return Device().CreateBuffer(name, size, HeapType::Upload, usages, BufferState::GenericRead,
                                     BufferFlags::None);
    }

    // Owns the root signature and shader next to the pipeline state built from them.
    struct Compute {
        UniquePtr<RootSignature> root;
        UniquePtr<Shader> shader;
        UniquePtr<ComputePipelineState> state;
    };
    // Constants at root 0, values at root 1, as the WriteValues shader declares them.
    Compute MakeWriteValues(const char* name) {
        Compute compute;
        // The root is named after the pipeline plus "Root", which is the name the recorded
        // SetComputeRootSignature shows.
        compute.root = Device().CreateRootSignature(std::string(name) + "Root");
        compute.root->AddConstantBufferView(0, 0, ShaderVisibility::All);
        compute.root->AddUnorderedAccessBufferView(1, 1, ShaderVisibility::All);
        compute.shader = mLibrary->GetShader(ShaderType::Compute);
        compute.state = Device().CreateComputePipelineState(name, {compute.root.get(), compute.shader.get()});
        return compute;
    }

    UniquePtr<CommandQueue> mQueue;
    UniquePtr<CommandList> mList;
    std::unique_ptr<ShaderLibraryFromEmbeddedDataDX12> mLibrary;
};

TEST_F(EncodersDX12Test, DirectDispatchWritesValues) {
    Compute pass = MakeWriteValues("WriteValues");
    auto constants = Upload("Constants", {BufferUsage::Uniform});
    auto values = Storage("Values");
    auto encoder = mList->CreateComputeCommandEncoder();
    // The buffer starts in Common, so the barrier records one transition and the buffer's tracked
    // state moves to UnorderedAccess, as checked below.
    encoder->BufferTransitionBarrier(*values, BufferState::UnorderedAccess, PipelineStage::TopOfPipe,
                                     PipelineStage::ComputeShader);
    encoder->SetRootSignature(*pass.root);
    encoder->SetPipelineState(*pass.state);
    encoder->SetRootConstantBufferView(0, *constants, 0);
    // The offset of 64 shows in the record as Values+64.
    encoder->SetRootUnorderedAccessBufferView(1, *values, 64);
    // Only the first three numbers appear in the recorded Dispatch; the last three leave no trace
    // in it.
    encoder->Dispatch(4, 2, 1, 64, 1, 1);
    encoder->EndEncoding();
    EXPECT_EQ(Recorded(), (Commands{
                              "ResourceBarrier transition Values 0x0 -> 0x8",
                              "SetComputeRootSignature WriteValuesRoot",
                              "SetPipelineState WriteValues",
                              "SetComputeRootConstantBufferView 0 Constants+0",
                              "SetComputeRootUnorderedAccessView 1 Values+64",
                              "Dispatch 4 2 1",
                          }));
    EXPECT_EQ(values->GetState(), BufferState::UnorderedAccess);
    // The encoder records into the list and ending it records nothing.
    EXPECT_EQ(&encoder->GetCommandList(), mList.get());
}

TEST_F(EncodersDX12Test, IndirectDispatchUsesTheSharedSignature) {
    auto arguments = Storage("Arguments");
    // Two encoders on the same list: the second barrier finds the buffer already in
    // IndirectArgument and records nothing, so only one transition appears.
    for (int i = 0; i < 2; ++i) {
        auto encoder = mList->CreateComputeCommandEncoder();
        encoder->BufferTransitionBarrier(*arguments, BufferState::IndirectArgument, PipelineStage::ComputeShader,
                                         PipelineStage::DrawIndirect);
        // The dispatch arguments take 12 bytes, so the two calls read at offsets 0 and 12; the
        // last three numbers are not part of the recorded command.
        encoder->DispatchIndirect(*arguments, 12 * i, 64, 1, 1);
    }
    EXPECT_EQ(Recorded(), (Commands{
                              "ResourceBarrier transition Arguments 0x0 -> 0x240",
                              "ExecuteIndirect stride 12 max 1 Arguments+0 count none",
                              "ExecuteIndirect stride 12 max 1 Arguments+12 count none",
                          }));
    ASSERT_EQ(Journal().commandSignatures.size(), 1u) << "the dispatch signature is made once";
    EXPECT_EQ(Journal().commandSignatures[0].arguments[0].Type, D3D12_INDIRECT_ARGUMENT_TYPE_DISPATCH);
    // One command signature, holding a dispatch argument and no root signature, serves both
    // ExecuteIndirect calls.
    EXPECT_FALSE(Journal().commandSignatures[0].hasRootSignature);
}

TEST_F(EncodersDX12Test, AFailedCommandSignatureIsReportedAndMadeAgainLater) {
    auto arguments = Storage("Arguments");
    arguments->SetState(BufferState::IndirectArgument);
    auto encoder = mList->CreateComputeCommandEncoder();
    // The recording device's next CreateCommandSignature returns E_OUTOFMEMORY.
    Journal().results["CreateCommandSignature"] = E_OUTOFMEMORY;
    // The failure comes out as a RenderException naming the HRESULT and the call, and nothing is
    // recorded.
    EXPECT_TRUE(Throws<RenderException>([&] { encoder->DispatchIndirect(*arguments, 0, 1, 1, 1); },
                                        TextPart("Failed to call DX12 function (E_OUTOFMEMORY): "
                                                 "mDevice->CreateCommandSignature(")));
    EXPECT_TRUE(Recorded().empty());
    Journal().results.clear();
    // With the results cleared, the same encoder succeeds, so the failed signature was not kept
    // and is made again on this call.
    encoder->DispatchIndirect(*arguments, 0, 1, 1, 1);
    EXPECT_EQ(Recorded().size(), 1u);
}

TEST_F(EncodersDX12Test, DescriptorTableStartsAtTheGivenElement) {
    auto heap = Device().CreateDescriptorHeap("Heap", DescriptorHeapType::ConstantBufferShaderResourceUnorderedAccess, 16);
    auto samplers = Device().CreateDescriptorHeap("Samplers", DescriptorHeapType::Sampler, 4);
    // Ranges are taken in order from element 0: padding holds elements 0 to 2, so range starts at
    // element 3, and table element 2 within it is recorded as Heap[5].
    auto padding = heap->GetDescriptorRange(3);
    auto range = heap->GetDescriptorRange(4);
    auto encoder = mList->CreateComputeCommandEncoder();
    // The encoder binds both heaps; through the list directly, a null sampler heap leaves only
    // Heap in the record.
    encoder->SetDescriptorHeaps(*heap, samplers.get());
    encoder->SetRootDescriptorTable(0, *range, 2);
    mList->SetDescriptorHeaps(*heap, nullptr);
    EXPECT_EQ(Recorded(), (Commands{
                              "SetDescriptorHeaps Heap Samplers",
                              "SetComputeRootDescriptorTable 0 Heap[5]",
                              "SetDescriptorHeaps Heap",
                          }));
    // A heap of the general, non-DX12 kind is refused by a checked conversion whose message names
    // the function and the expression.
    DescriptorHeapGeneral general("General", DescriptorHeapType::Sampler, 2);
    EXPECT_TRUE(Throws([&] { mList->SetDescriptorHeaps(*heap, &general); },
                       InFunction("nq::render::CommandListDX12::SetDescriptorHeaps",
                                  "Failed to convert \"*samplerHeap\" of type \"DescriptorHeap\" to type "
                                  "\"DescriptorHeapDX12\".")));
}

TEST_F(EncodersDX12Test, IndexedIndirectDrawWithArgumentsWrittenByACompute) {
    Compute writer = MakeWriteValues("WriteArguments");
    auto writerConstants = Upload("WriterConstants", {BufferUsage::Uniform});
    // 64 bytes to hold the indexed-draw arguments the compute pass writes.
    auto arguments = Storage("Arguments", 64);
    auto vertices = Upload("Vertices", {BufferUsage::Vertex}, 96);
    auto indices = Upload("Indices", {BufferUsage::Index}, 12);
    auto colors = Upload("Colors", {BufferUsage::Uniform});

    TextureDescription targetDescription;
    targetDescription.format = Format::R8G8B8A8Unorm;
    targetDescription.width = 16;
    targetDescription.height = 16;
    targetDescription.usage = TextureUsage::RenderTarget;
    auto target = Device().CreateTexture("Target", targetDescription, HeapType::Default, TextureState::Common);
    auto rtvHeap = Device().CreateDescriptorHeap("Rtv", DescriptorHeapType::RenderTarget, 4);
    auto rtv = rtvHeap->GetDescriptorRange(1);
    // The view sits at the range's first element, recorded as Rtv[0] when the pass begins.
    Device().CreateRenderTargetView(*rtv, 0, *target);
    RenderPassDescription passDescription;
    passDescription.colorAttachmentCount = 1;
    passDescription.colorAttachments[0].format = Format::R8G8B8A8Unorm;
    // A Clear load action makes the encoder record a clear of this attachment as it starts, here
    // with the clear colour left at zeros.
    passDescription.colorAttachments[0].loadAction = LoadAction::Clear;
    auto renderPass = Device().CreateRenderPass("Pass", passDescription);
    auto drawRoot = Device().CreateRootSignature("DrawRoot");
    drawRoot->AddConstantBufferView(0, ShaderVisibility::Pixel);
    auto vertexShader = mLibrary->GetShader(ShaderType::Vertex);
    auto pixelShader = mLibrary->GetShader(ShaderType::Pixel);
    GraphicsPipelineStateDescription drawDescription;
    drawDescription.inputElements = {{"POSITION", 0, Format::R32G32Float, 0, 0}};
    drawDescription.mRootSignature = drawRoot.get();
    drawDescription.mVertexShader = vertexShader.get();
    drawDescription.mPixelShader = pixelShader.get();
    drawDescription.mRenderPass = renderPass.get();
    auto draw = Device().CreateGraphicsPipelineState("Draw", drawDescription);

    {
        auto compute = mList->CreateComputeCommandEncoder();
        compute->BufferTransitionBarrier(*arguments, BufferState::UnorderedAccess, PipelineStage::TopOfPipe,
                                         PipelineStage::ComputeShader);
        compute->SetRootSignature(*writer.root);
        compute->SetPipelineState(*writer.state);
        compute->SetRootConstantBufferView(0, *writerConstants, 0);
        compute->SetRootUnorderedAccessBufferView(1, *arguments, 0);
        compute->Dispatch(1, 1, 1, 1, 1, 1);
        // The second barrier takes the arguments from UnorderedAccess to IndirectArgument after
        // the dispatch, so the draw reads what the compute wrote; it is the second transition in
        // the record.
        compute->BufferTransitionBarrier(*arguments, BufferState::IndirectArgument, PipelineStage::ComputeShader,
                                         PipelineStage::DrawIndirect);
        compute->EndEncoding();
    }
    {
        GraphicsCommandEncoderDescription description;
        description.mRenderPass = renderPass.get();
        description.width = 16;
        description.height = 16;
        description.mColorAttachments = rtv.get();
        // Creating the encoder records the render-target bind and the clear before any call is
        // made on it.
        auto graphics = mList->CreateGraphicsCommandEncoder(description);
        graphics->SetViewport({0, 0, 16, 16, 0, 1});
        graphics->SetScissorRect({0, 0, 16, 16});
        graphics->SetRootSignature(*drawRoot);
        graphics->SetPipelineState(*draw);
        graphics->SetRootConstantBufferView(0, *colors, 0);
        // Stride 8 matches the single R32G32Float position element, and the view covers all 96
        // bytes.
        graphics->SetVertexBuffer(vertices->GetVertexBufferView(8), 0);
        graphics->SetIndexBuffer(indices->GetIndexBufferView(IndexFormat::Uint32));
        // The draw records the pipeline's topology and then ExecuteIndirect with a 20-byte stride
        // reading the arguments at offset 0.
        graphics->DrawIndexedInstancedIndirect(*arguments, 0);
        graphics->EndEncoding();
    }
    EXPECT_EQ(Recorded(), (Commands{
                              "ResourceBarrier transition Arguments 0x0 -> 0x8",
                              "SetComputeRootSignature WriteArgumentsRoot",
                              "SetPipelineState WriteArguments",
                              "SetComputeRootConstantBufferView 0 WriterConstants+0",
                              "SetComputeRootUnorderedAccessView 1 Arguments+0",
                              "Dispatch 1 1 1",
                              "ResourceBarrier transition Arguments 0x8 -> 0x240",
                              "OMSetRenderTargets 1 Rtv[0] contiguous depth none",
                              "ClearRenderTargetView Rtv[0] 0 0 0 0 rects 0",
                              "RSSetViewports 0 0 16 16 0 1",
                              "RSSetScissorRects 0 0 16 16",
                              "SetGraphicsRootSignature DrawRoot",
                              "SetPipelineState Draw",
                              "SetGraphicsRootConstantBufferView 0 Colors+0",
                              "IASetVertexBuffers 0 Vertices+0 size 96 stride 8",
                              "IASetIndexBuffer Indices+0 size 12 format 42",
                              "IASetPrimitiveTopology 4",
                              "ExecuteIndirect stride 20 max 1 Arguments+0 count none",
                          }));
    // No barrier for Target appears in the record above, yet its tracked state now reads
    // RenderTarget.
    EXPECT_EQ(target->GetState(), TextureState::RenderTarget) << "the pass's states are the caller's to apply";
    // The list is submitted and waited on before teardown releases the objects it uses.
    auto event = mQueue->Execute(*mList);
    event->Wait();
}

TEST_F(EncodersDX12Test, RenderTargetsClearsAndTopology) {
    auto rtvHeap = Device().CreateDescriptorHeap("Rtv", DescriptorHeapType::RenderTarget, 8);
    auto dsvHeap = Device().CreateDescriptorHeap("Dsv", DescriptorHeapType::DepthStencil, 2);
    // skip takes element 0, so colors starts at element 1, as Rtv[1] in the record shows;
    // attachment 1's clear then targets Rtv[2].
    auto skip = rtvHeap->GetDescriptorRange(1);
    auto colors = rtvHeap->GetDescriptorRange(2);
    auto depth = dsvHeap->GetDescriptorRange(1);
    RenderPassDescription pass;
    // Attachment 0 keeps its default load action and gets no clear; only attachment 1 and the
    // depth attachment are cleared.
    pass.colorAttachmentCount = 2;
    pass.colorAttachments[1].loadAction = LoadAction::Clear;
    pass.colorAttachments[1].clearColor = {0.25, 0.5, 0.75, 1.0};
    pass.depthAttachment.format = Format::D32Float;
    pass.depthAttachment.loadAction = LoadAction::Clear;
    pass.depthAttachment.clearDepth = 1.0;
    auto renderPass = Device().CreateRenderPass("Pass", pass);
    auto root = Device().CreateRootSignature("Root");
    auto vertexShader = mLibrary->GetShader(ShaderType::Vertex);
    auto pixelShader = mLibrary->GetShader(ShaderType::Pixel);
    GraphicsPipelineStateDescription pipelineDescription;
    pipelineDescription.mRootSignature = root.get();
    pipelineDescription.mVertexShader = vertexShader.get();
    pipelineDescription.mPixelShader = pixelShader.get();
    pipelineDescription.mRenderPass = renderPass.get();
    pipelineDescription.primitiveTopology = PrimitiveTopology::LineStrip;
    auto pipeline = Device().CreateGraphicsPipelineState("Lines", pipelineDescription);

    // With no depth view, the bind records depth none and no depth clear is recorded.
    GraphicsCommandEncoderDescription withoutDepth{renderPass.get(), 8, 8, colors.get(), nullptr, nullptr};
    {
        auto encoder = mList->CreateGraphicsCommandEncoder(withoutDepth);
        encoder->SetPipelineState(*pipeline);
        // Each draw records a topology before its command. Arguments run start, count, start
        // instance, instance count and are reordered into the native order: DrawInstanced(1, 2, 3,
        // 4) becomes 2 vertices, 4 instances, start 1, instance 3, and the indexed draws record a
        // base vertex of 0.
        encoder->Draw(0, 3);
        encoder->DrawInstanced(1, 2, 3, 4);
        encoder->DrawIndexed(5, 6);
        encoder->DrawIndexedInstanced(7, 8, 9, 10);
    }
    GraphicsCommandEncoderDescription withDepth{renderPass.get(), 8, 8, colors.get(), depth.get(), nullptr};
    {
        // An encoder created and dropped at once still records its bind and clears, here also
        // clearing the depth view Dsv[0] to the pass's depth of 1.
        auto encoder = mList->CreateGraphicsCommandEncoder(withDepth);
    }
    EXPECT_EQ(Recorded(), (Commands{
                              "OMSetRenderTargets 2 Rtv[1] contiguous depth none",
                              "ClearRenderTargetView Rtv[2] 0.25 0.5 0.75 1 rects 0",
                              "SetPipelineState Lines",
                              "IASetPrimitiveTopology 3",
                              "DrawInstanced 3 1 0 0",
                              "IASetPrimitiveTopology 0",
                              "DrawInstanced 2 4 1 3",
                              "IASetPrimitiveTopology 0",
                              "DrawIndexedInstanced 6 1 5 0 0",
                              "IASetPrimitiveTopology 0",
                              "DrawIndexedInstanced 8 10 7 0 9",
                              "OMSetRenderTargets 2 Rtv[1] contiguous depth Dsv[0]",
                              "ClearRenderTargetView Rtv[2] 0.25 0.5 0.75 1 rects 0",
                              "ClearDepthStencilView Dsv[0] flags 1 depth 1 stencil 0 rects 0",
                          }));
    // A range from the general heap kind is refused as soon as the encoder is created.
    DescriptorHeapGeneral general("General", DescriptorHeapType::RenderTarget, 2);
    auto foreign = general.GetDescriptorRange(2);
    GraphicsCommandEncoderDescription foreignColors{renderPass.get(), 8, 8, foreign.get(), nullptr, nullptr};
    EXPECT_TRUE(Throws([&] { mList->CreateGraphicsCommandEncoder(foreignColors); },
                       InFunction("nq::render::GraphicsCommandEncoderDX12::Init",
                                  "Failed to convert \"*mDescription.mColorAttachments\" of type \"DescriptorRange\" "
                                  "to type \"DescriptorRangeDX12\".")));
}

TEST_F(EncodersDX12Test, BarrierRules) {
    // A 64-byte buffer with no usages, in the given heap and starting state.
    auto fresh = [&](HeapType heap, BufferState state) {
        return Device().CreateBuffer("B", 64, heap, {}, state, BufferFlags::None);
    };
    auto encoder = mList->CreateCopyCommandEncoder();
    struct Case {
        const char* what;
        HeapType heap;
        BufferState from;
        BufferState to;
        std::string recorded;  // empty: nothing
        BufferState after;
    };
    // Equal states record nothing; a default-heap buffer records a transition and takes the new
    // state; the readback and upload buffers record nothing and keep their state for the states
    // asked here.
    const std::vector<Case> cases = {
        {"same state", HeapType::Default, BufferState::CopyDest, BufferState::CopyDest, "", BufferState::CopyDest},
        {"default", HeapType::Default, BufferState::CopyDest, BufferState::CopySource,
         "ResourceBarrier transition B 0x400 -> 0x800", BufferState::CopySource},
        {"readback stays", HeapType::Readback, BufferState::CopyDest, BufferState::GenericRead, "",
         BufferState::CopyDest},
        {"upload stays", HeapType::Upload, BufferState::GenericRead, BufferState::CopySource, "",
         BufferState::GenericRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto buffer = fresh(c.heap, c.from);
        // The one encoder keeps appending, so each case counts the record before its call.
        const size_t before = Recorded().size();
        encoder->BufferTransitionBarrier(*buffer, c.to, PipelineStage::AllCommands, PipelineStage::AllCommands);
        const Commands recorded = Recorded();
        if (c.recorded.empty()) {
            EXPECT_EQ(recorded.size(), before);
        } else {
            ASSERT_EQ(recorded.size(), before + 1);
            EXPECT_EQ(recorded.back(), c.recorded);
        }
        EXPECT_EQ(buffer->GetState(), c.after);
    }
    auto upload = fresh(HeapType::Upload, BufferState::GenericRead);
    // Forcing the tracked state of an upload buffer away from GenericRead makes the next barrier
    // on it throw.
    upload->SetState(BufferState::CopyDest);
    const size_t before = Recorded().size();
    EXPECT_TRUE(Throws([&] {
        encoder->BufferTransitionBarrier(*upload, BufferState::CopySource, PipelineStage::AllCommands,
                                         PipelineStage::AllCommands);
    }, Message("Upload buffer must be in GenericRead state.")));
    auto readback = fresh(HeapType::Readback, BufferState::CopyDest);
    readback->SetState(BufferState::Common);
    EXPECT_TRUE(Throws([&] {
        encoder->BufferTransitionBarrier(*readback, BufferState::CopyDest, PipelineStage::AllCommands,
                                         PipelineStage::AllCommands);
    }, Message("Readback buffer must be in CopyDest state.")));
    auto bad = fresh(HeapType::Default, BufferState::Common);
    // A state of 9 has no DX12 counterpart; the call throws with the buffer still in Common, and
    // none of the three throwing calls recorded anything.
    EXPECT_TRUE(Throws([&] {
        encoder->BufferTransitionBarrier(*bad, static_cast<BufferState>(9), PipelineStage::AllCommands,
                                         PipelineStage::AllCommands);
    }, Message("Failed to get the DX12 buffer state for the value of 9")));
    EXPECT_EQ(bad->GetState(), BufferState::Common);
    EXPECT_EQ(Recorded().size(), before);

    // A UAV barrier is recorded without touching the tracked state.
    encoder->BufferUnorderedAccessBarrier(*bad);
    EXPECT_EQ(Recorded().back(), "ResourceBarrier uav B");
    EXPECT_EQ(bad->GetState(), BufferState::Common);

    TextureDescription description;
    description.format = Format::R8G8B8A8Unorm;
    description.width = 4;
    description.height = 4;
    auto texture = Device().CreateTexture("T", description, HeapType::Upload, TextureState::Common);
    // Textures record a transition even when both native values show 0x0, and a texture in an
    // upload heap is not held to one state the way upload buffers are.
    encoder->TextureTransitionBarrier(*texture, TextureState::Present);
    EXPECT_EQ(Recorded().back(), "ResourceBarrier transition T 0x0 -> 0x0");
    encoder->TextureTransitionBarrier(*texture, TextureState::ShaderResource);
    EXPECT_EQ(Recorded().back(), "ResourceBarrier transition T 0x0 -> 0xc0");
    encoder->TextureUnorderedAccessBarrier(*texture);
    EXPECT_EQ(Recorded().back(), "ResourceBarrier uav T");
    EXPECT_EQ(texture->GetState(), TextureState::ShaderResource);
}

TEST_F(EncodersDX12Test, Copies) {
    TextureDescription description;
    description.format = Format::R8G8B8A8Unorm;
    description.width = 64;
    description.height = 32;
    description.depthOrArraySize = 3;
    description.isArray = true;
    description.mipLevels = 4;
    auto array = Device().CreateTexture("Array", description, HeapType::Default, TextureState::Common);
    auto other = Device().CreateTexture("Other", description, HeapType::Default, TextureState::Common);
    auto staging = Upload("Staging", {}, 65536);
    auto readback = Device().CreateBuffer("Readback", 65536, HeapType::Readback, {}, BufferState::CopyDest,
                                          BufferFlags::None);
    auto encoder = mList->CreateCopyCommandEncoder();
    // A subresource is {mip, slice} with 4 mips per slice: Other {1,2} is 1 + 2 * 4 = 9, and Array
    // {0,1} is 0 + 1 * 4 = 4.
    encoder->CopyTexture(*other, {1, 2}, *array, {0, 1});
    // Mip 1 of a 64x32 texture is 32x16; its 128-byte rows are recorded with a 256-byte pitch,
    // starting at buffer offset 512.
    encoder->CopyToTextureFromBuffer(*array, {1, 0}, *staging, 512);
    encoder->CopyToBufferFromTexture(*readback, 1024, *array, {0, 0});
    // An explicit footprint: 8x4 texels placed at (4,6) in subresource 0, read from offset 256.
    encoder->CopyToTextureFromBuffer(*array, {0, 0}, 4, 6, *staging, SubresourceFootprint{8, 4, 1, 256, 0}, 256);
    // Copies a 5 by 6 box from (10,12) to (2,3) in the buffer footprint; the record shows the box
    // as start and end, 10 12 0 to 15 18 1.
    encoder->CopyToBufferFromTexture(*readback, SubresourceFootprint{16, 8, 1, 512, 0}, 0, 2, 3, *array, {0, 0}, 10,
                                     12, 5, 6);
    // A whole-buffer copy is recorded as CopyResource.
    encoder->CopyBuffer(*readback, *staging);
    encoder->CopyBufferRegion(*readback, 16, *staging, 32, 48);
    EXPECT_EQ(Recorded(), (Commands{
                              "CopyTextureRegion Other subresource 9 at 0 0 0 from Array subresource 4",
                              "CopyTextureRegion Array subresource 1 at 0 0 0 from Staging+512 format 28 32x16x1 pitch 256",
                              "CopyTextureRegion Readback+1024 format 28 64x32x1 pitch 256 at 0 0 0 from Array subresource 0",
                              "CopyTextureRegion Array subresource 0 at 4 6 0 from Staging+256 format 28 8x4x1 pitch 256",
                              "CopyTextureRegion Readback+0 format 28 16x8x1 pitch 512 at 2 3 0 from Array subresource 0 "
                              "box 10 12 0 15 18 1",
                              "CopyResource Readback Staging",
                              "CopyBufferRegion Readback 16 Staging 32 48",
                          }));

    // A mapped source buffer makes the copy throw, and the buffer is unmapped again afterwards.
    staging->Map(0, 0);
    EXPECT_TRUE(Throws([&] { encoder->CopyBuffer(*readback, *staging); },
                       InFunction("nq::render::Buffer::CheckUnmapped", "The buffer Staging must be unmapped.")));
    staging->Unmap();
}

TEST_F(EncodersDX12Test, MappedBuffersAndForeignObjectsAreRefused) {
    auto constants = Upload("Constants", {BufferUsage::Uniform});
    constants->Map(0, 0);
    auto encoder = mList->CreateComputeCommandEncoder();
    // Binding a mapped buffer as a root constant buffer throws.
    EXPECT_TRUE(Throws([&] { encoder->SetRootConstantBufferView(0, *constants, 0); },
                       Message("The buffer Constants must be unmapped.")));
    constants->Unmap();
    auto root = Device().CreateRootSignature("Root");
    auto shader = mLibrary->GetShader(ShaderType::Compute);
    auto heap = std::make_unique<DescriptorHeapGeneral>("General", DescriptorHeapType::Sampler, 2);
    auto range = heap->GetDescriptorRange(1);
    // A range from the general heap kind is refused by a checked conversion.
    EXPECT_TRUE(Throws([&] { encoder->SetRootDescriptorTable(0, *range, 0); },
                       InFunction("nq::render::ComputeCommandEncoderDX12::SetRootDescriptorTable",
                                  "Failed to convert \"range\" of type \"DescriptorRange\" to type "
                                  "\"DescriptorRangeDX12\".")));
    // None of the refused calls recorded anything.
    EXPECT_TRUE(Recorded().empty());
    // Begin and end events are accepted but leave no command in the record.
    mList->BeginEvent("Frame");
    mList->EndEvent();
    EXPECT_TRUE(Recorded().empty()) << "debug events record nothing without the tool";
}

}  // namespace
}  // namespace nq::test

/*
 * Sorts 32-bit keys and a same-sized payload on the GPU with a multi-pass radix sort made of eight
 * embedded compute kernels described in the kKernels table. The constructor optionally probes the
 * wave lane count, compiles every kernel and fills a constant buffer with one shift value per
 * pass. Sort checks the input, grows the scratch buffers, uploads the constants and copies them
 * into a storage buffer. Each pass then runs Count, Reduce, Scan, ScanAdd and Scatter with
 * barriers in between, and swaps the source and destination key and payload buffers. Where the
 * sorted data ends up therefore depends on whether kParallelSortPassCount is even or odd.
 */
#include <PluginBase/RenderUtils/ParallelSort.h>

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/CommandEncoder.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/RenderUtils/RadixSortConstants.h>
#include <PluginBase/RenderUtils/WaveGetLaneCount.h>

namespace nq {

namespace {

using render::Buffer;
using render::BufferState;
using render::PipelineStage;

// Each value selects one of the three Add...View calls in CreateKernel.
enum class ViewType { ConstantBuffer, ShaderResource, UnorderedAccess };

// One root buffer view: its kind and the kernel's register. The Vulkan
// binding is the root index.
struct RootView {
    ViewType type;
    int32_t shaderRegister;
};

// The name also names the embedded shader library and the root signature. waveBasicVariant marks
// kernels that get kWaveBasicDefine when the device allows it. The order of rootViews fixes each
// view's root index, which is the index Sort binds to.
struct KernelDescription {
    const char* name;
    bool waveBasicVariant;
    std::initializer_list<RootView> rootViews;
};

constexpr ViewType kCbv = ViewType::ConstantBuffer;
constexpr ViewType kSrv = ViewType::ShaderResource;
constexpr ViewType kUav = ViewType::UnorderedAccess;

// The table is indexed by the Kernel enum, so its rows must stay in enum order. For example, the
// Scatter row gives root 0 to the constants SRV, root 1 to the shift CBV and roots 2 to 6 to its
// five UAVs, exactly as Sort binds them.
const KernelDescription kKernels[ParallelSort::kKernelCount] = {
    {"FfxParallelSortCalcConstants", false, {{kSrv, 11}, {kUav, 13}}},
    {"FfxParallelSortCopyConstants", false, {{kCbv, 12}, {kUav, 13}}},
    {"FfxParallelSortCalcIndirectArgs", false, {{kSrv, 0}, {kUav, 14}}},
    {"FfxParallelSortReduce", true, {{kSrv, 0}, {kUav, 6}, {kUav, 7}}},
    {"FfxParallelSortScanAdd", true, {{kSrv, 0}, {kUav, 8}, {kUav, 9}, {kUav, 10}}},
    {"FfxParallelSortScan", true, {{kSrv, 0}, {kUav, 8}, {kUav, 9}}},
    {"FfxParallelSortScatter", true, {{kSrv, 0}, {kCbv, 1}, {kUav, 2}, {kUav, 3}, {kUav, 4}, {kUav, 5}, {kUav, 6}}},
    {"FfxParallelSortCount", true, {{kSrv, 0}, {kCbv, 1}, {kUav, 2}, {kUav, 6}}},
};

constexpr const char* kWaveBasicDefine = "SHADER_AVAILABLE_WAVEBASIC";
// The wave kernels keep per-wave state for at most 32 waves of a 128-thread
// group.
constexpr int32_t kMinWaveBasicLanes = 4;
// This size is used for both the storage copy of the constants and its upload buffer.
constexpr uint64_t kConstantsBufferSize = 256;
// There is one slot per pass, so a pass binds its own shift by offset and the buffer is never
// rewritten during a sort.
constexpr uint64_t kShiftConstantsBufferSize = uint64_t{kParallelSortShiftSlotSize} * kParallelSortPassCount;
// The host writes numKeys to numScanValues; the padding words stay unwritten.
constexpr size_t kUploadedConstantsBytes = offsetof(ParallelSortConstants, padding);

// Throws on a null buffer or one smaller than count * 4 bytes, for example 1000 keys needing 4000
// bytes. The product is 64-bit so that counts near UINT32_MAX do not wrap.
void CheckKeyBuffer(const char* what, const Buffer* buffer, uint32_t count) {
    if (buffer == nullptr) {
        NQ_THROW("The {} buffer of a sort of {} keys is missing", what, count);
    }
    const uint64_t needed = uint64_t{count} * sizeof(uint32_t);
    if (buffer->GetSize() < needed) {
        NQ_THROW("The {} buffer {} of {} bytes is too small for a sort of {} keys ({} bytes)", what,
                 buffer->GetName(), buffer->GetSize(), count, needed);
    }
}

}  // namespace

// No range check is done; kernel must be a valid index below kKernelCount.
const char* ParallelSort::GetKernelName(Kernel kernel) noexcept { return kKernels[kernel].name; }

bool ParallelSort::HasWaveBasicVariant(Kernel kernel) noexcept { return kKernels[kernel].waveBasicVariant; }

// The lane count is probed only when Variants::Fitting is asked for and the device supports wave
// operations. Otherwise mLaneCount is 0 and every kernel is built without the wave define.
ParallelSort::ParallelSort(render::Device& device, Variants variants) : mDevice(&device) {
    const bool probe = variants == Variants::Fitting && device.GetWaveOperationsSupported();
    mLaneCount = probe ? GetWaveLaneCount(device) : 0;
    // The wave kernels combine their waves' sums through group-shared memory,
    // so they serve any lane count from 4 (the least a wave may have in HLSL).
    mWaveBasic = mLaneCount >= kMinWaveBasicLanes;
    // All kernels are compiled up front, so Sort never creates pipelines.
    for (int32_t kernel = 0; kernel < kKernelCount; ++kernel) {
        mKernels[kernel] = CreateKernel(device, static_cast<Kernel>(kernel), mWaveBasic);
    }

    mConstantsBuffer = CreateStorageBuffer("SortConstantsBuffer", kConstantsBufferSize);
    // Upload heap memory is mapped once here. Pass p stores p * kParallelSortBitsPerPass at byte p
    // * kParallelSortShiftSlotSize, and the rest of each slot is left as is.
    mShiftConstantsBuffer =
        device.CreateBuffer("ShiftConstantsBuffer", kShiftConstantsBufferSize, render::HeapType::Upload,
                            {render::BufferUsage::Uniform}, BufferState::GenericRead, render::BufferFlags::None);
    auto* shifts = static_cast<uint8_t*>(mShiftConstantsBuffer->Map(0, 0));
    for (uint32_t pass = 0; pass < kParallelSortPassCount; ++pass) {
        const uint32_t shift = pass * kParallelSortBitsPerPass;
        std::memcpy(shifts + pass * kParallelSortShiftSlotSize, &shift, sizeof(shift));
    }
    mShiftConstantsBuffer->Unmap();
}

ParallelSort::~ParallelSort() = default;

// Builds the shader library, root signature and pipeline for one table row. The wave define is
// added only when the row allows it and the device qualified for it.
ComputePipelineObjects ParallelSort::CreateKernel(render::Device& device, Kernel kernel, bool waveBasic) {
    const KernelDescription& description = kKernels[kernel];
    render::DefineSet defines;
    if (description.waveBasicVariant && waveBasic) {
        defines.insert(kWaveBasicDefine);
    }
    ComputePipelineObjects objects;
    objects.mShaderLibrary = device.CreateShaderLibraryFromEmbeddedData(description.name, defines);
    objects.mComputeShader = objects.mShaderLibrary->GetShader(render::ShaderType::Compute);
    objects.mRootSignature = device.CreateRootSignature(description.name);
    // The binding is the view's position in rootViews, not its shader register.
    int32_t binding = 0;
    for (const RootView& view : description.rootViews) {
        switch (view.type) {
        case ViewType::ConstantBuffer:
            objects.mRootSignature->AddConstantBufferView(view.shaderRegister, binding, render::ShaderVisibility::All);
            break;
        case ViewType::ShaderResource:
            objects.mRootSignature->AddShaderResourceBufferView(view.shaderRegister, binding,
                                                                render::ShaderVisibility::All);
            break;
        case ViewType::UnorderedAccess:
            objects.mRootSignature->AddUnorderedAccessBufferView(view.shaderRegister, binding,
                                                                 render::ShaderVisibility::All);
            break;
        }
        ++binding;
    }
    render::ComputePipelineStateDescription pipeline;
    pipeline.mRootSignature = objects.mRootSignature.get();
    pipeline.mComputeShader = objects.mComputeShader.get();
    objects.mPipelineState = device.CreateComputePipelineState(objects.mRootSignature->GetName(), pipeline);
    return objects;
}

// Scratch buffers live in the default heap with unordered access and start in the Common state;
// Sort moves them to UnorderedAccess before use.
render::UniquePtr<Buffer> ParallelSort::CreateStorageBuffer(const char* name, uint64_t size) {
    return mDevice->CreateBuffer(name, size, render::HeapType::Default, {render::BufferUsage::Storage},
                                 BufferState::Common, render::BufferFlags::AllowUnorderedAccess);
}

// Grows only: an existing buffer at least size bytes long is kept, even when it is much larger, so
// scratch memory never shrinks between sorts.
void ParallelSort::GrowStorageBuffer(render::ComputeCommandEncoder& encoder, render::UniquePtr<Buffer>& buffer,
                                     const char* name, uint64_t size) {
    if (buffer && static_cast<int64_t>(buffer->GetSize()) >= static_cast<int64_t>(size)) {
        return;
    }
    auto grown = CreateStorageBuffer(name, size);
    if (buffer) {
        // Earlier lists may still read the old one; it goes when this list is done.
        encoder.GetCommandList().AddFinishedCallbackObject(
            render::MakeUnique<render::CommandListFinishedCallback,
                               render::CommandListFinishedReleaseObjectCallback<Buffer>>(std::move(buffer)));
    }
    buffer = std::move(grown);
}

// The four scratch sizes all come from count, so a later, smaller sort reuses the buffers from a
// larger one.
void ParallelSort::EnsureScratchBuffers(render::ComputeCommandEncoder& encoder, uint32_t count) {
    const ParallelSortScratchSizes sizes = ComputeParallelSortScratchSizes(count);
    GrowStorageBuffer(encoder, mSortScratchBuffer, "SortScratchBuffer", sizes.sortScratch);
    GrowStorageBuffer(encoder, mPayloadScratchBuffer, "PayloadScratchBuffer", sizes.payloadScratch);
    GrowStorageBuffer(encoder, mScratchBuffer, "ScratchBuffer", sizes.sumTable);
    GrowStorageBuffer(encoder, mReducedScratchBuffer, "ReducedScratchBuffer", sizes.reduceTable);
}

void ParallelSort::SetKernel(render::ComputeCommandEncoder& encoder, Kernel kernel) {
    encoder.SetPipelineState(*mKernels[kernel].mPipelineState);
    encoder.SetRootSignature(*mKernels[kernel].mRootSignature);
}

// A reported maximum of 0 is treated as no limit. Otherwise the limit is the number of whole
// 4-byte keys that fit, capped at UINT32_MAX; for example, 1 GiB allows 268435456 keys.
uint32_t ParallelSort::GetMaxKeyCount(const render::Device& device) noexcept {
    const uint64_t largestBuffer = device.GetMaxBufferSize();
    if (largestBuffer == 0 || largestBuffer / sizeof(uint32_t) >= UINT32_MAX) {
        return UINT32_MAX;
    }
    return static_cast<uint32_t>(largestBuffer / sizeof(uint32_t));
}

void ParallelSort::Sort(render::ComputeCommandEncoder& encoder, uint32_t count, Buffer* keys, Buffer* payload) {
    // An empty sort returns before any checks, so null buffers are accepted when count is 0.
    if (count == 0) {
        return;
    }
    if (count > GetMaxKeyCount(*mDevice)) {
        NQ_THROW("A sort of {} keys needs buffers of {} bytes, above the largest buffer of device \"{}\" ({} "
                 "bytes); at most {} keys can be sorted",
                 count, uint64_t{count} * sizeof(uint32_t), mDevice->GetName(), mDevice->GetMaxBufferSize(),
                 GetMaxKeyCount(*mDevice));
    }
    CheckKeyBuffer("key", keys, count);
    CheckKeyBuffer("payload", payload, count);

    // The scratch buffers are created before the barrier loop, which dereferences each of them.
    EnsureScratchBuffers(encoder, count);
    // Created on first use and reused; it is rewritten with this sort's constants on every call.
    if (!mConstantsUploadBuffer) {
        mConstantsUploadBuffer =
            mDevice->CreateBuffer("SortConstantsUploadBuffer", kConstantsBufferSize, render::HeapType::Upload,
                                  {render::BufferUsage::Uniform}, BufferState::GenericRead, render::BufferFlags::None);
    }

    // The caller's keys and payload are included too, since Scatter reads and writes them as UAVs
    // on alternate passes.
    for (Buffer* buffer : {mConstantsBuffer.get(), mSortScratchBuffer.get(), mPayloadScratchBuffer.get(),
                           mScratchBuffer.get(), mReducedScratchBuffer.get(), keys, payload}) {
        encoder.BufferTransitionBarrier(*buffer, BufferState::UnorderedAccess, PipelineStage::TopOfPipe,
                                        PipelineStage::ComputeShader);
    }

    // Constants are computed on the host; only the bytes before the padding are uploaded.
    const ParallelSortConstants constants = ComputeParallelSortConstants(count);
    void* upload = mConstantsUploadBuffer->Map(0, 0);
    std::memcpy(upload, &constants, kUploadedConstantsBytes);
    mConstantsUploadBuffer->Unmap();

    // A single one-thread dispatch copies the uploaded constants into mConstantsBuffer. The buffer
    // is then moved to GenericRead, because every later kernel reads it as an SRV at root 0.
    SetKernel(encoder, kCopyConstants);
    encoder.SetRootConstantBufferView(0, *mConstantsUploadBuffer, 0);
    encoder.SetRootUnorderedAccessBufferView(1, *mConstantsBuffer, 0);
    encoder.Dispatch(1, 1, 1, 1, 1, 1);
    encoder.BufferTransitionBarrier(*mConstantsBuffer, BufferState::GenericRead, PipelineStage::ComputeShader,
                                    PipelineStage::ComputeShader);

    // Pass 0 reads the caller's buffers and writes the scratch copies; the swap at the end of each
    // pass reverses the roles.
    const uint32_t groupSize = kParallelSortThreadGroupSize;
    Buffer* srcKeys = keys;
    Buffer* dstKeys = mSortScratchBuffer.get();
    Buffer* srcPayload = payload;
    Buffer* dstPayload = mPayloadScratchBuffer.get();
    Buffer& sumTable = *mScratchBuffer;
    Buffer& reduceTable = *mReducedScratchBuffer;
    for (uint32_t pass = 0; pass < kParallelSortPassCount; ++pass) {
        // A byte offset into the shift buffer that selects this pass's slot.
        const auto shiftOffset = static_cast<int32_t>(pass * kParallelSortShiftSlotSize);

        // Count reads srcKeys using this pass's shift and writes sumTable, with one group per
        // entry of numThreadGroups.
        SetKernel(encoder, kCount);
        encoder.SetRootShaderResourceBufferView(0, *mConstantsBuffer, 0);
        encoder.SetRootConstantBufferView(1, *mShiftConstantsBuffer, shiftOffset);
        encoder.SetRootUnorderedAccessBufferView(2, *srcKeys, 0);
        encoder.SetRootUnorderedAccessBufferView(3, sumTable, 0);
        encoder.Dispatch(constants.numThreadGroups, 1, 1, groupSize, 1, 1);
        encoder.BufferUnorderedAccessBarrier(sumTable);

        // Reduce reads sumTable and writes reduceTable, with numScanValues groups.
        SetKernel(encoder, kReduce);
        encoder.SetRootShaderResourceBufferView(0, *mConstantsBuffer, 0);
        encoder.SetRootUnorderedAccessBufferView(1, sumTable, 0);
        encoder.SetRootUnorderedAccessBufferView(2, reduceTable, 0);
        encoder.Dispatch(constants.numScanValues, 1, 1, groupSize, 1, 1);
        encoder.BufferUnorderedAccessBarrier(reduceTable);

        // Scan runs one group, with reduceTable bound as both input and output, so it works in
        // place.
        SetKernel(encoder, kScan);
        encoder.SetRootShaderResourceBufferView(0, *mConstantsBuffer, 0);
        encoder.SetRootUnorderedAccessBufferView(1, reduceTable, 0);
        encoder.SetRootUnorderedAccessBufferView(2, reduceTable, 0);
        encoder.Dispatch(1, 1, 1, groupSize, 1, 1);
        encoder.BufferUnorderedAccessBarrier(sumTable);
        encoder.BufferUnorderedAccessBarrier(reduceTable);

        // ScanAdd updates sumTable in place using reduceTable. The barriers after it cover
        // everything Scatter reads next.
        SetKernel(encoder, kScanAdd);
        encoder.SetRootShaderResourceBufferView(0, *mConstantsBuffer, 0);
        encoder.SetRootUnorderedAccessBufferView(1, sumTable, 0);
        encoder.SetRootUnorderedAccessBufferView(2, sumTable, 0);
        encoder.SetRootUnorderedAccessBufferView(3, reduceTable, 0);
        encoder.Dispatch(constants.numScanValues, 1, 1, groupSize, 1, 1);
        encoder.BufferUnorderedAccessBarrier(*srcKeys);
        encoder.BufferUnorderedAccessBarrier(*srcPayload);
        encoder.BufferUnorderedAccessBarrier(sumTable);

        // Scatter moves srcKeys and srcPayload into dstKeys and dstPayload using the offsets in
        // sumTable, with the same shift slot that Count used.
        SetKernel(encoder, kScatter);
        encoder.SetRootShaderResourceBufferView(0, *mConstantsBuffer, 0);
        encoder.SetRootConstantBufferView(1, *mShiftConstantsBuffer, shiftOffset);
        encoder.SetRootUnorderedAccessBufferView(2, *srcKeys, 0);
        encoder.SetRootUnorderedAccessBufferView(3, *dstKeys, 0);
        encoder.SetRootUnorderedAccessBufferView(4, *srcPayload, 0);
        encoder.SetRootUnorderedAccessBufferView(5, *dstPayload, 0);
        encoder.SetRootUnorderedAccessBufferView(6, sumTable, 0);
        encoder.Dispatch(constants.numThreadGroups, 1, 1, groupSize, 1, 1);
        encoder.BufferUnorderedAccessBarrier(*dstKeys);
        encoder.BufferUnorderedAccessBarrier(sumTable);

        // The next pass reads what this pass wrote. With an even pass count the sorted data ends
        // up back in keys and payload.
        std::swap(srcKeys, dstKeys);
        std::swap(srcPayload, dstPayload);
    }
}

}  // namespace nq

#pragma once

// Sorts unsigned 32-bit keys on the GPU in ascending order, in place, moving a
// 32-bit payload with each key; equal keys keep their input order. A least
// significant digit radix sort: eight passes of 4-bit digits, each made of the
// kernels Count, Reduce, Scan, ScanAdd and Scatter.
//
// Construction probes the GPU's wave lane count (one submission and wait on
// the calling thread's queue, so the thread must hold a bound render context
// when the device reports wave operations) and builds the eight kernels. When
// the device reports wave operations with at least 4 lanes (lavapipe has 8),
// the per-pass kernels use their wave-intrinsic variants; the lane count and
// the variants are fixed for the sorter's life.
//
// Sort records into an encoder that the caller opened and closes; nothing is
// read back. The constants of a sort are written by the CPU while it records,
// so a command list holds at most one Sort of a given sorter, and Sort is not
// recorded again before the list holding the previous one has finished.
// Scratch buffers grow with the largest count sorted so far. One thread uses a
// sorter at a time; it holds no lock.

#include <array>
#include <cstdint>

#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/UniquePtr.h>
#include <PluginBase/RenderUtils/ComputeShaderWrapperBase.h>

namespace nq {

namespace render {
class ComputeCommandEncoder;
class Device;
}  // namespace render

class ParallelSort {
public:
    // The kernels in the order the sorter keeps their records.
    enum Kernel : int32_t {
        kCalcConstants = 0,
        kCopyConstants,
        kCalcIndirectArgs,
        kReduce,
        kScanAdd,
        kScan,
        kScatter,
        kCount,
        kKernelCount,
    };

    // The kernel variants a sorter runs: the wave-intrinsic ones wherever the
    // device reports wave operations, or the plain ones everywhere (no probe
    // then; for checking them on a device that has waves).
    enum class Variants : int32_t { Fitting, Plain };

    explicit ParallelSort(render::Device& device, Variants variants = Variants::Fitting);
    ~ParallelSort();

    ParallelSort(const ParallelSort&) = delete;
    ParallelSort& operator=(const ParallelSort&) = delete;

    // Records the sort of the first `count` keys of `keys` and payload values
    // of `payload` (caller's buffers of at least 4 x count bytes each, allowing
    // unordered access). When the recorded work has run, both hold the sorted
    // sequence. A count of 0 records nothing. Fails for a missing buffer or one
    // too small for the count, and for a count above GetMaxKeyCount, before
    // anything is recorded.
    void Sort(render::ComputeCommandEncoder& encoder, uint32_t count, render::Buffer* keys, render::Buffer* payload);

    // The most keys one sort takes on a device: as many as its largest buffer
    // holds (the sorter's scratch buffers match the keys' size).
    static uint32_t GetMaxKeyCount(const render::Device& device) noexcept;

    // The probe's answer, or 0 when the device reports no wave operations or
    // the plain variants were asked for.
    int32_t GetLaneCount() const noexcept { return mLaneCount; }
    // True when the per-pass kernels run their wave-intrinsic variants.
    bool UsesWaveBasic() const noexcept { return mWaveBasic; }

    // The entry name of a kernel, which also names its shader, root signature
    // and pipeline.
    static const char* GetKernelName(Kernel kernel) noexcept;
    // Whether a kernel has a wave-intrinsic variant.
    static bool HasWaveBasicVariant(Kernel kernel) noexcept;
    // Library, shader, root signature and pipeline of a kernel: its
    // wave-intrinsic variant when it has one and `waveBasic` is set, else its
    // plain variant.
    static ComputePipelineObjects CreateKernel(render::Device& device, Kernel kernel, bool waveBasic);

private:
    void EnsureScratchBuffers(render::ComputeCommandEncoder& encoder, uint32_t count);
    render::UniquePtr<render::Buffer> CreateStorageBuffer(const char* name, uint64_t size);
    void GrowStorageBuffer(render::ComputeCommandEncoder& encoder, render::UniquePtr<render::Buffer>& buffer,
                           const char* name, uint64_t size);
    void SetKernel(render::ComputeCommandEncoder& encoder, Kernel kernel);

    render::Device* mDevice;
    int32_t mLaneCount = 0;
    bool mWaveBasic = false;
    std::array<ComputePipelineObjects, kKernelCount> mKernels;
    render::UniquePtr<render::Buffer> mConstantsUploadBuffer;
    render::UniquePtr<render::Buffer> mConstantsBuffer;
    render::UniquePtr<render::Buffer> mShiftConstantsBuffer;
    render::UniquePtr<render::Buffer> mSortScratchBuffer;
    render::UniquePtr<render::Buffer> mPayloadScratchBuffer;
    // Sum table: 16 counts per block, laid out as bin x thread groups + group.
    render::UniquePtr<render::Buffer> mScratchBuffer;
    // Reduce table: 16 sums per 512 thread groups.
    render::UniquePtr<render::Buffer> mReducedScratchBuffer;
};

}  // namespace nq

// The GPU radix sort of 64K, 1M and 16M random 32-bit keys with a 32-bit
// payload, beside the sorts a user would pick instead on this machine:
// std::sort of the same key and payload pairs on one core, and std::sort with
// the parallel execution policy (TBB) on all cores. A GPU iteration records
// the copy of the unsorted keys and payload into the sorted buffers and the
// sort on one list, submits it and waits, so it is measured in real time.
// Runs on the first Vulkan device (lavapipe here); skips when there is none or
// when the count is above the sorter's limit. After the runs it prints the GPU
// time divided by each peer's (the median with --benchmark_repetitions).

#include <benchmark/benchmark.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/CommandEncoder.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/CommandQueue.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/Render.h>
#include <PluginBase/RenderUtils/ParallelSort.h>

#include "../support/PeerReport.h"

#include <algorithm>
#include <cstring>
#include <execution>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace nq::render;

std::vector<uint32_t> RandomKeys(size_t count) {
    std::mt19937 random(12345);
    std::vector<uint32_t> keys(count);
    for (auto& key : keys) {
        key = random();
    }
    return keys;
}

// One Vulkan render and a bound context on the benchmark thread, made on first
// use and kept for the program's life.
struct GpuSession {
    UniquePtr<Render> render;
    Device* device = nullptr;
    std::unique_ptr<CurrentThreadContextGuard> guard;
    std::unique_ptr<nq::ParallelSort> sorter;
    std::string failure;
};

GpuSession& Session() {
    static GpuSession session = [] {
        GpuSession made;
        try {
            made.render = Render::Create(kRenderTypeVulkan, 0, 0);
            made.device = &made.render->GetAnyDevice();
            made.guard = std::make_unique<CurrentThreadContextGuard>(*made.device);
            made.sorter = std::make_unique<nq::ParallelSort>(*made.device);
        } catch (const std::exception& e) {
            made.failure = std::string("No Vulkan device for the GPU sort: ") + e.what();
        }
        return made;
    }();
    return session;
}

UniquePtr<Buffer> Upload(Device& device, const char* name, const std::vector<uint32_t>& words) {
    auto buffer = device.CreateBuffer(name, words.size() * sizeof(uint32_t), HeapType::Upload, {},
                                      BufferState::GenericRead, BufferFlags::None);
    std::memcpy(buffer->Map(0, 0), words.data(), words.size() * sizeof(uint32_t));
    buffer->Unmap();
    return buffer;
}

UniquePtr<Buffer> Storage(Device& device, const char* name, uint64_t bytes) {
    return device.CreateBuffer(name, bytes, HeapType::Default, {BufferUsage::Storage}, BufferState::Common,
                               BufferFlags::AllowUnorderedAccess);
}

void BM_GpuRadixSort(benchmark::State& state) {
    GpuSession& session = Session();
    if (!session.failure.empty()) {
        state.SkipWithError(session.failure.c_str());
        return;
    }
    Device& device = *session.device;
    const auto count = static_cast<uint32_t>(state.range(0));
    const uint64_t bytes = uint64_t{count} * sizeof(uint32_t);
    if (count > nq::ParallelSort::GetMaxKeyCount(device)) {
        const std::string why = std::to_string(count) + " keys are more than the sorter takes on this device (" +
                                std::to_string(nq::ParallelSort::GetMaxKeyCount(device)) + ")";
        state.SkipWithError(why.c_str());
        return;
    }
    std::vector<uint32_t> payload(count);
    std::iota(payload.begin(), payload.end(), 0u);
    auto keysUpload = Upload(device, "KeysUpload", RandomKeys(count));
    auto payloadUpload = Upload(device, "PayloadUpload", payload);
    auto keys = Storage(device, "Keys", bytes);
    auto payloadBuffer = Storage(device, "Payload", bytes);
    CommandQueue& queue = *device.GetCurrentThreadContext().mCommandQueue;

    for (auto _ : state) {
        auto list = queue.CreateCommandList("Sort");
        {
            auto copy = list->CreateCopyCommandEncoder();
            for (Buffer* buffer : {keys.get(), payloadBuffer.get()}) {
                copy->BufferTransitionBarrier(*buffer, BufferState::CopyDest, PipelineStage::AllCommands,
                                              PipelineStage::Transfer);
            }
            copy->CopyBuffer(*keys, *keysUpload);
            copy->CopyBuffer(*payloadBuffer, *payloadUpload);
            copy->EndEncoding();
        }
        {
            auto compute = list->CreateComputeCommandEncoder();
            for (Buffer* buffer : {keys.get(), payloadBuffer.get()}) {
                compute->BufferTransitionBarrier(*buffer, BufferState::UnorderedAccess, PipelineStage::Transfer,
                                                 PipelineStage::ComputeShader);
            }
            session.sorter->Sort(*compute, count, keys.get(), payloadBuffer.get());
            compute->EndEncoding();
        }
        queue.Execute(*list)->Wait();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
    state.SetLabel(session.sorter->UsesWaveBasic() ? "wave kernels" : "plain kernels");
}

// The pairs the GPU sorts: a key and the payload that moves with it.
struct Pair {
    uint32_t key;
    uint32_t payload;
};

std::vector<Pair> RandomPairs(size_t count) {
    const std::vector<uint32_t> keys = RandomKeys(count);
    std::vector<Pair> pairs(count);
    for (size_t i = 0; i < count; ++i) {
        pairs[i] = {keys[i], static_cast<uint32_t>(i)};
    }
    return pairs;
}

template <typename Policy>
void SortPairs(benchmark::State& state, Policy policy) {
    const auto count = static_cast<size_t>(state.range(0));
    const std::vector<Pair> unsorted = RandomPairs(count);
    std::vector<Pair> pairs;
    for (auto _ : state) {
        state.PauseTiming();
        pairs = unsorted;
        state.ResumeTiming();
        std::sort(policy, pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.key < b.key; });
        benchmark::DoNotOptimize(pairs.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(count));
}

void BM_StdSort(benchmark::State& state) { SortPairs(state, std::execution::seq); }

void BM_StdSortParallel(benchmark::State& state) { SortPairs(state, std::execution::par); }

BENCHMARK(BM_GpuRadixSort)->Arg(1)->Arg(1 << 16)->Arg(1 << 20)->Arg(1 << 24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StdSort)->Arg(1 << 16)->Arg(1 << 20)->Arg(1 << 24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StdSortParallel)->Arg(1 << 16)->Arg(1 << 20)->Arg(1 << 24)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return nq::bench::RunWithPeerReport(argc, argv, "BM_GpuRadixSort", {"BM_StdSort", "BM_StdSortParallel"});
}

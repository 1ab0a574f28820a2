#pragma once

// What the GPU tests of the radix sorter share: keys with many duplicates over
// the whole 32-bit range, the CPU's stable sort of them, a compact comparison
// of long word sequences, and a fixture that runs one sort on the Vulkan
// device and reads keys and payload back.

#include "VulkanFixture.h"
#include "VulkanTestHelpers.h"

#include <PluginBase/Render/CommandEncoder.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/CommandQueue.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/RenderUtils/ParallelSort.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace sorttest {

using namespace vktest;

constexpr uint32_t kTailWord = 0xA5A5F00Du;

// Keys drawn from a small pool spread over the whole 32-bit range, so every
// digit matters and each key repeats many times; the extremes are in the pool
// (all bits set is also the value the kernels pad a block with).
std::vector<uint32_t> MakeKeys(uint32_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint32_t> pool(std::max<uint32_t>(count / 64, 2));
    for (auto& value : pool) {
        value = random();
    }
    pool[0] = 0;
    pool[1] = 0xFFFFFFFFu;
    std::uniform_int_distribution<size_t> pick(0, pool.size() - 1);
    std::vector<uint32_t> keys(count);
    for (auto& key : keys) {
        key = pool[pick(random)];
    }
    return keys;
}

struct KeysAndPayload {
    std::vector<uint32_t> keys;
    std::vector<uint32_t> payload;
};

// Payload i belongs to input key i; equal keys keep their input order.
KeysAndPayload StableSortOnCpu(const std::vector<uint32_t>& keys) {
    std::vector<uint32_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
    KeysAndPayload sorted;
    sorted.payload = order;
    sorted.keys.reserve(keys.size());
    for (uint32_t index : order) {
        sorted.keys.push_back(keys[index]);
    }
    return sorted;
}

// Compares without printing a million words: the first difference and how
// many there are.
::testing::AssertionResult SameWords(const char* what, const std::vector<uint32_t>& actual,
                                     const std::vector<uint32_t>& expected) {
    if (actual.size() != expected.size()) {
        return ::testing::AssertionFailure() << what << ": " << actual.size() << " words instead of "
                                             << expected.size();
    }
    std::optional<size_t> first;
    size_t differences = 0;
    for (size_t i = 0; i < actual.size(); ++i) {
        if (actual[i] != expected[i]) {
            first = first.value_or(i);
            ++differences;
        }
    }
    if (first) {
        return ::testing::AssertionFailure() << what << ": " << differences << " words differ, first at " << *first
                                             << ": " << actual[*first] << " instead of " << expected[*first];
    }
    return ::testing::AssertionSuccess();
}

class ParallelSortGpuTest : public VulkanContextTest {
protected:
    UniquePtr<Buffer> MakeStorage(const char* name, const std::vector<uint32_t>& words) {
        return Device().CreateBuffer(name, words.size() * sizeof(uint32_t), HeapType::Default,
                                     {BufferUsage::Storage}, BufferState::Common, BufferFlags::AllowUnorderedAccess);
    }

    // Uploads keys and payload (each followed by `tail` marker words), records
    // the sort of the first keys.size() words on one list, runs it and reads
    // both buffers back whole.
    KeysAndPayload SortOnGpu(nq::ParallelSort& sorter, const std::vector<uint32_t>& keys,
                             const std::vector<uint32_t>& payload, uint32_t tail) {
        std::vector<uint32_t> keyWords = keys;
        std::vector<uint32_t> payloadWords = payload;
        keyWords.resize(keys.size() + tail, kTailWord);
        payloadWords.resize(payload.size() + tail, kTailWord);
        auto keyUpload = MakeUpload(Device(), AsBytes(keyWords), "KeysUpload");
        auto payloadUpload = MakeUpload(Device(), AsBytes(payloadWords), "PayloadUpload");
        auto keyBuffer = MakeStorage("Keys", keyWords);
        auto payloadBuffer = MakeStorage("Payload", payloadWords);
        auto keyReadback = MakeReadback(Device(), keyBuffer->GetSize(), "KeysReadback");
        auto payloadReadback = MakeReadback(Device(), payloadBuffer->GetSize(), "PayloadReadback");

        auto list = Queue().CreateCommandList("Sort");
        {
            auto copy = list->CreateCopyCommandEncoder();
            for (Buffer* buffer : {keyBuffer.get(), payloadBuffer.get()}) {
                copy->BufferTransitionBarrier(*buffer, BufferState::CopyDest, PipelineStage::TopOfPipe,
                                              PipelineStage::Transfer);
            }
            copy->CopyBuffer(*keyBuffer, *keyUpload);
            copy->CopyBuffer(*payloadBuffer, *payloadUpload);
            copy->EndEncoding();
        }
        {
            auto compute = list->CreateComputeCommandEncoder();
            for (Buffer* buffer : {keyBuffer.get(), payloadBuffer.get()}) {
                compute->BufferTransitionBarrier(*buffer, BufferState::UnorderedAccess, PipelineStage::Transfer,
                                                 PipelineStage::ComputeShader);
            }
            sorter.Sort(*compute, static_cast<uint32_t>(keys.size()), keyBuffer.get(), payloadBuffer.get());
            for (Buffer* buffer : {keyBuffer.get(), payloadBuffer.get()}) {
                compute->BufferTransitionBarrier(*buffer, BufferState::CopySource, PipelineStage::ComputeShader,
                                                 PipelineStage::Transfer);
            }
            compute->EndEncoding();
        }
        {
            auto copy = list->CreateCopyCommandEncoder();
            BeginReadback(*copy, *keyReadback);
            BeginReadback(*copy, *payloadReadback);
            copy->CopyBuffer(*keyReadback, *keyBuffer);
            copy->CopyBuffer(*payloadReadback, *payloadBuffer);
            EndReadback(*copy, *keyReadback);
            EndReadback(*copy, *payloadReadback);
            copy->EndEncoding();
        }
        Queue().Execute(*list)->Wait();
        return {Words(*keyReadback), Words(*payloadReadback)};
    }

    static std::vector<uint8_t> AsBytes(const std::vector<uint32_t>& words) {
        std::vector<uint8_t> bytes(words.size() * sizeof(uint32_t));
        std::memcpy(bytes.data(), words.data(), bytes.size());
        return bytes;
    }

    static std::vector<uint32_t> Words(Buffer& buffer) {
        const std::vector<uint8_t> bytes = Read(buffer);
        std::vector<uint32_t> words(bytes.size() / sizeof(uint32_t));
        std::memcpy(words.data(), bytes.data(), words.size() * sizeof(uint32_t));
        return words;
    }

    // Sorts count keys (payload: input positions) and checks the result
    // against the CPU, and that the tail words were not touched.
    void ExpectSortedLikeCpu(nq::ParallelSort& sorter, uint32_t count, uint32_t tail, uint32_t seed) {
        const std::vector<uint32_t> keys = MakeKeys(count, seed);
        std::vector<uint32_t> payload(count);
        std::iota(payload.begin(), payload.end(), 0u);
        KeysAndPayload expected = StableSortOnCpu(keys);
        expected.keys.resize(count + tail, kTailWord);
        expected.payload.resize(count + tail, kTailWord);
        const KeysAndPayload actual = SortOnGpu(sorter, keys, payload, tail);
        EXPECT_TRUE(SameWords("keys", actual.keys, expected.keys)) << count << " keys";
        EXPECT_TRUE(SameWords("payload", actual.payload, expected.payload)) << count << " keys";
    }

};

}  // namespace sorttest

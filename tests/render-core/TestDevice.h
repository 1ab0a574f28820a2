/*
 * Stands in for a graphics back end in the render core's tests. TestRender creates TestDevices
 * through AddTestDevice and hands them to the base Render under a key. Each device counts the
 * command queues and descriptor heaps it makes, returns a MemoryInfo the test sets, and can refuse
 * one heap type. View-creating calls do nothing, while root signatures, buffers, textures,
 * samplers, shader libraries and pipeline states throw std::logic_error, as do the queue's command
 * lists, swap chains and Execute.
 */
#pragma once

// A minimal device for the render core's tests: it makes real command queues
// and descriptor heaps (objects without GPU work) and counts them; every
// other create operation is outside these tests and fails loudly.

#include <atomic>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/Render.h>
#include <PluginBase/Render/SwapChain.h>

namespace nq::test {

using namespace nq::render;

class TestCommandQueue : public CommandQueue {
public:
    using CommandQueue::CommandQueue;
    UniquePtr<CommandList> CreateCommandList(std::string_view) override { throw std::logic_error("not in tests"); }
    UniquePtr<SwapChain> CreateSwapChain(const SwapChainDescription&) override {
        throw std::logic_error("not in tests");
    }
    UniquePtr<CommandQueueCompletionEvent> Execute(CommandList&) override { throw std::logic_error("not in tests"); }
};

class TestDescriptorHeap : public DescriptorHeap {
public:
    TestDescriptorHeap(std::string_view name, DescriptorHeapType type, int32_t count)
        : DescriptorHeap(name), mType(type), mCount(count) {}
    UniquePtr<DescriptorRange> GetDescriptorRange(int32_t) override { throw std::logic_error("not in tests"); }

    DescriptorHeapType mType;
    int32_t mCount;
};

class TestDevice : public Device {
public:
    TestDevice(std::string_view name, Render& render) : Device(name, render) {}
    // Runs in the derived destructor, while this object's overrides are still in place; once the
    // base destructor runs they no longer are.
    ~TestDevice() override { DestroyThreadContexts(); }

    using Device::SetMaxBufferSize;
    using Device::SetMaxTextureSize;
    using Device::SetWaveOperationsSupported;

    UniquePtr<RootSignature> CreateRootSignature(std::string_view) override { throw std::logic_error("not in tests"); }
    UniquePtr<Buffer> CreateBuffer(std::string_view name, uint64_t size, HeapType, const BufferUsages&, BufferState,
                                   BufferFlags) override {
        // The size check runs before the throw, so a size the validation rejects fails with its
        // error rather than std::logic_error.
        ValidateBufferSizeOrThrow(name, static_cast<int64_t>(size));
        throw std::logic_error("not in tests");
    }
    UniquePtr<Texture> CreateTexture(std::string_view, const TextureDescription&, HeapType, TextureState) override {
        throw std::logic_error("not in tests");
    }
    UniquePtr<Sampler> CreateSampler(std::string_view, const SamplerDescription&) override {
        throw std::logic_error("not in tests");
    }
    UniquePtr<ShaderLibrary> CreateShaderLibraryFromSource(std::string_view, const std::string&,
                                                           const ShaderCompileOptionsMap&) override {
        throw std::logic_error("not in tests");
    }
    UniquePtr<ShaderLibrary> CreateShaderLibraryFromEmbeddedData(std::string_view, const DefineSet&) override {
        throw std::logic_error("not in tests");
    }
    UniquePtr<DescriptorHeap> CreateDescriptorHeap(std::string_view name, DescriptorHeapType type,
                                                   int32_t count) override {
        // A refused heap throws before the counter moves, so mHeapsMade counts only heaps actually
        // made.
        if (mFailHeapType && *mFailHeapType == type) {
            NQ_THROW("Heap {} refused", name);
        }
        ++mHeapsMade;
        // Built as a TestDescriptorHeap, which keeps the type and count given here, and returned
        // through the DescriptorHeap pointer type.
        return MakeUnique<DescriptorHeap, TestDescriptorHeap>(name, type, count);
    }
    // Views are accepted and dropped, so code that fills descriptor ranges runs without real
    // resources.
    void CreateConstantBufferView(DescriptorRange&, int32_t, Buffer&, int32_t, int32_t) override {}
    void CreateShaderResourceBufferView(DescriptorRange&, int32_t, Buffer&, int32_t, int32_t, int32_t) override {}
    void CreateUnorderedAccessBufferView(DescriptorRange&, int32_t, Buffer&, int32_t, int32_t, int32_t) override {}
    void CreateTextureView(DescriptorRange&, int32_t, Texture&) override {}
    void CreateUnorderedAccessTextureView(DescriptorRange&, int32_t, Texture&) override {}
    void CreateSamplerView(DescriptorRange&, int32_t, Sampler&) override {}
    void CreateRenderTargetView(DescriptorRange&, int32_t, Texture&) override {}
    void CreateDepthStencilView(DescriptorRange&, int32_t, Texture&) override {}
    UniquePtr<GraphicsPipelineState> CreateGraphicsPipelineState(std::string_view,
                                                                 const GraphicsPipelineStateDescription&) override {
        throw std::logic_error("not in tests");
    }
    UniquePtr<ComputePipelineState> CreateComputePipelineState(std::string_view,
                                                               const ComputePipelineStateDescription&) override {
        throw std::logic_error("not in tests");
    }
    MemoryInfo GetMemoryInfo() override { return mMemoryInfo; }
    bool IsFrameCaptureAvailable() override { return false; }
    void BeginFrameCapture() override {}
    void EndFrameCapture() override {}
    UniquePtr<CommandQueue> CreateCommandQueue(std::string_view name) override {
        ++mQueuesMade;
        return MakeUnique<CommandQueue, TestCommandQueue>(name);
    }

    // Returned as is by GetMemoryInfo; tests write it directly.
    MemoryInfo mMemoryInfo;
    // When set, CreateDescriptorHeap throws for this heap type and for no other.
    std::optional<DescriptorHeapType> mFailHeapType;
    // Atomic, so queues or heaps made from several threads are counted without a data race.
    std::atomic<int> mQueuesMade{0};
    std::atomic<int> mHeapsMade{0};
};

// A render without a graphics API, holding test devices.
class TestRender : public Render {
public:
    explicit TestRender(int32_t mode = 0) : Render(mode) {}
    // Devices are cleared here, while this TestRender is still whole, before the base Render's
    // destructor runs.
    ~TestRender() override { ClearDevices(); }

    // The reference is taken before the pointer is moved into AddDevice; it refers to the device
    // the render now holds under key.
    TestDevice& AddTestDevice(uint64_t key, std::string_view name) {
        auto device = MakeUnique<Device, TestDevice>(name, *this);
        auto& result = static_cast<TestDevice&>(*device);
        AddDevice(key, std::move(device));
        return result;
    }
};

// The effect's shader table of this test program; tests set what it registers.
extern std::function<void(Render&)> gPluginShaders;

}  // namespace nq::test

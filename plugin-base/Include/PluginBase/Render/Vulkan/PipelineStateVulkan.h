#pragma once

// Compute and graphics pipelines. Each owns the descriptor-set layout and
// pipeline layout made from its root signature (set 0, no push constants)
// and the descriptor pool its encoders take sets from. Pipelines are made
// through the device's pipeline cache; viewport and scissor are dynamic so
// one pipeline serves every tile size, and so is the vertex stride where the
// device allows it. Built on one thread; the pool then belongs to the thread
// that records with the pipeline.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <volk.h>

#include <PluginBase/Render/PipelineState.h>
#include <PluginBase/Render/UniquePtr.h>

namespace nq::render {

class CommandListVulkan;
class DescriptorPoolVulkan;
class DescriptorSetVulkan;
class DeviceVulkan;
class RootSignatureVulkan;

// The resource side of a pipeline: set layout, pipeline layout and the
// current descriptor pool (none when the root signature has no bindings).
class PipelineLayoutVulkan {
public:
    PipelineLayoutVulkan(DeviceVulkan& device, std::string_view pipelineName, RootSignatureVulkan& rootSignature);
    ~PipelineLayoutVulkan();

    PipelineLayoutVulkan(const PipelineLayoutVulkan&) = delete;
    PipelineLayoutVulkan& operator=(const PipelineLayoutVulkan&) = delete;

    // A new set from the current pool, or none without bindings. A full pool
    // is handed to the command list (destroyed after the GPU finished it)
    // and replaced by one of twice as many sets.
    UniquePtr<DescriptorSetVulkan> GetDescriptorSet(CommandListVulkan& commandList);

    VkDescriptorSetLayout GetDescriptorSetLayout() const noexcept { return mDescriptorSetLayout; }
    VkPipelineLayout GetPipelineLayout() const noexcept { return mPipelineLayout; }
    RootSignatureVulkan& GetRootSignature() const noexcept { return mRootSignature; }
    const DescriptorPoolVulkan* GetDescriptorPool() const noexcept { return mDescriptorPool.get(); }

private:
    void Cleanup() noexcept;

    DeviceVulkan& mDevice;
    std::string mName;
    RootSignatureVulkan& mRootSignature;
    UniquePtr<DescriptorPoolVulkan> mDescriptorPool;
    VkDescriptorSetLayout mDescriptorSetLayout = VK_NULL_HANDLE;
    VkPipelineLayout mPipelineLayout = VK_NULL_HANDLE;
};

class ComputePipelineStateVulkan : public ComputePipelineState {
public:
    static constexpr std::string_view kTypeName = "ComputePipelineStateVulkan";

    ComputePipelineStateVulkan(DeviceVulkan& device, std::string_view name,
                               const ComputePipelineStateDescription& description);
    ~ComputePipelineStateVulkan() override;

    ComputePipelineStateVulkan(const ComputePipelineStateVulkan&) = delete;
    ComputePipelineStateVulkan& operator=(const ComputePipelineStateVulkan&) = delete;

    VkPipeline GetNativePipeline() const noexcept { return mPipeline; }
    PipelineLayoutVulkan& GetLayout() noexcept { return mLayout; }
    UniquePtr<DescriptorSetVulkan> GetDescriptorSet(CommandListVulkan& commandList);

    // The thread-group size compiled into the shader ([numthreads]); zeros
    // when the code does not state it as numbers.
    const std::array<uint32_t, 3>& GetThreadGroupSize() const noexcept { return mThreadGroupSize; }

    // Fails when the size a dispatch was computed with differs from the
    // compiled one: the caller's group count would cover the wrong threads.
    void CheckThreadGroupSize(uint32_t x, uint32_t y, uint32_t z) const;

private:
    DeviceVulkan& mDevice;
    PipelineLayoutVulkan mLayout;
    VkPipeline mPipeline = VK_NULL_HANDLE;
    std::array<uint32_t, 3> mThreadGroupSize{};
};

// The LocalSize execution mode of SPIR-V code (what [numthreads] compiles
// to); zeros when the code has none stated as numbers.
std::array<uint32_t, 3> GetSpirvThreadGroupSize(const uint32_t* code, size_t words) noexcept;

// The locations of the Input variables that SPIR-V code declares (a vertex
// stage's attributes), in ascending order; empty for code that is no SPIR-V.
std::vector<uint32_t> GetSpirvInputLocations(const uint32_t* code, size_t words);

// An input layout may describe more elements than the vertex stage reads (the
// layout is shared by the passes over one vertex record); Vulkan wants only the
// attributes the stage declares, so the others are left out of the pipeline.
void KeepAttributesAtLocations(std::vector<VkVertexInputAttributeDescription>& attributes,
                               const std::vector<uint32_t>& locations);

class GraphicsPipelineStateVulkan : public GraphicsPipelineState {
public:
    static constexpr std::string_view kTypeName = "GraphicsPipelineStateVulkan";

    GraphicsPipelineStateVulkan(DeviceVulkan& device, std::string_view name,
                                const GraphicsPipelineStateDescription& description);
    ~GraphicsPipelineStateVulkan() override;

    GraphicsPipelineStateVulkan(const GraphicsPipelineStateVulkan&) = delete;
    GraphicsPipelineStateVulkan& operator=(const GraphicsPipelineStateVulkan&) = delete;

    VkPipeline GetNativePipeline() const noexcept { return mPipeline; }
    PipelineLayoutVulkan& GetLayout() noexcept { return mLayout; }
    UniquePtr<DescriptorSetVulkan> GetDescriptorSet(CommandListVulkan& commandList);

    // True when the vertex stride comes from the bound vertex-buffer view;
    // otherwise the pipeline's fixed stride (the largest element end).
    bool HasDynamicVertexStride() const noexcept { return mDynamicVertexStride; }
    uint32_t GetFixedVertexStride() const noexcept { return mFixedVertexStride; }

private:
    DeviceVulkan& mDevice;
    PipelineLayoutVulkan mLayout;
    VkPipeline mPipeline = VK_NULL_HANDLE;
    bool mDynamicVertexStride = false;
    uint32_t mFixedVertexStride = 0;
};

}  // namespace nq::render

#pragma once

// The real Vulkan descriptors behind the CPU-side ranges. Each pipeline
// state owns one current pool sized from its root signature; every
// SetPipelineState of an encoder takes a fresh set from it. A full pool is
// retired to the recording command list (destroyed after the GPU finished
// it) and replaced by one twice as large. The live count counts the sets
// taken and not yet destroyed. A pool and its sets are used by one thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <volk.h>

#include <PluginBase/Render/UniquePtr.h>

namespace nq::render {

class DeviceVulkan;
class RootSignature;

// Per-set descriptor totals of the layout bindings, one entry per type that
// occurs, in ascending order of the type's value.
std::vector<VkDescriptorPoolSize> GetDescriptorPoolSizesVulkan(
    const std::vector<VkDescriptorSetLayoutBinding>& bindings);

class DescriptorSetVulkan;

class DescriptorPoolVulkan {
public:
    static constexpr int32_t kFirstMaxSets = 16;

    // The first pool of a pipeline state: the totals of its root signature.
    DescriptorPoolVulkan(DeviceVulkan& device, std::string_view name, RootSignature& rootSignature, int32_t maxSets);
    // A replacement: the given per-set totals.
    DescriptorPoolVulkan(DeviceVulkan& device, std::string_view name, std::vector<VkDescriptorPoolSize> poolSizes,
                         int32_t maxSets);
    virtual ~DescriptorPoolVulkan();

    DescriptorPoolVulkan(const DescriptorPoolVulkan&) = delete;
    DescriptorPoolVulkan& operator=(const DescriptorPoolVulkan&) = delete;

    UniquePtr<DescriptorSetVulkan> CreateDescriptorSet(std::string_view name, VkDescriptorSetLayout layout);

    const std::string& GetName() const noexcept { return mName; }
    // Per-set totals; the pool holds maxSets times each.
    const std::vector<VkDescriptorPoolSize>& GetPoolSizes() const noexcept { return mPoolSizes; }
    int32_t GetMaxSets() const noexcept { return mMaxSets; }
    int32_t GetLiveSets() const noexcept { return mLiveSets; }
    bool IsFull() const noexcept { return mLiveSets >= mMaxSets; }
    VkDescriptorPool GetNativePool() const noexcept { return mDescriptorPool; }

private:
    friend class DescriptorSetVulkan;
    void Init();

    std::string mName;
    DeviceVulkan& mDevice;
    std::vector<VkDescriptorPoolSize> mPoolSizes;
    VkDescriptorPool mDescriptorPool = VK_NULL_HANDLE;
    int32_t mMaxSets;
    int32_t mLiveSets = 0;
};

class DescriptorSetVulkan {
public:
    DescriptorSetVulkan(DeviceVulkan& device, std::string_view name, DescriptorPoolVulkan& pool,
                        VkDescriptorSetLayout layout);
    virtual ~DescriptorSetVulkan();

    DescriptorSetVulkan(const DescriptorSetVulkan&) = delete;
    DescriptorSetVulkan& operator=(const DescriptorSetVulkan&) = delete;

    const std::string& GetName() const noexcept { return mName; }
    VkDescriptorSet GetNativeSet() const noexcept { return mDescriptorSet; }
    DescriptorPoolVulkan& GetPool() const noexcept { return mPool; }

private:
    std::string mName;
    DeviceVulkan& mDevice;
    DescriptorPoolVulkan& mPool;
    VkDescriptorSet mDescriptorSet = VK_NULL_HANDLE;
};

}  // namespace nq::render

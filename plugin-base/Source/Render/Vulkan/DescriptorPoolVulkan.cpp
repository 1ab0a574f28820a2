/*
 * Builds Vulkan descriptor pools and allocates descriptor sets from them. A pool's per-set
 * descriptor counts come either from a root signature's layout bindings, which
 * GetDescriptorPoolSizesVulkan merges per type, or from a list the caller passes. Init scales
 * those counts by the set count and creates the native pool. Each DescriptorSetVulkan allocates
 * one set from its pool and holds the pool by reference. It frees the set back to that pool when
 * destroyed and keeps the pool's mLiveSets count in step, so a pool must outlive every set made
 * from it.
 */
#include <PluginBase/Render/Vulkan/DescriptorPoolVulkan.h>

#include <map>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/CheckedCast.h>
#include <PluginBase/Render/Vulkan/DeviceVulkan.h>
#include <PluginBase/Render/Vulkan/ResultVulkan.h>
#include <PluginBase/Render/Vulkan/RootSignatureVulkan.h>

namespace nq::render {

// Sums descriptorCount per descriptor type. Bindings {uniform x2, storage x1, uniform x3} give
// {uniform 5, storage 1}. The map orders the result by type value, and empty bindings give an
// empty list.
std::vector<VkDescriptorPoolSize> GetDescriptorPoolSizesVulkan(
    const std::vector<VkDescriptorSetLayoutBinding>& bindings) {
    std::map<VkDescriptorType, uint32_t> totals;
    for (const VkDescriptorSetLayoutBinding& binding : bindings) {
        totals[binding.descriptorType] += binding.descriptorCount;
    }
    std::vector<VkDescriptorPoolSize> sizes;
    for (const auto& [type, count] : totals) {
        sizes.push_back({type, count});
    }
    return sizes;
}

DescriptorPoolVulkan::DescriptorPoolVulkan(DeviceVulkan& device, std::string_view name, RootSignature& rootSignature,
                                           int32_t maxSets)
    : mName(name), mDevice(device), mMaxSets(maxSets) {
    mPoolSizes = GetDescriptorPoolSizesVulkan(NQ_CHECKED_CAST(RootSignatureVulkan, rootSignature).GetLayoutBindings());
    Init();
}

DescriptorPoolVulkan::DescriptorPoolVulkan(DeviceVulkan& device, std::string_view name,
                                           std::vector<VkDescriptorPoolSize> poolSizes, int32_t maxSets)
    : mName(name), mDevice(device), mPoolSizes(std::move(poolSizes)), mMaxSets(maxSets) {
    Init();
}

DescriptorPoolVulkan::~DescriptorPoolVulkan() {
    if (mDescriptorPool != VK_NULL_HANDLE) {
        vkDestroyDescriptorPool(mDevice.GetNativeDevice(), mDescriptorPool, nullptr);
    }
}

void DescriptorPoolVulkan::Init() {
    if (mMaxSets <= 0) {
        NQ_THROW("The descriptor pool {} needs at least one set, not {}", mName, mMaxSets);
    }
    // Works on a copy so mPoolSizes keeps the per-set counts. With 5 uniform buffers per set and
    // mMaxSets 4, the pool is asked for 20.
    std::vector<VkDescriptorPoolSize> sizes = mPoolSizes;
    for (VkDescriptorPoolSize& size : sizes) {
        size.descriptorCount *= static_cast<uint32_t>(mMaxSets);
    }
    VkDescriptorPoolCreateInfo descriptorPoolInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    // Sets are freed one at a time, as the DescriptorSetVulkan destructor does, which needs this
    // flag.
    descriptorPoolInfo.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
    descriptorPoolInfo.maxSets = static_cast<uint32_t>(mMaxSets);
    descriptorPoolInfo.poolSizeCount = static_cast<uint32_t>(sizes.size());
    descriptorPoolInfo.pPoolSizes = sizes.data();
    NQ_VK_CHECK(vkCreateDescriptorPool(mDevice.GetNativeDevice(), &descriptorPoolInfo, nullptr, &mDescriptorPool),
                "vkCreateDescriptorPool(mDevice.GetNativeDevice(), &descriptorPoolInfo, nullptr, &mDescriptorPool)");
}

UniquePtr<DescriptorSetVulkan> DescriptorPoolVulkan::CreateDescriptorSet(std::string_view name,
                                                                         VkDescriptorSetLayout layout) {
    return MakeUnique<DescriptorSetVulkan>(mDevice, name, *this, layout);
}

DescriptorSetVulkan::DescriptorSetVulkan(DeviceVulkan& device, std::string_view name, DescriptorPoolVulkan& pool,
                                         VkDescriptorSetLayout layout)
    : mName(name), mDevice(device), mPool(pool) {
    VkDescriptorSetAllocateInfo descriptorSetAllocateInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    descriptorSetAllocateInfo.descriptorPool = pool.GetNativePool();
    descriptorSetAllocateInfo.descriptorSetCount = 1;
    descriptorSetAllocateInfo.pSetLayouts = &layout;
    NQ_VK_CHECK(vkAllocateDescriptorSets(mDevice.GetNativeDevice(), &descriptorSetAllocateInfo, &mDescriptorSet),
                "vkAllocateDescriptorSets( mDevice.GetNativeDevice(), &descriptorSetAllocateInfo, &mDescriptorSet)");
    // The count goes up only after the allocation succeeded. If the allocation throws, the
    // destructor never runs, so the count stays balanced.
    ++mPool.mLiveSets;
}

DescriptorSetVulkan::~DescriptorSetVulkan() {
    --mPool.mLiveSets;
    if (mDescriptorSet != VK_NULL_HANDLE) {
        vkFreeDescriptorSets(mDevice.GetNativeDevice(), mPool.GetNativePool(), 1, &mDescriptorSet);
    }
}

}  // namespace nq::render

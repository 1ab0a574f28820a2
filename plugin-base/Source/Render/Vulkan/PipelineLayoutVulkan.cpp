/*
 * Owns the Vulkan objects a pipeline binds resources through: a descriptor set layout built from
 * the root signature's bindings, a pipeline layout holding that single set layout, and, only when
 * the root signature has bindings, a descriptor pool. GetDescriptorSet allocates sets from the
 * pool and swaps in a pool twice as large when the current one is full. Cleanup is shared by the
 * destructor and the constructor's failure path.
 */
#include <PluginBase/Render/Vulkan/PipelineStateVulkan.h>

#include <PluginBase/Render/Vulkan/CommandListVulkan.h>
#include <PluginBase/Render/Vulkan/DescriptorPoolVulkan.h>
#include <PluginBase/Render/Vulkan/DeviceVulkan.h>
#include <PluginBase/Render/Vulkan/ResultVulkan.h>
#include <PluginBase/Render/Vulkan/RootSignatureVulkan.h>

namespace nq::render {

PipelineLayoutVulkan::PipelineLayoutVulkan(DeviceVulkan& vulkanDevice, std::string_view pipelineName,
                                           RootSignatureVulkan& rootSignature)
    : mDevice(vulkanDevice), mName(pipelineName), mRootSignature(rootSignature) {
    // A throw from any step lands in the catch, which releases whatever was created so far,
    // because the destructor does not run for an object whose constructor threw.
    try {
        if (rootSignature.HasBindings()) {
            // Without bindings no pool exists, and GetDescriptorSet then returns null instead of a
            // set.
            mDescriptorPool = MakeUnique<DescriptorPoolVulkan>(mDevice, mName + "Pool", rootSignature,
                                                               DescriptorPoolVulkan::kFirstMaxSets);
        }
        // The set layout is created even when the binding list is empty, so the pipeline layout
        // below always has one set layout.
        const auto& bindings = rootSignature.GetLayoutBindings();
        VkDescriptorSetLayoutCreateInfo descriptorSetLayoutCreateInfo{
            VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
        descriptorSetLayoutCreateInfo.bindingCount = static_cast<uint32_t>(bindings.size());
        descriptorSetLayoutCreateInfo.pBindings = bindings.data();
        NQ_VK_CHECK(vkCreateDescriptorSetLayout(mDevice.GetNativeDevice(), &descriptorSetLayoutCreateInfo, nullptr,
                                                &mDescriptorSetLayout),
                    "vkCreateDescriptorSetLayout(mDevice.GetNativeDevice(), &descriptorSetLayoutCreateInfo, nullptr, "
                    "&mDescriptorSetLayout)");
        VkDevice device = mDevice.GetNativeDevice();
        VkPipelineLayoutCreateInfo pipelineLayoutCreateInfo{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
        pipelineLayoutCreateInfo.setLayoutCount = 1;
        pipelineLayoutCreateInfo.pSetLayouts = &mDescriptorSetLayout;
        NQ_VK_CHECK(vkCreatePipelineLayout(device, &pipelineLayoutCreateInfo, nullptr, &mPipelineLayout),
                    "vkCreatePipelineLayout( device, &pipelineLayoutCreateInfo, nullptr, &mPipelineLayout)");
    } catch (...) {
        Cleanup();
        throw;
    }
}

PipelineLayoutVulkan::~PipelineLayoutVulkan() { Cleanup(); }

// Destroys the pipeline layout before the set layout it was made from, then drops the pool. Each
// handle is reset after destruction, so a second call does nothing further for it.
void PipelineLayoutVulkan::Cleanup() noexcept {
    if (mPipelineLayout != VK_NULL_HANDLE) {
        vkDestroyPipelineLayout(mDevice.GetNativeDevice(), mPipelineLayout, nullptr);
        mPipelineLayout = VK_NULL_HANDLE;
    }
    if (mDescriptorSetLayout != VK_NULL_HANDLE) {
        vkDestroyDescriptorSetLayout(mDevice.GetNativeDevice(), mDescriptorSetLayout, nullptr);
        mDescriptorSetLayout = VK_NULL_HANDLE;
    }
    mDescriptorPool.reset();
}

UniquePtr<DescriptorSetVulkan> PipelineLayoutVulkan::GetDescriptorSet(CommandListVulkan& commandList) {
    if (!mDescriptorPool) {
        return nullptr;
    }
    // A full pool is replaced, not freed here. Ownership moves into a finished callback object on
    // the command list, so sets already handed out from it are not destroyed while recorded
    // commands may use them. The replacement keeps the name and pool sizes and doubles the set
    // count, so a pool of 8 sets is followed by one of 16, then one of 32.
    if (mDescriptorPool->IsFull()) {
        auto replacement = MakeUnique<DescriptorPoolVulkan>(mDevice, mDescriptorPool->GetName(),
                                                            mDescriptorPool->GetPoolSizes(),
                                                            mDescriptorPool->GetMaxSets() * 2);
        commandList.AddFinishedCallbackObject(
            MakeUnique<CommandListFinishedCallback, CommandListFinishedReleaseObjectCallback<DescriptorPoolVulkan>>(
                std::move(mDescriptorPool)));
        mDescriptorPool = std::move(replacement);
    }
    return mDescriptorPool->CreateDescriptorSet(mName, mDescriptorSetLayout);
}

}  // namespace nq::render

#pragma once

// The Vulkan render: loads the Vulkan loader through volk, creates one
// instance and one DeviceVulkan for each physical device of the most wanted
// kind (discrete, integrated, virtual, then CPU devices). Made and destroyed
// on one thread; read by every rendering thread afterwards.
//
// With NQ_VULKAN_VALIDATION=1 the instance runs the Khronos validation layer
// with synchronization validation, and every warning and error it reports is
// recorded in GetValidationLog(); without it no layer is enabled.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <volk.h>

#include <PluginBase/Render/Render.h>
#include <PluginBase/Render/Vulkan/ValidationVulkan.h>

namespace nq::render {

class RenderVulkan : public Render {
public:
    // The first argument is accepted and not used; mode 1 asks for the
    // surface extensions. Any failure propagates and leaves nothing behind.
    RenderVulkan(int32_t vulkanArgument, int32_t mode);
    ~RenderVulkan() override;

    // The base's defines and "NQ_GAPI_VULKAN".
    std::vector<std::string> GetDefines() const override;

    VkInstance GetInstance() const noexcept { return mInstance; }
    // Instance extensions enabled at creation.
    const std::vector<std::string>& GetEnabledInstanceExtensions() const noexcept { return mInstanceExtensions; }
    // The validation messages; null when validation was not requested.
    const std::shared_ptr<ValidationLogVulkan>& GetValidationLog() const noexcept { return mValidationLog; }
    // This build carries no frame-capture tool.
    bool HasFrameCaptureTool() const noexcept { return false; }

private:
    void Init();
    void Cleanup() noexcept;

    VkInstance mInstance = VK_NULL_HANDLE;
    // Prefer an integrated GPU to a discrete one; set by nothing in this build.
    bool mPreferIntegratedGpu = false;
    std::vector<std::string> mInstanceExtensions;
    std::shared_ptr<ValidationLogVulkan> mValidationLog;
    VkDebugUtilsMessengerEXT mMessenger = VK_NULL_HANDLE;
};

}  // namespace nq::render

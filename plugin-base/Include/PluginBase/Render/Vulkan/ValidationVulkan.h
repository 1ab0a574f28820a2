#pragma once

// Khronos validation for tests and debugging. When the environment asks for
// it (NQ_VULKAN_VALIDATION=1, set for every GPU test), the instance enables
// VK_LAYER_KHRONOS_validation with synchronization validation, and a debug
// messenger records every warning and error into a ValidationLogVulkan that
// the render shares with whoever wants to check it (a test fixture fails on
// any recorded error). With NQ_VULKAN_VALIDATION_LOG naming a file, every
// message is also appended to it as a line "<E|W>\t<id>\t<text>", so that a
// test can see the messages of renders it cannot reach (a loaded plug-in
// library's). Without NQ_VULKAN_VALIDATION nothing of this is enabled.

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include <volk.h>

namespace nq::render {

struct ValidationMessageVulkan {
    bool error = false;  // error severity; warnings otherwise
    std::string id;      // the message id name (a VUID or a hazard name)
    std::string text;
};

// Messages of the debug messenger; the messenger may call from any thread.
class ValidationLogVulkan {
public:
    void Add(ValidationMessageVulkan message);
    std::vector<ValidationMessageVulkan> GetMessages() const;
    size_t GetErrorCount() const;
    void Clear();

private:
    mutable std::mutex mMutex;
    std::vector<ValidationMessageVulkan> mMessages;
};

// True when NQ_VULKAN_VALIDATION is "1".
bool IsValidationRequestedVulkan();

inline constexpr const char* kValidationLayerVulkan = "VK_LAYER_KHRONOS_validation";

// The messenger description recording warnings and errors into log; chained
// into the instance's create info too, so instance creation is covered.
VkDebugUtilsMessengerCreateInfoEXT MakeValidationMessengerInfoVulkan(ValidationLogVulkan* log);

}  // namespace nq::render

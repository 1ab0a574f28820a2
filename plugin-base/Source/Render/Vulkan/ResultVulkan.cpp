/*
 * Turns Vulkan result codes and failed calls into readable error messages. GetVkResultText gives
 * the name and meaning of a code. FormatVulkanCallError joins that text with the text of the call
 * that failed, as the error paths in RenderVulkan::Init use it.
 */
#include <PluginBase/Render/Vulkan/ResultVulkan.h>

#include <fmt/format.h>

namespace nq::render {

std::string GetVkResultText(VkResult result) {
    // Switches on the integer value, so codes without a case, including ones the enum does not
    // name, still reach the default.
    switch (static_cast<int>(result)) {
    case 0: return "VK_SUCCESS: Command successfully completed";
    case 1: return "VK_NOT_READY: A fence or query has not yet completed";
    case 2: return "VK_TIMEOUT: A wait operation has not completed in the specified time";
    case 3: return "VK_EVENT_SET: An event is signaled";
    case 4: return "VK_EVENT_RESET: An event is unsignaled";
    case 5: return "VK_INCOMPLETE: A return array was too small for the result";
    case -1: return "VK_ERROR_OUT_OF_HOST_MEMORY: A host memory allocation has failed";
    case -2: return "VK_ERROR_OUT_OF_DEVICE_MEMORY: A device memory allocation has failed";
    case -3: return "VK_ERROR_INITIALIZATION_FAILED: Initialization of an object could not be completed";
    case -4: return "VK_ERROR_DEVICE_LOST: The logical or physical device has been lost";
    case -5: return "VK_ERROR_MEMORY_MAP_FAILED: Mapping of a memory object has failed";
    case -6: return "VK_ERROR_LAYER_NOT_PRESENT: A requested layer is not present or could not be loaded";
    case -7: return "VK_ERROR_EXTENSION_NOT_PRESENT: A requested extension is not supported";
    case -8: return "VK_ERROR_FEATURE_NOT_PRESENT: A requested feature is not supported";
    case -9: return "VK_ERROR_INCOMPATIBLE_DRIVER: The requested version of Vulkan is not supported by the driver";
    case -10: return "VK_ERROR_TOO_MANY_OBJECTS: Too many objects of the type have already been created";
    case -11: return "VK_ERROR_FORMAT_NOT_SUPPORTED: A requested format is not supported on this device";
    case -12: return "VK_ERROR_FRAGMENTED_POOL: A pool allocation has failed due to fragmentation";
    case -13: return "VK_ERROR_UNKNOWN: An unknown error has occurred";
    case -1000069000: return "VK_ERROR_OUT_OF_POOL_MEMORY";
    // Any other code is printed as its number; for example, 7 gives "Unknown VkResult code: 7".
    default: return fmt::format("Unknown VkResult code: {}", static_cast<int>(result));
    }
}

std::string FormatVulkanCallError(std::string_view resultText, std::string_view callText) {
    // The result text comes first, in parentheses, then the call: "VK_TIMEOUT: ..." with
    // "vkWaitForFences(...)" gives "Failed to call Vulkan function (VK_TIMEOUT: ...):
    // vkWaitForFences(...)".
    return fmt::format("Failed to call Vulkan function ({}): {}", resultText, callText);
}

}  // namespace nq::render

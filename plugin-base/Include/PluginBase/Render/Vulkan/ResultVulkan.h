#pragma once

// Texts of failed Vulkan calls. Every Vulkan call of the backend that returns
// a VkResult goes through NQ_VK_CHECK with the call written out as a literal,
// so the message names the call as the source reads, not as a macro expands.

#include <string>
#include <string_view>

#include <volk.h>

#include <PluginBase/Exception.h>

namespace nq::render {

// "VK_ERROR_DEVICE_LOST: The logical or physical device has been lost", the
// name alone for VK_ERROR_OUT_OF_POOL_MEMORY, "Unknown VkResult code: {}"
// for the others.
std::string GetVkResultText(VkResult result);

// "Failed to call Vulkan function ({}): {}" with the result's text and the call.
std::string FormatVulkanCallError(std::string_view resultText, std::string_view callText);

}  // namespace nq::render

// Runs a Vulkan call; any result other than VK_SUCCESS throws
// nq::RenderException (code 512) naming the result and callText.
#define NQ_VK_CHECK(call, callText)                                                                 \
    do {                                                                                            \
        const VkResult nqVkResult_ = (call);                                                        \
        if (nqVkResult_ != VK_SUCCESS) {                                                            \
            NQ_THROW_TYPE(::nq::RenderException, ::nq::kErrInternalStructDamaged, "{}",            \
                          ::nq::render::FormatVulkanCallError(::nq::render::GetVkResultText(nqVkResult_), \
                                                              (callText)));                         \
        }                                                                                           \
    } while (false)

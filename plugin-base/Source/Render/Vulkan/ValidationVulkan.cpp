/*
 * Routes Vulkan debug-utils messages into tests. MakeValidationMessengerInfoVulkan asks for
 * warnings and errors of the general, validation and performance types and hands RecordMessage the
 * given log as user data. Each message that arrives is printed to stderr if it is an error,
 * appended to the file that the environment names, and stored in the log. The log's methods all
 * take its mutex, so callbacks on any thread can add messages while a reader counts or copies
 * them.
 */
#include <PluginBase/Render/Vulkan/ValidationVulkan.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace nq::render {

namespace {

// Appends the message as one line "<E|W>\t<id>\t<text>" to the file that
// NQ_VULKAN_VALIDATION_LOG names, if it names one. Every render of the
// process writes there, also those of a plug-in library loaded by a test,
// so one reader sees the messages of all of them.
void AppendToValidationFile(const ValidationMessageVulkan& message) {
    const char* path = std::getenv("NQ_VULKAN_VALIDATION_LOG");
    if (path == nullptr || *path == '\0') {
        return;
    }
    // Tabs and line breaks become spaces, so that each message stays one line of exactly three
    // tab-separated fields.
    std::string text = message.text;
    for (char& c : text) {
        if (c == '\n' || c == '\r' || c == '\t') {
            c = ' ';
        }
    }
    // One mutex for every caller in the process; opening, writing and closing under it keeps lines
    // from concurrent callbacks from interleaving.
    static std::mutex fileMutex;
    std::lock_guard lock(fileMutex);
    if (std::FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%c\t%s\t%s\n", message.error ? 'E' : 'W', message.id.c_str(), text.c_str());
        std::fclose(file);
    } else {
        // When the file cannot be opened the message still reaches stderr, warnings included.
        std::fprintf(stderr, "Vulkan validation: cannot append to %s: %s\n", path, message.text.c_str());
    }
}

VKAPI_ATTR VkBool32 VKAPI_CALL RecordMessage(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                             VkDebugUtilsMessageTypeFlagsEXT /*types*/,
                                             const VkDebugUtilsMessengerCallbackDataEXT* data, void* userData) {
    // The pointer given as pInfo.pUserData by MakeValidationMessengerInfoVulkan; when it is null,
    // messages go only to stderr and the file.
    auto* log = static_cast<ValidationLogVulkan*>(userData);
    ValidationMessageVulkan message;
    // Any message without the error bit, which here means a warning, is stored with error false
    // and written as 'W'.
    message.error = (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT) != 0;
    // A missing callback data block or a missing string gives an empty field rather than a null
    // read.
    message.id = data != nullptr && data->pMessageIdName != nullptr ? data->pMessageIdName : "";
    message.text = data != nullptr && data->pMessage != nullptr ? data->pMessage : "";
    if (message.error) {
        std::fprintf(stderr, "Vulkan validation error: %s\n", message.text.c_str());
    }
    AppendToValidationFile(message);
    if (log != nullptr) {
        log->Add(std::move(message));
    }
    return VK_FALSE;  // the call goes on; the recorded error fails the test
}

}  // namespace

void ValidationLogVulkan::Add(ValidationMessageVulkan message) {
    std::lock_guard lock(mMutex);
    mMessages.push_back(std::move(message));
}

std::vector<ValidationMessageVulkan> ValidationLogVulkan::GetMessages() const {
    std::lock_guard lock(mMutex);
    return mMessages;
}

// Only messages flagged as errors count: with 2 errors and 3 warnings this returns 2.
size_t ValidationLogVulkan::GetErrorCount() const {
    std::lock_guard lock(mMutex);
    size_t count = 0;
    for (const ValidationMessageVulkan& message : mMessages) {
        count += message.error ? 1 : 0;
    }
    return count;
}

void ValidationLogVulkan::Clear() {
    std::lock_guard lock(mMutex);
    mMessages.clear();
}

bool IsValidationRequestedVulkan() {
    const char* value = std::getenv("NQ_VULKAN_VALIDATION");
    // Only the exact string "1" enables validation; "true" or "01" do not.
    return value != nullptr && std::strcmp(value, "1") == 0;
}

VkDebugUtilsMessengerCreateInfoEXT MakeValidationMessengerInfoVulkan(ValidationLogVulkan* log) {
    VkDebugUtilsMessengerCreateInfoEXT info{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
    info.messageSeverity =
        VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    info.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                       VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
    info.pfnUserCallback = RecordMessage;
    info.pUserData = log;
    return info;
}

}  // namespace nq::render

// Linked into the gpu tests of the sanitize build (cmake/Testing.cmake).
//
// The Vulkan loader unloads the software driver and the validation layer
// when the instance is destroyed. LeakSanitizer reports at exit, when their
// code is gone: their own leaks then show as "<unknown module>" frames that
// no suppression can name. Opening them once more with RTLD_NODELETE keeps
// them mapped, so scripts/sanitizers/lsan.supp can name them. A library that
// is missing is passed over; the test then fails in its own way.

#include <dlfcn.h>

#include <initializer_list>

namespace {

struct KeepVulkanLibrariesLoaded {
    KeepVulkanLibrariesLoaded() {
        for (const char* name : {"libvulkan.so.1", "libvulkan_lvp.so", "libVkLayer_khronos_validation.so"}) {
            dlopen(name, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        }
    }
} gKeepVulkanLibrariesLoaded;

}  // namespace

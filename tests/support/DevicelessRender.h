#pragma once

// Renders without a device for test plug-ins that drive the host side only.
// Global setup makes the plug-in's render; with these, tests that run no
// GPU work need no Vulkan device (they run under `ctest -LE gpu`).

#include <PluginBase/PluginBaseCommon.h>
#include <PluginBase/Render/Render.h>

namespace nqtest {

class DevicelessRender final : public nq::render::Render {
public:
    explicit DevicelessRender(int32_t mode) : Render(mode) {}
};

inline nq::render::UniquePtr<nq::render::Render> MakeDevicelessRender(int32_t, int32_t, int32_t mode) {
    return nq::render::MakeUnique<nq::render::Render, DevicelessRender>(mode);
}

// Makes every plug-in object of the program make its renders without a
// device; returns true, so that a test plug-in's file can do it at start-up:
//   [[maybe_unused]] const bool kDevicelessRenders = nqtest::UseDevicelessRenders();
inline bool UseDevicelessRenders() {
    nq::PluginBaseCommon::SetRenderFactory(&MakeDevicelessRender);
    return true;
}

}  // namespace nqtest

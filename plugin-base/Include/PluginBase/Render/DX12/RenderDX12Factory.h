#pragma once

// The Direct3D 12 render's factory, called by Render::Create for types 0 and
// 1. Where no Direct3D 12 runtime answers, the render fails to find its
// factory or adapter and says so.

#include <cstdint>

#include <PluginBase/Render/Render.h>
#include <PluginBase/Render/UniquePtr.h>

namespace nq::render {

UniquePtr<Render> CreateRenderDX12(int32_t mode);

}  // namespace nq::render

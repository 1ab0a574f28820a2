#pragma once

// The effect's shader table of the render-core test program; tests set what
// it registers.

#include <functional>

#include <PluginBase/Render/Render.h>

namespace nq::test {

extern std::function<void(nq::render::Render&)> gPluginShaders;

}  // namespace nq::test

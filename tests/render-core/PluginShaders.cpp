/*
 * Defines the test hook that decides which effect shaders a render registers; while it is empty,
 * nothing is registered.
 */
#include <PluginBase/Render/EmbeddedShaders.h>

#include "FakeRender.h"
#include "PluginShaders.h"

namespace nq::test {
std::function<void(Render&)> gPluginShaders;
}

void RegisterPluginEmbeddedShaders(nq::render::Render& render) {
    if (nq::test::gPluginShaders) {
        nq::test::gPluginShaders(render);
    }
}

// The plug-in's shader table: the render's constructor calls
// RegisterPluginEmbeddedShaders before it registers the framework's own
// shaders, so no framework shader can take an effect shader's name.

#include <PluginBase/Render/EmbeddedShaders.h>

#include "EffectShaders.h"

void RegisterPluginEmbeddedShaders(nq::render::Render& render) {
    RegisterMirvoShaderTable(render);
}

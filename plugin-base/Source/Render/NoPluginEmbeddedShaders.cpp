#include <PluginBase/Render/EmbeddedShaders.h>

// The effect's shader table of a program built without an effect (tools and
// tests of the framework): it registers nothing. The plug-in links its own
// definition, which the linker takes instead of this library's.
void RegisterPluginEmbeddedShaders(nq::render::Render& render) {}

#include <PluginBase/Misc/TextFileLoader.h>

// The effect's text files in a program built without an effect (tools and
// tests of the framework): none. A program with its own definition does not
// pull this one in.
void RegisterPluginEmbeddedTextFiles(nq::TextFileLoader& loader) {}

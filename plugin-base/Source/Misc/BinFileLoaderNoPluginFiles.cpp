#include <PluginBase/Misc/BinFileLoader.h>

// The effect's binary files in a program built without an effect (tools and
// tests of the framework): none. A program with its own definition does not
// pull this one in.
void RegisterPluginEmbeddedBinFiles(nq::BinFileLoader& loader) {}

#include <PluginBase/Parameters/Custom/FrameworkEditorsUI.h>

#include <PluginBase/Parameters/FrameworkEditors.h>

namespace nq {

// One SetFrameworkEditorMaker per editor built in this library; editors
// without a maker fail by name when a parameter asks for one.
void RegisterFrameworkEditors() {}

}  // namespace nq

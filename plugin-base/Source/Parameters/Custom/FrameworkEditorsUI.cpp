#include <PluginBase/Parameters/Custom/FrameworkEditorsUI.h>

#include <PluginBase/Parameters/Custom/VectorPath2DInteract.h>
#include <PluginBase/Parameters/FrameworkEditors.h>

namespace nq {

// One SetFrameworkEditorMaker per editor built in this library; editors
// without a maker fail by name when a parameter asks for one.
void RegisterFrameworkEditors() {
    SetFrameworkEditorMaker(FrameworkEditor::VectorPath2D,
                            [](const FrameworkEditorArgs& args) { return MakeVectorPath2DInteract(args.index); });
}

}  // namespace nq

#include <PluginBase/Parameters/Custom/FrameworkEditorsUI.h>

#include <PluginBase/Parameters/Custom/GradientInteract.h>
#include <PluginBase/Parameters/Custom/VectorPath2DInteract.h>
#include <PluginBase/Parameters/FrameworkEditors.h>

namespace nq {

// One SetFrameworkEditorMaker per editor built in this library; editors
// without a maker fail by name when a parameter asks for one.
void RegisterFrameworkEditors() {
    SetFrameworkEditorMaker(FrameworkEditor::VectorPath2D,
                            [](const FrameworkEditorArgs& args) { return MakeVectorPath2DInteract(args.index); });

    // Gradient editors.
    SetFrameworkEditorMaker(FrameworkEditor::Gradient, [](const FrameworkEditorArgs& args) {
        return MakeGradientInteract(args.index, args.colorIndex, args.showControlIndex, args.editWithColorPicker);
    });
    SetFrameworkEditorMaker(FrameworkEditor::GradientColorSpace, [](const FrameworkEditorArgs& args) {
        return MakeGradientColorSpaceInteract(args.index, args.colorIndex, args.showControlIndex,
                                              args.colorSpaceIndex, args.hueInterpolationIndex,
                                              args.editWithColorPicker);
    });
}

}  // namespace nq

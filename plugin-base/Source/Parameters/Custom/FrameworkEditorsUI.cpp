/*
 * Registers the makers for this library's custom parameter editors (ramp, image, 2D vector path
 * and both gradient kinds) and for the embedded content provider. Each lambda passes on only the
 * FrameworkEditorArgs fields its editor needs.
 */
#include <PluginBase/Parameters/Custom/FrameworkEditorsUI.h>

#include <PluginBase/Parameters/Custom/EmbeddedContentProvider.h>
#include <PluginBase/Parameters/Custom/GradientInteract.h>
#include <PluginBase/Parameters/Custom/ImageInteract.h>
#include <PluginBase/Parameters/Custom/RampInteract.h>
#include <PluginBase/Parameters/Custom/VectorPath2DInteract.h>
#include <PluginBase/Parameters/FrameworkEditors.h>

namespace nq {

// One SetFrameworkEditorMaker per editor built in this library; editors
// without a maker fail by name when a parameter asks for one.
void RegisterFrameworkEditors() {
    // The ramp editor, the image editor and the embedded pictures.
    SetFrameworkEditorMaker(FrameworkEditor::Ramp, [](const FrameworkEditorArgs& args) {
        // The ramp editor needs only the parameter and its show-control index.
        return MakeRampInteract(args.index, args.showControlIndex);
    });
    SetFrameworkEditorMaker(FrameworkEditor::Image, [](const FrameworkEditorArgs& args) {
        // The image editor also receives the parameters it watches.
        return MakeInteract<ImageInteract>(args.index, args.showControlIndex, args.watchedParameters);
    });
    SetEmbeddedContentProviderMaker([](const BinFileLoader* files) {
        // The deleter deletes through the ParameterLogoSource base pointer.
        return ParameterLogoSourcePtr(new ui::EmbeddedContentProvider(files),
                                      [](ParameterLogoSource* provider) { delete provider; });
    });

    SetFrameworkEditorMaker(FrameworkEditor::VectorPath2D,
                            [](const FrameworkEditorArgs& args) { return MakeVectorPath2DInteract(args.index); });

    // Gradient editors.
    SetFrameworkEditorMaker(FrameworkEditor::Gradient, [](const FrameworkEditorArgs& args) {
        // colorIndex is the colour parameter that receives a selected key's colour.
        return MakeGradientInteract(args.index, args.colorIndex, args.showControlIndex, args.editWithColorPicker);
    });
    SetFrameworkEditorMaker(FrameworkEditor::GradientColorSpace, [](const FrameworkEditorArgs& args) {
        // The colour-space and hue parameters are read as popups on every event; they choose how
        // the gradient is shown and how it is baked when edited.
        return MakeGradientColorSpaceInteract(args.index, args.colorIndex, args.showControlIndex,
                                              args.colorSpaceIndex, args.hueInterpolationIndex,
                                              args.editWithColorPicker);
    });
}

}  // namespace nq

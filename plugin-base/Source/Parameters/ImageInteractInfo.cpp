// The interact info of ImagePreview and VersionInfo parameters: its factory
// keeps the show-control index and its own copy of the watched list and asks
// the framework's image editor maker for the editor.

#include <PluginBase/Parameters/ImageInteractInfo.h>

#include <PluginBase/Parameters/FrameworkEditors.h>

namespace nq {

ParameterInteractInfo MakeImageInteractInfo(int32_t showControlIndex, int32_t width, int32_t height,
                                            const std::vector<int32_t>& watchedParameters) {
    ParameterInteractInfo info;
    info.mWidth = width;
    info.mHeight = height;
    info.mOverlay = false;
    info.mFactory = [showControlIndex, watched = watchedParameters](int32_t index) -> InteractPtr {
        FrameworkEditorArgs args;
        args.index = index;
        args.showControlIndex = showControlIndex;
        args.watchedParameters = watched;
        return MakeFrameworkEditor(FrameworkEditor::Image, args);
    };
    return info;
}

}  // namespace nq

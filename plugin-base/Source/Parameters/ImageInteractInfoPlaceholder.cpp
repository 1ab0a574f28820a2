// Stands in for the image editor until the custom-UI editors are built in:
// the info carries the size and watched parameters the editor will get, and
// its factory fails with a message naming the parameter instead of making
// an editor that draws nothing.

#include <PluginBase/Parameters/ImageInteractInfo.h>

#include <PluginBase/Exception.h>

namespace nq {

ParameterInteractInfo MakeImageInteractInfo(int32_t showControlIndex, int32_t width, int32_t height,
                                            const std::vector<int32_t>& watchedParameters) {
    ParameterInteractInfo info;
    info.mWidth = width;
    info.mHeight = height;
    info.mOverlay = false;
    info.mFactory = [showControlIndex, watched = watchedParameters](int32_t index) -> InteractPtr {
        NQ_THROW("The image editor of parameter {} (show control {}, {} watched) is not built in", index,
                 showControlIndex, watched.size());
    };
    return info;
}

}  // namespace nq

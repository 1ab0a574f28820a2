#pragma once

// The makers of the framework's own parameter editors (interacts), by
// editor. The interact infos of the framework's custom types and of
// ImagePreview and VersionInfo parameters call MakeFrameworkEditor when the
// custom UI asks for an editor; the custom-UI library fills the makers in
// (nq::RegisterFrameworkEditors, installed by the host bridge when it is
// linked in), since the parameters sit below it.
//
// Makers are set while the program starts (or by a test before it asks for
// editors); a lock guards the table.

#include <PluginBase/Parameters/ParameterDescription.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace nq {

enum class FrameworkEditor : int32_t {
    Ramp = 0,
    Gradient = 1,
    GradientColorSpace = 2,
    VectorPath2D = 3,
    Image = 4,
};

// What a maker is given; each editor reads the fields it needs.
struct FrameworkEditorArgs {
    int32_t index = -1;  // description index of the parameter
    int32_t showControlIndex = -1;
    int32_t colorIndex = -1;
    int32_t colorSpaceIndex = -1;
    int32_t hueInterpolationIndex = -1;
    bool editWithColorPicker = false;  // the host is AE: key colours through its colour picker
    std::vector<int32_t> watchedParameters;
};

using FrameworkEditorMaker = std::function<InteractPtr(const FrameworkEditorArgs& args)>;

// Replaces the editor's maker; an empty maker removes it.
void SetFrameworkEditorMaker(FrameworkEditor editor, FrameworkEditorMaker maker);

// A new editor from the editor's maker. Fails, naming the editor and the
// parameter, when no maker is set.
InteractPtr MakeFrameworkEditor(FrameworkEditor editor, const FrameworkEditorArgs& args);

// "ramp", "gradient", "gradient with colour space", "vector path", "image".
const char* GetFrameworkEditorName(FrameworkEditor editor);

}  // namespace nq

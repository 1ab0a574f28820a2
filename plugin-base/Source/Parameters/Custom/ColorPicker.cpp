/*
 * Holds the process-wide colour-picker hook: SetInteractColorPicker swaps it atomically and
 * returns the previous one, and PickInteractColor calls the current hook or throws naming the
 * picker title.
 */
#include <PluginBase/Parameters/Custom/ColorPicker.h>

#include <PluginBase/Exception.h>

#include <atomic>

namespace nq {

namespace {

std::atomic<ColorPickerFunction> gPicker{nullptr};

}  // namespace

ColorPickerFunction SetInteractColorPicker(ColorPickerFunction picker) noexcept {
    return gPicker.exchange(picker);
}

glm::vec4 PickInteractColor(const glm::vec4& color, const std::string& title) {
    const ColorPickerFunction picker = gPicker.load();
    // With no hook set, the call throws instead of returning a colour.
    if (picker == nullptr) {
        NQ_THROW("Failed to show the color picker \"{}\": no host bridge is linked into this program", title);
    }
    return picker(color, title);
}

}  // namespace nq

#pragma once

// The host's colour picker as interacts reach it. The custom UI sits below
// the plug-in base that talks to the host, so the host bridge installs the
// picker when it is linked in (EffectMainAE.cpp); a test without the host
// bridge may install its own.

#include <string>

#include <glm/vec4.hpp>

namespace nq {

// Shows the picker titled `title` on `color` (red, green, blue, alpha) and
// returns the picked colour, or `color` when the user cancels. Called during
// a host call.
using ColorPickerFunction = glm::vec4 (*)(const glm::vec4& color, const std::string& title);

// Replaces the picker for the whole process (null removes it) and returns
// the one it replaced.
ColorPickerFunction SetInteractColorPicker(ColorPickerFunction picker) noexcept;

// The installed picker's answer; fails, naming the title, when none is
// installed.
glm::vec4 PickInteractColor(const glm::vec4& color, const std::string& title);

}  // namespace nq

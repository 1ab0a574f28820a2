#pragma once

// The custom parameter types the framework itself provides: "Ramp",
// "Gradient", "GradientColorSpace" and "VectorPath2D". Every parameters
// manager registers them first thing in Init, so any description may use
// them; a later registration of the same name replaces them.

#include <PluginBase/Parameters/ParameterTypes.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>

namespace nq {

// Registers the four types for the given host: under After Effects a
// Gradient gets no handlers and a GradientColorSpace gets its two popup
// change handlers and its UI handler; under every other host each also gets
// the change handler of its linked Color parameter (and a Gradient its UI
// handler). Their interact infos' factories make the framework's editors
// through MakeFrameworkEditor (FrameworkEditors.h), which fails, naming the
// editor and the parameter, for an editor the program has no maker of.
void RegisterFrameworkCustomParameterTypes(ParametersManagerBase& manager, HostEditor host);

}  // namespace nq

#pragma once

// One run of mirvo-render: the effect loaded into the in-process host and
// driven as the host application drives it, from global setup to setdown,
// with every frame written as PNG.

#include "RenderOptions.h"

#include <filesystem>
#include <ostream>

namespace nq::tool {

// The source type items that --source sets, as the effect names them.
inline constexpr const char* kSourceTypeParameter = "Source Type";
inline constexpr const char* kSourceTypeContours = "Extrude Source Contours";
inline constexpr const char* kSourceTypeModel = "3D Model";
inline constexpr const char* kSourceTypeSphere = "Sphere";
inline constexpr const char* kSourceTypeBox = "Rounded Box";
// The name of the effect's OBJ model file parameter (a layer parameter).
inline constexpr const char* kModelFileParameter = "Obj Model";
// The button that --fit-model presses.
inline constexpr const char* kFitModelParameter = "Fit Model";

// Renders every frame of `options` with the library at `plugin`; messages
// (errors, progress when `progress`) go to `log`. Returns the exit code.
int RunRender(const RenderOptions& options, const std::filesystem::path& plugin, std::ostream& log, bool progress);

}  // namespace nq::tool

#pragma once

// The effect's layer parameters as file paths: a FilePath or clip parameter
// is a host layer parameter, and its "path" is the file behind the footage of
// the chosen layer. These read the choice through the effect's streams, find
// the footage files behind it and point the parameter at a file, finding or
// importing that file's footage in the project. Every call works inside a
// host call of the effect through a fresh nq::AEGP::Suites of its own; the
// host-call failures are the AEGP wrappers' exceptions.

#include <PluginBase/AE/AEGPObjects.h>

#include <AE_Effect.h>

#include <optional>
#include <string>
#include <vector>

namespace nq {

// The layer chosen in host parameter `index`; 0 is the effect's own layer,
// which always exists. None when the parameter is set to no layer.
std::optional<AEGP::Layer> GetLayerParameterLayerAE(AEGP::Suites& suites, PF_ParamIndex index);

// Whether host parameter `index` refers to a layer.
bool IsLayerParameterSetAE(PF_ParamIndex index);

// The file of the chosen layer's footage: empty for no layer, and, with a
// message for the user when `report` is set, for a layer whose source is no
// footage or footage that is no file.
std::u16string GetLayerParameterFootagePathAE(PF_ParamIndex index, bool report);

// Every file of the chosen layer's footage in frame order (an image sequence
// has one per frame); empty under the same conditions as the single path.
std::vector<std::u16string> GetLayerParameterFootagePathsAE(PF_ParamIndex index, bool report);

// Points the layer parameter `index` at the footage of the file at `path`:
// a layer of the effect's composition that already shows it, else a new
// layer of footage already in the project, else of the file imported into
// the root-level project folder `folderName` (the root itself when the name
// is empty). A new layer goes directly below the effect's layer with its
// video off. An empty path sets no layer; the path the parameter already
// shows changes nothing.
void SetLayerParameterFromPathAE(PF_ParamIndex index, const std::u16string& path, const std::string& folderName);

// Sets the layer parameter `index` to no layer.
void ClearLayerParameterAE(PF_ParamIndex index);

// The folder named `name` directly in the root folder of project 0, created
// there when there is none.
AEGP::Item FindOrCreateProjectFolderAE(AEGP::Suites& suites, const std::string& name);

}  // namespace nq

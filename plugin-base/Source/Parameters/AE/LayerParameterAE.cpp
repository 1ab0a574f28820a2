/*
 * Maps effect layer parameters to footage files through AEGP streams. Each parameter holds a layer
 * ID, read and written in layer time at time 0, and an ID of 0 means no layer. Reading resolves
 * that ID to a layer in the effect layer's composition and takes the path of its main footage.
 * Failures set the running plugin's return message only when the caller asks for reports. Setting
 * from a path reuses, in turn, a layer of the composition already showing that file, a project
 * item already holding it, or a fresh import, and adds any new layer directly below the effect's
 * layer with its video off.
 */
#include <PluginBase/Parameters/AE/LayerParameterAE.h>

#include <PluginBase/AE/AEGPStreams.h>
#include <PluginBase/AE/RunningPluginAE.h>

#include <algorithm>

namespace nq {

namespace {

constexpr const char* kNotFootageMessage = "Failed to get a path: the layer must be of type footage";
constexpr const char* kNotFileMessage = "Failed to get a path: the footage is not an imported file";

// Layer parameters are not animated by time: their value is read in layer
// time at time 0, before expressions.
constexpr A_Time kLayerTimeZero = {0, 1};

// Sets the message only when the caller asked for reports, so lookups made just to compare paths
// stay silent.
void Report(bool report, const char* message) {
    if (report) {
        SetRunningPluginReturnMessageAE(message);
    }
}

AEGP::StreamValue ReadLayerValue(const AEGP::Stream& stream) {
    return stream.GetNewStreamValue(AEGP_LTimeMode_LayerTime, kLayerTimeZero, true);
}

void WriteLayerId(const AEGP::Stream& stream, AEGP_LayerIDVal layerId) {
    // Starts from the stored value so every field other than the layer ID is written back as it
    // was.
    const AEGP::StreamValue current = ReadLayerValue(stream);
    AEGP_StreamVal2 value = current.GetValue().val;
    value.layer_id = layerId;
    stream.SetStreamVal(value);
}

// The main footage of the layer's source when that source is footage.
std::optional<AEGP::Footage> SourceFootage(const AEGP::Layer& layer) {
    const AEGP::Item item = layer.GetLayerSourceItem(AEGP::kReturnEmptyWhenMissing);
    // An empty source and any item that is not footage, such as a composition, give no footage.
    if (item.IsEmpty() || item.GetItemType() != AEGP_ItemType_FOOTAGE) {
        return std::nullopt;
    }
    return item.GetMainFootageFromItem();
}

// The first file of the layer's footage; empty for anything else.
std::u16string LayerFilePath(const AEGP::Layer& layer, bool report) {
    const std::optional<AEGP::Footage> footage = SourceFootage(layer);
    if (!footage) {
        Report(report, kNotFootageMessage);
        return {};
    }
    // Footage that is not an imported file reads an empty path; that case is reported but the
    // empty path is still returned.
    std::u16string path = footage->GetFootagePath(0, 0).u16string();
    if (path.empty()) {
        Report(report, kNotFileMessage);
    }
    return path;
}

// Silent counterpart of LayerFilePath for project items; folders and other non-footage items read
// empty, which never equals the non-empty paths searched for.
std::u16string ItemFilePath(const AEGP::Item& item) {
    if (item.GetItemType() != AEGP_ItemType_FOOTAGE) {
        return {};
    }
    return item.GetMainFootageFromItem().GetFootagePath(0, 0).u16string();
}

std::optional<AEGP::Layer> FindLayerShowing(const AEGP::Comp& comp, const std::u16string& path) {
    const A_long count = comp.GetCompNumLayers();
    // Layers are scanned in index order, so when several layers show the same file the first one
    // found is reused.
    for (A_long i = 0; i < count; ++i) {
        AEGP::Layer layer = comp.GetCompLayerByIndex(i);
        if (LayerFilePath(layer, false) == path) {
            return layer;
        }
    }
    return std::nullopt;
}

std::optional<AEGP::Item> FindFootageItem(AEGP::Suites& suites, const std::u16string& path) {
    const AEGP::Project project = suites.GetProjectByIndex(0);
    // Walks every item of the first project; the first footage item whose main file matches is
    // reused rather than importing the file again.
    for (AEGP::Item item = project.GetFirstProjItem(); !item.IsEmpty(); item = project.GetNextProjItem(item)) {
        if (ItemFilePath(item) == path) {
            return item;
        }
    }
    return std::nullopt;
}

AEGP::Item ImportFootage(AEGP::Suites& suites, const std::u16string& path, const std::string& folderName) {
    // The interpretation style asks for no dialog and no guessing, so the import does not stop to
    // ask the user.
    AEGP::Footage footage =
        suites.NewFootage(std::filesystem::path(path), nullptr, nullptr, AEGP_InterpretationStyle_NO_DIALOG_NO_GUESS);
    // Without a folder name the footage goes into the root folder rather
    // than a folder without a name.
    const AEGP::Item folder = folderName.empty() ? suites.GetProjectByIndex(0).GetProjectRootFolder()
                                                 : FindOrCreateProjectFolderAE(suites, folderName);
    return folder.AddFootageToProject(footage);
}

// A layer new in the composition goes directly below the effect's layer,
// with its video off: it is there to feed the parameter, not to be seen.
void PlaceBelow(const AEGP::Layer& layer, const AEGP::Layer& effectLayer) {
    // Index 0 is the top layer. Example: the effect is at 3 and the new layer at 0; moving the
    // layer to 3 shifts the effect up to 2 and leaves the layer at 3, directly below it. A layer
    // further down, say at 6, moves to 4.
    const A_long effectIndex = effectLayer.GetLayerIndex();
    const A_long index = layer.GetLayerIndex();
    if (index < effectIndex) {
        layer.ReorderLayer(effectIndex);
    } else if (index != effectIndex + 1) {
        layer.ReorderLayer(effectIndex + 1);
    }
    layer.SetLayerFlag(AEGP_LayerFlag_VIDEO_ACTIVE, false);
}

std::optional<AEGP::Layer> AddToComp(const AEGP::Comp& comp, const AEGP::Item& item, const AEGP::Layer& effectLayer) {
    // When the composition refuses the item, nothing is added and no layer is returned.
    if (!comp.IsAddLayerValid(item)) {
        return std::nullopt;
    }
    AEGP::Layer layer = comp.AddLayer(item);
    PlaceBelow(layer, effectLayer);
    return layer;
}

}  // namespace

// Index 0 is the effect's own input layer and is returned without reading a stream. For other
// indices a stored ID of 0 means the parameter is empty, and any other ID is looked up in the
// composition that holds the effect's layer.
std::optional<AEGP::Layer> GetLayerParameterLayerAE(AEGP::Suites& suites, PF_ParamIndex index) {
    const AEGP::Effect effect = suites.GetEffect();
    AEGP::Layer effectLayer = effect.GetEffectLayer();
    if (index == 0) {
        return effectLayer;
    }
    const AEGP::Stream stream = effect.GetNewEffectStreamByIndex(index);
    const AEGP_LayerIDVal layerId = ReadLayerValue(stream).GetValue().val.layer_id;
    if (layerId == 0) {
        return std::nullopt;
    }
    return effectLayer.GetLayerParentComp().GetLayerFromLayerID(layerId);
}

bool IsLayerParameterSetAE(PF_ParamIndex index) {
    if (index == 0) {
        return true;  // the effect's own layer
    }
    // Any other index counts as set only when its stored ID is non-zero.
    AEGP::Suites suites;
    return GetLayerParameterLayerAE(suites, index).has_value();
}

std::u16string GetLayerParameterFootagePathAE(PF_ParamIndex index, bool report) {
    AEGP::Suites suites;
    const std::optional<AEGP::Layer> layer = GetLayerParameterLayerAE(suites, index);
    return layer ? LayerFilePath(*layer, report) : std::u16string();
}

// Returns every file of the layer's footage, such as an image sequence, or none at all.
std::vector<std::u16string> GetLayerParameterFootagePathsAE(PF_ParamIndex index, bool report) {
    AEGP::Suites suites;
    const AEGP::Effect effect = suites.GetEffect();
    const AEGP::Stream stream = effect.GetNewEffectStreamByIndex(index);
    const AEGP_LayerIDVal layerId = ReadLayerValue(stream).GetValue().val.layer_id;
    if (layerId == 0) {
        return {};
    }
    const AEGP::Layer layer = effect.GetEffectLayer().GetLayerParentComp().GetLayerFromLayerID(layerId);
    const std::optional<AEGP::Footage> footage = SourceFootage(layer);
    if (!footage) {
        Report(report, kNotFootageMessage);
        return {};
    }
    const A_long count = footage->GetFootageNumFiles();
    std::vector<std::u16string> paths;
    // A negative count reserves nothing instead of converting to a huge size.
    paths.reserve(static_cast<size_t>(std::max<A_long>(count, 0)));
    for (A_long i = 0; i < count; ++i) {
        std::u16string path = footage->GetFootagePath(i, 0).u16string();
        if (path.empty()) {
            break;
        }
        paths.push_back(std::move(path));
    }
    // Example: with a count of 3 and an empty path at index 1, the loop stops after one path; 1
    // differs from 3, so the failure is reported and the result is empty. A count of 0 is reported
    // too, since no path was found.
    if (paths.empty() || paths.size() != static_cast<size_t>(count)) {
        Report(report, kNotFileMessage);
        return {};
    }
    return paths;
}

void SetLayerParameterFromPathAE(PF_ParamIndex index, const std::u16string& path, const std::string& folderName) {
    AEGP::Suites suites;
    const AEGP::Effect effect = suites.GetEffect();
    const AEGP::Layer effectLayer = effect.GetEffectLayer();
    const AEGP::Comp comp = effectLayer.GetLayerParentComp();
    const AEGP::Stream stream = effect.GetNewEffectStreamByIndex(index);

    const AEGP_LayerIDVal current = ReadLayerValue(stream).GetValue().val.layer_id;
    // No path means no layer, also when the layer shows footage that is no
    // file (whose path reads empty too).
    if (path.empty()) {
        if (current != 0) {
            WriteLayerId(stream, 0);
        }
        return;
    }
    // When the current layer already shows this file, nothing is written and the stream stays
    // untouched.
    if (current != 0 && LayerFilePath(comp.GetLayerFromLayerID(current), false) == path) {
        return;
    }

    // Reuse order: a layer already in the composition, then a project item holding the file, and
    // only then a new import into folderName. The last two both add a new layer below the effect.
    std::optional<AEGP::Layer> chosen = FindLayerShowing(comp, path);
    if (!chosen) {
        const std::optional<AEGP::Item> item = FindFootageItem(suites, path);
        chosen = AddToComp(comp, item ? *item : ImportFootage(suites, path, folderName), effectLayer);
    }
    // A composition that refuses the footage leaves the parameter on no layer.
    WriteLayerId(stream, chosen ? chosen->GetLayerID() : 0);
}

void ClearLayerParameterAE(PF_ParamIndex index) {
    AEGP::Suites suites;
    const AEGP::Effect effect = suites.GetEffect();
    const AEGP::Stream stream = effect.GetNewEffectStreamByIndex(index);
    // Only a set parameter is written, so clearing an empty one leaves the stream unchanged.
    if (ReadLayerValue(stream).GetValue().val.layer_id != 0) {
        WriteLayerId(stream, 0);
    }
}

// Looks only at folders placed directly in the root folder, matching parents by handle; the first
// exact name match is returned. Otherwise a new folder with that name is created in the root, so a
// second call with the same name reuses the folder the first call made.
AEGP::Item FindOrCreateProjectFolderAE(AEGP::Suites& suites, const std::string& name) {
    const AEGP::Project project = suites.GetProjectByIndex(0);
    const AEGP::Item root = project.GetProjectRootFolder();
    for (AEGP::Item item = project.GetFirstProjItem(); !item.IsEmpty(); item = project.GetNextProjItem(item)) {
        // Only a folder can take footage; an item of another kind with the
        // same name is passed over.
        if (item.GetItemType() == AEGP_ItemType_FOLDER && item.GetItemParentFolder().GetHandle() == root.GetHandle() &&
            item.GetItemName() == name) {
            return item;
        }
    }
    return root.CreateNewFolder(name);
}

}  // namespace nq

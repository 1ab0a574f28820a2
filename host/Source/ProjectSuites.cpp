/*
 * Serves the AEGP project, layer, stream, footage, memory, utility and app suites from an
 * in-memory ProjectModel. Item, comp and layer handles are the raw addresses of model objects.
 * Each call turns a handle back into an object by scanning the model, so unknown handles fail
 * instead of being dereferenced. Every entry point passes its work to ProjectCall together with
 * its API name, checks its pointers and handles, and answers with an A_Err. Stream, effect,
 * footage and memory handles are issued by the model; their dispose or free functions record a
 * misuse when handed one the model does not know. RegisterProjectSuites fills static tables with
 * these functions, reusing the same functions across suite versions.
 */
#include "ProjectSuitesImpl.h"

#include <NqHost/ScriptHost.h>

#include <AE_AppSuite.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <utf8.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace nq::host {

namespace {

using detail::ProjectCall;

// The three error codes the callbacks below choose between when rejecting input, apart from the
// cancel code of the colour picker.
constexpr A_Err kInvalid = PF_Err_INVALID_INDEX;
constexpr A_Err kBadParam = PF_Err_BAD_CALLBACK_PARAM;
constexpr A_Err kFailed = PF_Err_INTERNAL_STRUCT_DAMAGED;

// --- Handles -------------------------------------------------------------------

ProjectLayer* FindLayer(ProjectModel& model, AEGP_LayerH handle) {
    // Scans every comp's layers and matches by address, so the cost grows with the total layer
    // count. A handle to a deleted layer simply yields nullptr.
    for (ProjectItem* item : model.Items()) {
        if (item->comp) {
            for (auto& layer : item->comp->layers) {
                if (reinterpret_cast<AEGP_LayerH>(layer.get()) == handle) {
                    return layer.get();
                }
            }
        }
    }
    return nullptr;
}

ProjectComp* FindComp(ProjectModel& model, AEGP_CompH handle) {
    for (ProjectItem* item : model.Items()) {
        if (item->comp && reinterpret_cast<AEGP_CompH>(item->comp.get()) == handle) {
            return item->comp.get();
        }
    }
    return nullptr;
}

ProjectItem* FindItem(ProjectModel& model, AEGP_ItemH handle) {
    // The root folder is matched before the item list is scanned.
    if (reinterpret_cast<AEGP_ItemH>(&model.Root()) == handle) {
        return &model.Root();
    }
    for (ProjectItem* item : model.Items()) {
        if (reinterpret_cast<AEGP_ItemH>(item) == handle) {
            return item;
        }
    }
    return nullptr;
}

// The inverse of the Find functions: a handle is just the object's address, so it means something
// only while that object lives. Layers sit behind unique_ptr, so reordering a comp does not change
// their handles.
AEGP_LayerH H(ProjectLayer* layer) { return reinterpret_cast<AEGP_LayerH>(layer); }
AEGP_CompH H(ProjectComp* comp) { return reinterpret_cast<AEGP_CompH>(comp); }
AEGP_ItemH H(ProjectItem* item) { return reinterpret_cast<AEGP_ItemH>(item); }
AEGP_ProjectH ProjectHandle(ProjectModel& model) { return reinterpret_cast<AEGP_ProjectH>(&model); }

std::u16string ToUtf16(const std::string& text) {
    // Converts the model's UTF-8 names to the UTF-16 that the text handles carry.
    return utf8::utf8to16(text);
}

std::string ToUtf8(const A_UTF16Char* text) {
    std::u16string u16;
    // Copies units up to the terminating zero; the pointer must be non-null and zero-terminated.
    for (const A_UTF16Char* c = text; *c != 0; ++c) {
        u16 += static_cast<char16_t>(*c);
    }
    return utf8::utf16to8(u16);
}

double Seconds(const A_Time& time) {
    // A zero scale gives 0 instead of dividing by zero; for example {30, 24} gives 1.25 seconds.
    return time.scale == 0 ? 0.0 : static_cast<double>(time.value) / static_cast<double>(time.scale);
}

bool IsActiveAt(const ProjectLayer& layer, double t) {
    const double in = Seconds(layer.inPoint);
    // The interval is half-open and needs the video flag. With inPoint 1 s and duration 2 s, the
    // layer is active at 1.0 and 2.9 but not at 3.0.
    return (layer.flags & AEGP_LayerFlag_VIDEO_ACTIVE) != 0 && in <= t && t < in + Seconds(layer.duration);
}

glm::dvec3 Vec3(const ProjectLayer& layer, AEGP_LayerStream stream, glm::dvec3 fallback) {
    const auto it = layer.streams.find(stream);
    // A stream the layer does not have takes the caller's fallback.
    return it == layer.streams.end()
               ? fallback
               : glm::dvec3(it->second.three_d.x, it->second.three_d.y, it->second.three_d.z);
}

double Scalar(const ProjectLayer& layer, AEGP_LayerStream stream) {
    const auto it = layer.streams.find(stream);
    // A missing rotation stream counts as 0 degrees.
    return it == layer.streams.end() ? 0.0 : it->second.one_d;
}

// The layer's transform: anchor to the origin, scale, rotate (x, y then z
// applied last to first), move to the position. Elements stored with the
// translation in the last row (mat[3][0..2]).
A_Matrix4 LayerToWorld(const ProjectLayer& layer) {
    const double toRadians = 3.14159265358979323846 / 180.0;
    const glm::dvec3 anchor = Vec3(layer, AEGP_LayerStream_ANCHORPOINT, glm::dvec3(0.0));
    const glm::dvec3 position = Vec3(layer, AEGP_LayerStream_POSITION, glm::dvec3(0.0));
    // Scale is stored in percent: 200 becomes 2.0, and the fallback of 100 becomes 1.0.
    const glm::dvec3 scale = Vec3(layer, AEGP_LayerStream_SCALE, glm::dvec3(100.0)) / 100.0;
    // Each glm call multiplies on the right, so a point is first shifted by -anchor, then scaled
    // and rotated, then moved to position. With anchor (50, 50, 0), position (100, 100, 0), no
    // rotation and 100% scale, the point (50, 50, 0) maps to (100, 100, 0).
    glm::dmat4 m = glm::translate(glm::dmat4(1.0), position);
    m = glm::rotate(m, Scalar(layer, AEGP_LayerStream_ROTATE_X) * toRadians, glm::dvec3(1, 0, 0));
    m = glm::rotate(m, Scalar(layer, AEGP_LayerStream_ROTATE_Y) * toRadians, glm::dvec3(0, 1, 0));
    m = glm::rotate(m, Scalar(layer, AEGP_LayerStream_ROTATION) * toRadians, glm::dvec3(0, 0, 1));
    m = glm::scale(m, scale);
    m = glm::translate(m, -anchor);
    A_Matrix4 result{};
    // glm indexes a matrix column first, so m[3] holds the translation. Copying index for index
    // therefore gives the last-row layout noted above.
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            result.mat[column][row] = m[column][row];
        }
    }
    return result;
}

// --- PF Interface --------------------------------------------------------------

A_Err GetEffectLayer(PF_ProgPtr effect_ref, AEGP_LayerH* layerPH) {
    return ProjectCall("AEGP_GetEffectLayer", [&](ProjectModel& model) -> A_Err {
        ProjectLayer* layer = model.FindEffectLayer(effect_ref);
        // A null output and an unknown effect both give kBadParam.
        if (layerPH == nullptr || layer == nullptr) {
            return kBadParam;
        }
        *layerPH = H(layer);
        return A_Err_NONE;
    });
}

A_Err GetNewEffectForEffect(AEGP_PluginID aegp_plugin_id, PF_ProgPtr effect_ref, AEGP_EffectRefH* effectPH) {
    return ProjectCall("AEGP_GetNewEffectForEffect", [&](ProjectModel& model) -> A_Err {
        // The request is noted before the checks, so it is recorded even when the call then fails.
        model.NoteEffectRequest(aegp_plugin_id);
        // The new reference comes from the model, and DisposeEffect releases it.
        if (effectPH == nullptr || model.FindEffect(effect_ref) == nullptr) {
            return kBadParam;
        }
        *effectPH = model.NewEffectRef(effect_ref);
        return A_Err_NONE;
    });
}

A_Err ConvertEffectToCompTime(PF_ProgPtr effect_ref, A_long what_timeL, A_u_long time_scaleLu, A_Time* comp_timePT) {
    return ProjectCall("AEGP_ConvertEffectToCompTime", [&](ProjectModel& model) -> A_Err {
        // The scale passes through unchanged: {48, 24} in gives {48, 24} out.
        if (comp_timePT == nullptr || model.FindEffectLayer(effect_ref) == nullptr) {
            return kBadParam;
        }
        // Layers start at composition time 0: layer time is composition time.
        *comp_timePT = {what_timeL, time_scaleLu};
        return A_Err_NONE;
    });
}

A_Err GetEffectCamera(PF_ProgPtr effect_ref, const A_Time* comp_timePT, AEGP_LayerH* camera_layerPH) {
    return ProjectCall("AEGP_GetEffectCamera", [&](ProjectModel& model) -> A_Err {
        ProjectLayer* layer = model.FindEffectLayer(effect_ref);
        if (comp_timePT == nullptr || camera_layerPH == nullptr || layer == nullptr) {
            return kBadParam;
        }
        *camera_layerPH = nullptr;
        // Treats the given time as seconds on the effect layer's own comp and scans only that
        // comp's layers.
        const double t = Seconds(*comp_timePT);
        for (auto& candidate : layer->comp->layers) {
            if (candidate->objectType == AEGP_ObjectType_CAMERA && IsActiveAt(*candidate, t)) {
                *camera_layerPH = H(candidate.get());
                break;
            }
        }
        return A_Err_NONE;
    });
}

// --- Utility ---------------------------------------------------------------------

A_Err StartUndoGroup(const A_char* undo_nameZ) {
    return ProjectCall("AEGP_StartUndoGroup", [&](ProjectModel& model) -> A_Err {
        // The name must be non-null; it is handed to the model as is.
        if (undo_nameZ == nullptr) {
            return kBadParam;
        }
        model.StartUndoGroup(undo_nameZ);
        return A_Err_NONE;
    });
}

A_Err EndUndoGroup() {
    return ProjectCall("AEGP_EndUndoGroup", [&](ProjectModel& model) -> A_Err {
        // A false return from the model is recorded as misuse and reported as kFailed.
        if (!model.EndUndoGroup()) {
            model.NoteMisuse("AEGP_EndUndoGroup without an open undo group");
            return kFailed;
        }
        return A_Err_NONE;
    });
}

A_Err ExecuteScript(AEGP_PluginID, const A_char* scriptZ, A_Boolean, AEGP_MemHandle* resultPH0,
                    AEGP_MemHandle* error_stringPH0) {
    return ProjectCall("AEGP_ExecuteScript", [&](ProjectModel& model) -> A_Err {
        // The plug-in id and the A_Boolean argument are not used.
        if (scriptZ == nullptr) {
            return kBadParam;
        }
        if (!model.Scripts().IsAvailable()) {
            return kFailed;
        }
        const ScriptResult result = model.Scripts().Run(scriptZ);
        // On success the result handle gets the completion value; on failure the error handle gets
        // the message. Either output may be null.
        const std::string& text = result.ok ? result.value : result.error;
        AEGP_MemHandle* out = result.ok ? resultPH0 : error_stringPH0;
        // Taken on every run, so a queued raw result is used up even when the script failed or no
        // result handle was given.
        const auto raw = model.Scripts().TakeRawResult();
        // Raw bytes win over the text value when the script queued any; they are copied without an
        // added terminator.
        if (out != nullptr && result.ok && raw) {
            *out = model.NewMemHandle(raw->data(), raw->size());
        } else if (out != nullptr) {
            *out = model.NewMemHandle(text.c_str(), text.size() + 1);
        }
        return result.ok ? A_Err_NONE : kFailed;
    });
}

A_Err RegisterWithAEGP(AEGP_GlobalRefcon, const A_char* plugin_nameZ, AEGP_PluginID* plugin_id) {
    return ProjectCall("AEGP_RegisterWithAEGP", [&](ProjectModel& model) -> A_Err {
        // The id comes from the model; the global refcon is not used.
        if (plugin_nameZ == nullptr || plugin_id == nullptr) {
            return kBadParam;
        }
        *plugin_id = model.RegisterPlugin(plugin_nameZ);
        return A_Err_NONE;
    });
}

A_Err IsScriptingAvailable(A_Boolean* outAvailablePB) {
    return ProjectCall("AEGP_IsScriptingAvailable", [&](ProjectModel& model) -> A_Err {
        if (outAvailablePB == nullptr) {
            return kBadParam;
        }
        *outAvailablePB = model.Scripts().IsAvailable() ? TRUE : FALSE;
        return A_Err_NONE;
    });
}

// --- Project and items ---------------------------------------------------------------

A_Err GetNumProjects(A_long* num_projPL) {
    // The model is the only project, so the count is fixed at 1.
    return ProjectCall("AEGP_GetNumProjects", [&](ProjectModel&) -> A_Err {
        if (num_projPL == nullptr) {
            return kBadParam;
        }
        *num_projPL = 1;
        return A_Err_NONE;
    });
}

A_Err GetProjectByIndex(A_long proj_indexL, AEGP_ProjectH* projPH) {
    return ProjectCall("AEGP_GetProjectByIndex", [&](ProjectModel& model) -> A_Err {
        // Only index 0 exists. A null output also yields kInvalid here, not kBadParam.
        if (projPH == nullptr || proj_indexL != 0) {
            return kInvalid;
        }
        *projPH = ProjectHandle(model);
        return A_Err_NONE;
    });
}

A_Err GetProjectRootFolder(AEGP_ProjectH projH, AEGP_ItemH* root_folderPH) {
    return ProjectCall("AEGP_GetProjectRootFolder", [&](ProjectModel& model) -> A_Err {
        // The project handle must be the model's own address, the one GetProjectByIndex returned.
        if (root_folderPH == nullptr || projH != ProjectHandle(model)) {
            return kBadParam;
        }
        *root_folderPH = H(&model.Root());
        return A_Err_NONE;
    });
}

A_Err GetFirstProjItem(AEGP_ProjectH projH, AEGP_ItemH* itemPH) {
    return ProjectCall("AEGP_GetFirstProjItem", [&](ProjectModel& model) -> A_Err {
        if (itemPH == nullptr || projH != ProjectHandle(model)) {
            return kBadParam;
        }
        // An empty project succeeds with a null first item.
        const auto items = model.Items();
        *itemPH = items.empty() ? nullptr : H(items.front());
        return A_Err_NONE;
    });
}

A_Err GetNextProjItem(AEGP_ProjectH projH, AEGP_ItemH itemH, AEGP_ItemH* next_itemPH) {
    return ProjectCall("AEGP_GetNextProjItem", [&](ProjectModel& model) -> A_Err {
        // Each step searches the list from the start, so walking n items costs on the order of n
        // squared comparisons.
        if (next_itemPH == nullptr || projH != ProjectHandle(model)) {
            return kBadParam;
        }
        const auto items = model.Items();
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (H(items[i]) == itemH) {
                *next_itemPH = i + 1 < items.size() ? H(items[i + 1]) : nullptr;
                return A_Err_NONE;
            }
        }
        return kInvalid;
    });
}

A_Err GetItemType(AEGP_ItemH itemH, AEGP_ItemType* item_typeP) {
    return ProjectCall("AEGP_GetItemType", [&](ProjectModel& model) -> A_Err {
        ProjectItem* item = FindItem(model, itemH);
        if (item == nullptr || item_typeP == nullptr) {
            // Both a null output and an unknown handle give kInvalid.
            return kInvalid;
        }
        *item_typeP = item->type;
        return A_Err_NONE;
    });
}

A_Err GetItemParentFolder(AEGP_ItemH itemH, AEGP_ItemH* parent_folder_itemPH) {
    return ProjectCall("AEGP_GetItemParentFolder", [&](ProjectModel& model) -> A_Err {
        ProjectItem* item = FindItem(model, itemH);
        if (item == nullptr || parent_folder_itemPH == nullptr) {
            return kInvalid;
        }
        *parent_folder_itemPH = item->parent != nullptr ? H(item->parent) : nullptr;
        return A_Err_NONE;
    });
}

A_Err GetItemDimensions(AEGP_ItemH itemH, A_long* widthPL, A_long* heightPL) {
    return ProjectCall("AEGP_GetItemDimensions", [&](ProjectModel& model) -> A_Err {
        ProjectItem* item = FindItem(model, itemH);
        if (item == nullptr || widthPL == nullptr || heightPL == nullptr) {
            return kInvalid;
        }
        *widthPL = item->width;
        *heightPL = item->height;
        return A_Err_NONE;
    });
}

A_Err GetItemName(AEGP_PluginID, AEGP_ItemH itemH, AEGP_MemHandle* unicode_namePH) {
    return ProjectCall("AEGP_GetItemName", [&](ProjectModel& model) -> A_Err {
        ProjectItem* item = FindItem(model, itemH);
        if (item == nullptr || unicode_namePH == nullptr) {
            return kInvalid;
        }
        *unicode_namePH = model.NewTextHandle(ToUtf16(item->name));
        return A_Err_NONE;
    });
}

A_Err CreateNewFolder(const A_UTF16Char* nameZ, AEGP_ItemH parent_folderH0, AEGP_ItemH* new_folderPH) {
    return ProjectCall("AEGP_CreateNewFolder", [&](ProjectModel& model) -> A_Err {
        // A null parent means the root folder. A given parent that is not a folder, such as a comp
        // item, gives kInvalid.
        ProjectItem* parent = parent_folderH0 != nullptr ? FindItem(model, parent_folderH0) : &model.Root();
        if (nameZ == nullptr || new_folderPH == nullptr || parent == nullptr ||
            parent->type != AEGP_ItemType_FOLDER) {
            return kInvalid;
        }
        *new_folderPH = H(&model.AddFolder(ToUtf8(nameZ), parent));
        return A_Err_NONE;
    });
}

// --- Compositions and layers ------------------------------------------------------------

A_Err GetCompFromItem(AEGP_ItemH itemH, AEGP_CompH* compPH) {
    return ProjectCall("AEGP_GetCompFromItem", [&](ProjectModel& model) -> A_Err {
        ProjectItem* item = FindItem(model, itemH);
        if (item == nullptr || compPH == nullptr) {
            return kInvalid;
        }
        *compPH = item->comp ? H(item->comp.get()) : nullptr;
        return A_Err_NONE;
    });
}

A_Err GetItemFromComp(AEGP_CompH compH, AEGP_ItemH* itemPH) {
    return ProjectCall("AEGP_GetItemFromComp", [&](ProjectModel& model) -> A_Err {
        ProjectComp* comp = FindComp(model, compH);
        if (comp == nullptr || itemPH == nullptr) {
            return kInvalid;
        }
        *itemPH = H(comp->item);
        return A_Err_NONE;
    });
}

A_Err CreateNullInComp(const A_UTF16Char* nameZ, AEGP_CompH compH, const A_Time* durationPT0,
                       AEGP_LayerH* new_null_solidPH) {
    return ProjectCall("AEGP_CreateNullInComp", [&](ProjectModel& model) -> A_Err {
        ProjectComp* comp = FindComp(model, compH);
        if (comp == nullptr || nameZ == nullptr || new_null_solidPH == nullptr) {
            return kInvalid;
        }
        // Null layers have no source item, so the name also becomes the display name.
        ProjectLayer& layer = model.AddLayer(*comp->item, nullptr, ToUtf8(nameZ));
        layer.name = layer.sourceName;
        layer.flags |= AEGP_LayerFlag_NULL_LAYER;
        // Sets the anchor to 50, 50, 0 for the new null.
        layer.streams[AEGP_LayerStream_ANCHORPOINT].three_d = {50.0, 50.0, 0.0};
        // Without a duration the layer keeps whatever AddLayer gave it.
        if (durationPT0 != nullptr) {
            layer.duration = *durationPT0;
        }
        // A new layer goes on top.
        auto& layers = comp->layers;
        // Moves the last entry to index 0, so [A, B, N] becomes [N, A, B]. The returned handle is
        // unaffected because only the owning pointers move.
        std::rotate(layers.begin(), layers.end() - 1, layers.end());
        *new_null_solidPH = H(&layer);
        return A_Err_NONE;
    });
}

A_Err GetCompNumLayers(AEGP_CompH compH, A_long* num_layersPL) {
    return ProjectCall("AEGP_GetCompNumLayers", [&](ProjectModel& model) -> A_Err {
        ProjectComp* comp = FindComp(model, compH);
        if (comp == nullptr || num_layersPL == nullptr) {
            return kInvalid;
        }
        *num_layersPL = static_cast<A_long>(comp->layers.size());
        return A_Err_NONE;
    });
}

A_Err GetCompLayerByIndex(AEGP_CompH compH, A_long layer_indexL, AEGP_LayerH* layerPH) {
    return ProjectCall("AEGP_GetCompLayerByIndex", [&](ProjectModel& model) -> A_Err {
        ProjectComp* comp = FindComp(model, compH);
        // The index is zero-based, with 0 at the top of the stack given the insertion order used
        // here. A negative index or one equal to or greater than the count gives kInvalid.
        if (comp == nullptr || layerPH == nullptr || layer_indexL < 0 ||
            static_cast<std::size_t>(layer_indexL) >= comp->layers.size()) {
            return kInvalid;
        }
        *layerPH = H(comp->layers[static_cast<std::size_t>(layer_indexL)].get());
        return A_Err_NONE;
    });
}

A_Err GetLayerFromLayerID(AEGP_CompH compH, AEGP_LayerIDVal id, AEGP_LayerH* layerPH) {
    return ProjectCall("AEGP_GetLayerFromLayerID", [&](ProjectModel& model) -> A_Err {
        ProjectComp* comp = FindComp(model, compH);
        if (comp == nullptr || layerPH == nullptr) {
            return kInvalid;
        }
        // Searches only this comp's layers; a matching id in another comp is not found.
        for (auto& layer : comp->layers) {
            if (layer->id == id) {
                *layerPH = H(layer.get());
                return A_Err_NONE;
            }
        }
        return kInvalid;
    });
}

template <class Body>
A_Err LayerCall(const char* name, AEGP_LayerH layerH, const void* out, Body&& body) {
    return ProjectCall(name, [&](ProjectModel& model) -> A_Err {
        ProjectLayer* layer = FindLayer(model, layerH);
        if (layer == nullptr || out == nullptr) {
            return kInvalid;
        }
        return body(model, *layer);
    });
}

A_Err GetLayerIndex(AEGP_LayerH layerH, A_long* layer_indexPL) {
    return LayerCall("AEGP_GetLayerIndex", layerH, layer_indexPL, [&](ProjectModel&, ProjectLayer& layer) -> A_Err {
        *layer_indexPL = ProjectModel::IndexOf(layer);
        return A_Err_NONE;
    });
}

A_Err ReorderLayer(AEGP_LayerH layerH, A_long layer_indexL) {
    return LayerCall("AEGP_ReorderLayer", layerH, layerH, [&](ProjectModel&, ProjectLayer& layer) -> A_Err {
        auto& layers = layer.comp->layers;
        // The target index must name an existing slot, checked against the size before the layer
        // is removed.
        if (layer_indexL < 0 || static_cast<std::size_t>(layer_indexL) >= layers.size()) {
            return kInvalid;
        }
        const auto from = layers.begin() + ProjectModel::IndexOf(layer);
        std::unique_ptr<ProjectLayer> moved = std::move(*from);
        layers.erase(from);
        // Removing first and then inserting: in [A, B, C], moving C to 0 gives [C, A, B], and
        // moving A to 2 gives [B, C, A]. The layer object itself does not move, so its handle
        // stays valid.
        layers.insert(layers.begin() + layer_indexL, std::move(moved));
        return A_Err_NONE;
    });
}

A_Err GetLayerName(AEGP_PluginID, AEGP_LayerH layerH, AEGP_MemHandle* layer_namePH0, AEGP_MemHandle* source_namePH0) {
    return LayerCall("AEGP_GetLayerName", layerH, layerH, [&](ProjectModel& model, ProjectLayer& layer) -> A_Err {
        // Either output may be null and is then skipped.
        if (layer_namePH0 != nullptr) {
            *layer_namePH0 = model.NewTextHandle(ToUtf16(layer.name));
        }
        if (source_namePH0 != nullptr) {
            // A layer without a source item, such as a null, reports its stored sourceName.
            const std::string& source = layer.source != nullptr ? layer.source->name : layer.sourceName;
            *source_namePH0 = model.NewTextHandle(ToUtf16(source));
        }
        return A_Err_NONE;
    });
}

A_Err GetLayerFlags(AEGP_LayerH layerH, AEGP_LayerFlags* layer_flagsP) {
    return LayerCall("AEGP_GetLayerFlags", layerH, layer_flagsP, [&](ProjectModel&, ProjectLayer& layer) -> A_Err {
        *layer_flagsP = layer.flags;
        return A_Err_NONE;
    });
}

A_Err SetLayerFlag(AEGP_LayerH layerH, AEGP_LayerFlags single_flag, A_Boolean valueB) {
    return LayerCall("AEGP_SetLayerFlag", layerH, layerH, [&](ProjectModel&, ProjectLayer& layer) -> A_Err {
        // Exactly one bit must be set: 4 passes because 4 & 3 is 0, while 6 fails because 6 & 5 is
        // 4. Zero is rejected on its own.
        if (single_flag == 0 || (single_flag & (single_flag - 1)) != 0) {
            return kBadParam;
        }
        layer.flags = valueB ? (layer.flags | single_flag) : (layer.flags & ~single_flag);
        return A_Err_NONE;
    });
}

A_Err GetLayerID(AEGP_LayerH layerH, AEGP_LayerIDVal* id) {
    return LayerCall("AEGP_GetLayerID", layerH, id, [&](ProjectModel&, ProjectLayer& layer) -> A_Err {
        *id = layer.id;
        return A_Err_NONE;
    });
}

A_Err GetLayerParentComp(AEGP_LayerH layerH, AEGP_CompH* compPH) {
    return LayerCall("AEGP_GetLayerParentComp", layerH, compPH, [&](ProjectModel&, ProjectLayer& layer) -> A_Err {
        *compPH = H(layer.comp);
        return A_Err_NONE;
    });
}

A_Err GetLayerSourceItem(AEGP_LayerH layerH, AEGP_ItemH* source_itemPH) {
    return LayerCall("AEGP_GetLayerSourceItem", layerH, source_itemPH, [&](ProjectModel&, ProjectLayer& layer) -> A_Err {
        *source_itemPH = layer.source != nullptr ? H(layer.source) : nullptr;
        return A_Err_NONE;
    });
}

A_Err GetLayerObjectType(AEGP_LayerH layerH, AEGP_ObjectType* object_type) {
    return LayerCall("AEGP_GetLayerObjectType", layerH, object_type, [&](ProjectModel&, ProjectLayer& layer) -> A_Err {
        *object_type = layer.objectType;
        return A_Err_NONE;
    });
}

// The time mode is ignored; the stored in point is returned as is.
A_Err GetLayerInPoint(AEGP_LayerH layerH, AEGP_LTimeMode, A_Time* in_pointPT) {
    return LayerCall("AEGP_GetLayerInPoint", layerH, in_pointPT, [&](ProjectModel&, ProjectLayer& layer) -> A_Err {
        *in_pointPT = layer.inPoint;
        return A_Err_NONE;
    });
}

A_Err GetLayerDuration(AEGP_LayerH layerH, AEGP_LTimeMode, A_Time* durationPT) {
    return LayerCall("AEGP_GetLayerDuration", layerH, durationPT, [&](ProjectModel&, ProjectLayer& layer) -> A_Err {
        *durationPT = layer.duration;
        return A_Err_NONE;
    });
}

A_Err GetLayerToWorldXform(AEGP_LayerH layerH, const A_Time* comp_timeP, A_Matrix4* transform) {
    return LayerCall("AEGP_GetLayerToWorldXform", layerH, transform, [&](ProjectModel&, ProjectLayer& layer) -> A_Err {
        // The time must be given but is not used; the transform comes from the layer's current
        // stream values.
        if (comp_timeP == nullptr) {
            return kBadParam;
        }
        *transform = LayerToWorld(layer);
        return A_Err_NONE;
    });
}

A_Err IsAddLayerValid(AEGP_ItemH item_to_addH, AEGP_CompH into_compH, A_Boolean* validPB) {
    return ProjectCall("AEGP_IsAddLayerValid", [&](ProjectModel& model) -> A_Err {
        ProjectItem* item = FindItem(model, item_to_addH);
        ProjectComp* comp = FindComp(model, into_compH);
        if (item == nullptr || comp == nullptr || validPB == nullptr) {
            return kInvalid;
        }
        // A comp may not be added into itself; folders and other types are not layerable.
        const bool layerable = item->type == AEGP_ItemType_FOOTAGE || item->type == AEGP_ItemType_SOLID ||
                               (item->type == AEGP_ItemType_COMP && item->comp.get() != comp);
        *validPB = layerable ? TRUE : FALSE;
        return A_Err_NONE;
    });
}

A_Err AddLayer(AEGP_ItemH item_to_addH, AEGP_CompH into_compH, AEGP_LayerH* added_layerPH) {
    return ProjectCall("AEGP_AddLayer", [&](ProjectModel& model) -> A_Err {
        ProjectItem* item = FindItem(model, item_to_addH);
        ProjectComp* comp = FindComp(model, into_compH);
        // Stricter checks live in IsAddLayerValid. This rejects only folders and the target comp's
        // own item.
        if (item == nullptr || comp == nullptr || added_layerPH == nullptr || item->type == AEGP_ItemType_FOLDER ||
            item->comp.get() == comp) {
            return kInvalid;
        }
        ProjectLayer& layer = model.AddLayer(*comp->item, item);
        auto& layers = comp->layers;
        // The same move to the top as in CreateNullInComp.
        std::rotate(layers.begin(), layers.end() - 1, layers.end());
        *added_layerPH = H(&layer);
        return A_Err_NONE;
    });
}

A_Err GetCameraType(AEGP_LayerH layerH, AEGP_CameraType* camera_type) {
    return LayerCall("AEGP_GetCameraType", layerH, camera_type, [&](ProjectModel&, ProjectLayer& layer) -> A_Err {
        // Asking a non-camera layer for a camera type is a parameter error, not an index error.
        if (layer.objectType != AEGP_ObjectType_CAMERA) {
            return kBadParam;
        }
        *camera_type = layer.cameraType;
        return A_Err_NONE;
    });
}

A_Err GetLightType(AEGP_LayerH layerH, AEGP_LightType* light_type) {
    return LayerCall("AEGP_GetLightType", layerH, light_type, [&](ProjectModel&, ProjectLayer& layer) -> A_Err {
        if (layer.objectType != AEGP_ObjectType_LIGHT) {
            return kBadParam;
        }
        *light_type = layer.lightType;
        return A_Err_NONE;
    });
}

// --- Footage ---------------------------------------------------------------------------

A_Err GetMainFootageFromItem(AEGP_ItemH itemH, AEGP_FootageH* footagePH) {
    return ProjectCall("AEGP_GetMainFootageFromItem", [&](ProjectModel& model) -> A_Err {
        ProjectItem* item = FindItem(model, itemH);
        // An item without footage, such as a comp or folder, gives kInvalid.
        if (item == nullptr || footagePH == nullptr || !item->footage) {
            return kInvalid;
        }
        *footagePH = reinterpret_cast<AEGP_FootageH>(item->footage.get());
        return A_Err_NONE;
    });
}

A_Err NewFootage(AEGP_PluginID, const A_UTF16Char* pathZ, const AEGP_FootageLayerKey*,
                 const AEGP_FileSequenceImportOptions*, AEGP_InterpretationStyle, void*, AEGP_FootageH* footagePH) {
    return ProjectCall("AEGP_NewFootage", [&](ProjectModel& model) -> A_Err {
        if (pathZ == nullptr || footagePH == nullptr) {
            return kBadParam;
        }
        std::u16string path;
        // Copies the UTF-16 path up to its terminator.
        for (const A_UTF16Char* c = pathZ; *c != 0; ++c) {
            path += static_cast<char16_t>(*c);
        }
        std::error_code error;
        // The error_code form makes filesystem errors read as "not a file" instead of throwing. A
        // missing file or a directory gives kFailed.
        if (!std::filesystem::is_regular_file(std::filesystem::path(path), error)) {
            return kFailed;
        }
        *footagePH = model.NewFreeFootage(std::move(path));
        return A_Err_NONE;
    });
}

A_Err AddFootageToProject(AEGP_FootageH footageH, AEGP_ItemH folderH, AEGP_ItemH* added_itemH0) {
    return ProjectCall("AEGP_AddFootageToProject", [&](ProjectModel& model) -> A_Err {
        ProjectItem* folder = FindItem(model, folderH);
        // Only free footage can be added, and only into a folder item.
        if (!model.IsFreeFootage(footageH) || folder == nullptr || folder->type != AEGP_ItemType_FOLDER) {
            return kInvalid;
        }
        ProjectItem& item = model.AdoptFootage(footageH, *folder);
        // The new item's handle is optional output.
        if (added_itemH0 != nullptr) {
            *added_itemH0 = H(&item);
        }
        return A_Err_NONE;
    });
}

A_Err DisposeFootage(AEGP_FootageH footageH) {
    return ProjectCall("AEGP_DisposeFootage", [&](ProjectModel& model) -> A_Err {
        // Footage already in the project, or never issued, is refused and recorded as misuse.
        if (!model.IsFreeFootage(footageH)) {
            model.NoteMisuse("AEGP_DisposeFootage of footage the plug-in does not own");
            return kInvalid;
        }
        model.DisposeFreeFootage(footageH);
        return A_Err_NONE;
    });
}

A_Err GetFootageNumFiles(AEGP_FootageH footageH, A_long* num_filesPL0, A_long* files_per_framePL0) {
    return ProjectCall("AEGP_GetFootageNumFiles", [&](ProjectModel& model) -> A_Err {
        ProjectFootage* footage = model.FindFootage(footageH);
        if (footage == nullptr) {
            return kInvalid;
        }
        if (num_filesPL0 != nullptr) {
            *num_filesPL0 = footage->path.empty() ? 0 : footage->numFiles;
        }
        if (files_per_framePL0 != nullptr) {
            *files_per_framePL0 = 1;
        }
        return A_Err_NONE;
    });
}

A_Err GetFootagePath(AEGP_FootageH footageH, A_long frame_numL, A_long file_indexL, AEGP_MemHandle* unicode_pathPH) {
    return ProjectCall("AEGP_GetFootagePath", [&](ProjectModel& model) -> A_Err {
        ProjectFootage* footage = model.FindFootage(footageH);
        if (footage == nullptr || unicode_pathPH == nullptr || frame_numL < 0 || file_indexL < 0 ||
            file_indexL >= std::max<A_long>(footage->numFiles, 1)) {
            return kInvalid;
        }
        *unicode_pathPH = footage->path.empty() ? nullptr : model.NewTextHandle(footage->path);
        return A_Err_NONE;
    });
}

// --- Streams ----------------------------------------------------------------------------

A_Err GetNewEffectStreamByIndex(AEGP_PluginID, AEGP_EffectRefH effect_refH, PF_ParamIndex param_index,
                                AEGP_StreamRefH* streamPH) {
    return ProjectCall("AEGP_GetNewEffectStreamByIndex", [&](ProjectModel& model) -> A_Err {
        ProjectModel::EffectRef* ref = model.FindEffectRef(effect_refH);
        // Resolves the effect reference first and then the effect it points to; either lookup
        // failing gives kInvalid.
        ProjectEffect* effect = ref != nullptr ? model.FindEffect(ref->effectRef) : nullptr;
        if (effect == nullptr || streamPH == nullptr || param_index < 0 ||
            static_cast<std::size_t>(param_index) >= effect->params.size()) {
            return kInvalid;
        }
        ProjectModel::StreamRef stream;
        // The reference stores the address of the params element, so it follows later changes to
        // that parameter's value and name.
        stream.stream = &effect->params[static_cast<std::size_t>(param_index)];
        *streamPH = model.NewStreamRef(stream);
        return A_Err_NONE;
    });
}

A_Err GetNewLayerStream(AEGP_PluginID, AEGP_LayerH layerH, AEGP_LayerStream which_stream, AEGP_StreamRefH* streamPH) {
    return LayerCall("AEGP_GetNewLayerStream", layerH, streamPH, [&](ProjectModel& model, ProjectLayer& layer) -> A_Err {
        // Only streams the layer actually stores can be referenced; this also keeps ValueOf's at()
        // lookup from failing.
        if (!layer.streams.contains(which_stream)) {
            return kInvalid;
        }
        ProjectModel::StreamRef stream;
        stream.layer = &layer;
        stream.layerStream = which_stream;
        *streamPH = model.NewStreamRef(stream);
        return A_Err_NONE;
    });
}

A_Err DisposeStream(AEGP_StreamRefH streamH) {
    return ProjectCall("AEGP_DisposeStream", [&](ProjectModel& model) -> A_Err {
        if (model.FindStreamRef(streamH) == nullptr) {
            model.NoteMisuse("AEGP_DisposeStream of an unknown stream");
            return kInvalid;
        }
        // Only references that the model issued can be disposed.
        model.DisposeStreamRef(streamH);
        return A_Err_NONE;
    });
}

const char* LayerStreamName(AEGP_LayerStream stream) {
    // Fixed display names for layer streams, with "Property" for any stream not listed.
    switch (stream) {
    case AEGP_LayerStream_ANCHORPOINT: return "Anchor Point";
    case AEGP_LayerStream_POSITION: return "Position";
    case AEGP_LayerStream_SCALE: return "Scale";
    case AEGP_LayerStream_ROTATION: return "Z Rotation";
    case AEGP_LayerStream_OPACITY: return "Opacity";
    case AEGP_LayerStream_ROTATE_X: return "X Rotation";
    case AEGP_LayerStream_ROTATE_Y: return "Y Rotation";
    case AEGP_LayerStream_ORIENTATION: return "Orientation";
    default: return "Property";
    }
}

A_Err GetStreamName(AEGP_PluginID, AEGP_StreamRefH streamH, A_Boolean, AEGP_MemHandle* utf_stream_namePH) {
    return ProjectCall("AEGP_GetStreamName", [&](ProjectModel& model) -> A_Err {
        ProjectModel::StreamRef* ref = model.FindStreamRef(streamH);
        if (ref == nullptr || utf_stream_namePH == nullptr) {
            return kInvalid;
        }
        // Effect parameters report their stored name; layer streams report the fixed table name.
        const std::string name = ref->stream != nullptr ? ref->stream->name : LayerStreamName(ref->layerStream);
        *utf_stream_namePH = model.NewTextHandle(ToUtf16(name));
        return A_Err_NONE;
    });
}

AEGP_StreamVal2 ValueOf(const ProjectModel::StreamRef& ref, bool preExpression) {
    if (ref.stream != nullptr) {
        const ProjectStream& stream = *ref.stream;
        // The expression result is used only when it is wanted, enabled and present; otherwise the
        // base value is returned.
        return !preExpression && stream.expressionEnabled && stream.expressionValue ? *stream.expressionValue
                                                                                    : stream.value;
    }
    // For layer streams, a stored expression value overrides the base value unless the
    // pre-expression value was asked for.
    const auto after = ref.layer->expressionValues.find(ref.layerStream);
    if (!preExpression && after != ref.layer->expressionValues.end()) {
        return after->second;
    }
    return ref.layer->streams.at(ref.layerStream);
}

A_Err GetNewStreamValue(AEGP_PluginID, AEGP_StreamRefH streamH, AEGP_LTimeMode, const A_Time* timePT,
                        A_Boolean pre_expressionB, AEGP_StreamValue2* valueP) {
    return ProjectCall("AEGP_GetNewStreamValue", [&](ProjectModel& model) -> A_Err {
        ProjectModel::StreamRef* ref = model.FindStreamRef(streamH);
        if (ref == nullptr || timePT == nullptr || valueP == nullptr) {
            return kInvalid;
        }
        valueP->streamH = streamH;
        // The time and time mode are ignored; values do not vary over time here.
        valueP->val = ValueOf(*ref, pre_expressionB != FALSE);
        // Noted so that DisposeStreamValue can match this value to the stream it came from.
        model.NoteStreamValue(streamH);
        return A_Err_NONE;
    });
}

A_Err DisposeStreamValue(AEGP_StreamValue2* valueP) {
    return ProjectCall("AEGP_DisposeStreamValue", [&](ProjectModel& model) -> A_Err {
        // A null value and a value the model never noted are both recorded as misuse.
        if (valueP == nullptr || !model.DisposeStreamValue(valueP->streamH)) {
            model.NoteMisuse("AEGP_DisposeStreamValue of a value the host did not hand out");
            return kInvalid;
        }
        return A_Err_NONE;
    });
}

A_Err SetStreamValue(AEGP_PluginID, AEGP_StreamRefH streamH, AEGP_StreamValue2* valueP) {
    return ProjectCall("AEGP_SetStreamValue", [&](ProjectModel& model) -> A_Err {
        ProjectModel::StreamRef* ref = model.FindStreamRef(streamH);
        if (ref == nullptr || valueP == nullptr) {
            return kInvalid;
        }
        // Writes the base value only; any stored expression value is left in place and still wins
        // in ValueOf.
        if (ref->stream != nullptr) {
            ref->stream->value = valueP->val;
        } else {
            ref->layer->streams[ref->layerStream] = valueP->val;
        }
        return A_Err_NONE;
    });
}

A_Err GetLayerStreamValue(AEGP_LayerH layerH, AEGP_LayerStream which_stream, AEGP_LTimeMode, const A_Time* timePT,
                          A_Boolean pre_expressionB, AEGP_StreamVal2* stream_valP, AEGP_StreamType*) {
    return LayerCall("AEGP_GetLayerStreamValue", layerH, stream_valP, [&](ProjectModel&, ProjectLayer& layer) -> A_Err {
        // Checked first, so the temporary reference below always names an existing stream.
        if (timePT == nullptr || !layer.streams.contains(which_stream)) {
            return kInvalid;
        }
        // The reference lives on the stack and is never registered with the model, so nothing
        // needs disposing. The stream-type output is not used.
        ProjectModel::StreamRef ref;
        ref.layer = &layer;
        ref.layerStream = which_stream;
        *stream_valP = ValueOf(ref, pre_expressionB != FALSE);
        return A_Err_NONE;
    });
}

template <class Body>
A_Err EffectStreamCall(const char* name, AEGP_StreamRefH streamH, Body&& body) {
    return ProjectCall(name, [&](ProjectModel& model) -> A_Err {
        ProjectModel::StreamRef* ref = model.FindStreamRef(streamH);
        if (ref == nullptr) {
            return kInvalid;
        }
        if (ref->stream == nullptr) {
            // Layer transform streams are not dynamic: no names, flags or
            // expressions of their own in this host.
            return kBadParam;
        }
        return body(*ref->stream);
    });
}

A_Err SetExpressionState(AEGP_PluginID, AEGP_StreamRefH streamH, A_Boolean enabledB) {
    return EffectStreamCall("AEGP_SetExpressionState", streamH, [&](ProjectStream& stream) -> A_Err {
        stream.expressionEnabled = enabledB != FALSE;
        return A_Err_NONE;
    });
}

A_Err SetExpression(AEGP_PluginID, AEGP_StreamRefH streamH, const A_UTF16Char* expressionP) {
    return EffectStreamCall("AEGP_SetExpression", streamH, [&](ProjectStream& stream) -> A_Err {
        if (expressionP == nullptr) {
            return kBadParam;
        }
        stream.expression = ToUtf8(expressionP);
        // An empty expression switches the expression off and any other text switches it on,
        // whatever SetExpressionState set before.
        stream.expressionEnabled = !stream.expression.empty();
        return A_Err_NONE;
    });
}

A_Err GetDynamicStreamFlags(AEGP_StreamRefH streamH, AEGP_DynStreamFlags* flagsP) {
    return EffectStreamCall("AEGP_GetDynamicStreamFlags", streamH, [&](ProjectStream& stream) -> A_Err {
        if (flagsP == nullptr) {
            return kBadParam;
        }
        *flagsP = stream.flags;
        return A_Err_NONE;
    });
}

A_Err SetDynamicStreamFlag(AEGP_StreamRefH streamH, AEGP_DynStreamFlags one_flag, A_Boolean, A_Boolean setB) {
    return EffectStreamCall("AEGP_SetDynamicStreamFlag", streamH, [&](ProjectStream& stream) -> A_Err {
        // The same single-bit rule as in SetLayerFlag; the first A_Boolean is not used.
        if (one_flag == 0 || (one_flag & (one_flag - 1)) != 0) {
            return kBadParam;
        }
        stream.flags = setB ? (stream.flags | one_flag) : (stream.flags & ~one_flag);
        return A_Err_NONE;
    });
}

A_Err SetStreamName(AEGP_StreamRefH streamH, const A_UTF16Char* nameZ) {
    return EffectStreamCall("AEGP_SetStreamName", streamH, [&](ProjectStream& stream) -> A_Err {
        if (nameZ == nullptr) {
            return kBadParam;
        }
        stream.name = ToUtf8(nameZ);
        return A_Err_NONE;
    });
}

// --- Memory and effects --------------------------------------------------------------------

A_Err NewMemHandle(AEGP_PluginID, const A_char*, AEGP_MemSize size, AEGP_MemFlag, AEGP_MemHandle* memPH) {
    // The name and flags are not used; the model allocates a block of the requested size from no
    // source data.
    return ProjectCall("AEGP_NewMemHandle", [&](ProjectModel& model) -> A_Err {
        if (memPH == nullptr) {
            return kBadParam;
        }
        *memPH = model.NewMemHandle(nullptr, static_cast<size_t>(size));
        return A_Err_NONE;
    });
}

A_Err FreeMemHandle(AEGP_MemHandle memH) {
    return ProjectCall("AEGP_FreeMemHandle", [&](ProjectModel& model) -> A_Err {
        // Only handles the model issued can be freed; an unknown handle is recorded as misuse.
        ProjectModel::MemBlock* block = model.FindMemHandle(memH);
        if (block == nullptr) {
            model.NoteMisuse("AEGP_FreeMemHandle of an unknown handle");
            return kInvalid;
        }
        model.FreeMemHandle(memH);
        return A_Err_NONE;
    });
}

A_Err LockMemHandle(AEGP_MemHandle memH, void** ptr_to_ptr) {
    return ProjectCall("AEGP_LockMemHandle", [&](ProjectModel& model) -> A_Err {
        ProjectModel::MemBlock* block = model.FindMemHandle(memH);
        if (block == nullptr || ptr_to_ptr == nullptr) {
            return kInvalid;
        }
        // Locks are counted, so every lock needs its own matching unlock.
        ++block->locks;
        // An empty block still has an address while locked.
        *ptr_to_ptr = block->bytes.empty() ? static_cast<void*>(&block->empty) : block->bytes.data();
        return A_Err_NONE;
    });
}

A_Err UnlockMemHandle(AEGP_MemHandle memH) {
    return ProjectCall("AEGP_UnlockMemHandle", [&](ProjectModel& model) -> A_Err {
        ProjectModel::MemBlock* block = model.FindMemHandle(memH);
        // An unlock with the count already at zero is recorded as misuse and leaves the count at
        // 0.
        if (block == nullptr || block->locks == 0) {
            model.NoteMisuse("AEGP_UnlockMemHandle of a handle that is not locked");
            return kInvalid;
        }
        --block->locks;
        return A_Err_NONE;
    });
}

A_Err GetMemHandleSize(AEGP_MemHandle memH, AEGP_MemSize* sizeP) {
    return ProjectCall("AEGP_GetMemHandleSize", [&](ProjectModel& model) -> A_Err {
        ProjectModel::MemBlock* block = model.FindMemHandle(memH);
        if (block == nullptr || sizeP == nullptr) {
            return kInvalid;
        }
        *sizeP = block->bytes.size();
        return A_Err_NONE;
    });
}

A_Err DisposeEffect(AEGP_EffectRefH effectH) {
    return ProjectCall("AEGP_DisposeEffect", [&](ProjectModel& model) -> A_Err {
        // Only references issued by GetNewEffectForEffect and still known to the model are
        // accepted.
        if (model.FindEffectRef(effectH) == nullptr) {
            model.NoteMisuse("AEGP_DisposeEffect of an unknown effect reference");
            return kInvalid;
        }
        model.DisposeEffectRef(effectH);
        return A_Err_NONE;
    });
}

// --- Colour picker ---------------------------------------------------------------------------

PF_Err AppColorPickerDialog(const A_char* dialog_titleZ0, const PF_PixelFloat* sample_colorP, PF_Boolean,
                            PF_PixelFloat* result_colorP) {
    return ProjectCall("PF_AppColorPickerDialog", [&](ProjectModel& model) -> A_Err {
        if (sample_colorP == nullptr || result_colorP == nullptr) {
            return kBadParam;
        }
        // The title may be null and is passed on unchanged. The sample colour is only checked for
        // null.
        const auto picked = model.NextColorPick(dialog_titleZ0);
        if (!picked) {
            // With no queued pick, the call answers as if the user had cancelled the picker.
            return PF_Interrupt_CANCEL;
        }
        *result_colorP = *picked;
        return A_Err_NONE;
    });
}

}  // namespace

void RegisterMaskPathSuites(SuiteRegistry& suites);

void RegisterProjectSuites(SuiteRegistry& suites) {
    // The tables are static, so the registered pointers stay valid for the life of the process.
    // Their aggregate initialisers fill members in order, so each list must follow the member
    // order of its suite struct.
    static const AEGP_PFInterfaceSuite1 pfInterface{GetEffectLayer, GetNewEffectForEffect, ConvertEffectToCompTime,
                                                    GetEffectCamera};
    static const AEGP_UtilitySuite3 utility3{RegisterWithAEGP};
    // Versions 5 and 6 share the same undo and script functions; version 6 only adds
    // IsScriptingAvailable.
    static const AEGP_UtilitySuite5 utility5{StartUndoGroup, EndUndoGroup, ExecuteScript};
    static const AEGP_UtilitySuite6 utility6{StartUndoGroup, EndUndoGroup, ExecuteScript, IsScriptingAvailable};
    static const AEGP_ProjSuite6 proj{GetNumProjects, GetProjectByIndex, GetProjectRootFolder};
    static const AEGP_ItemSuite6 item6{GetFirstProjItem, GetNextProjItem, GetItemType, GetItemParentFolder,
                                       GetItemDimensions};
    static const AEGP_ItemSuite9 item9{GetFirstProjItem,    GetNextProjItem, GetItemType, GetItemParentFolder,
                                       GetItemDimensions,   GetItemName,     CreateNewFolder};
    static const AEGP_CompSuite4 comp4{GetCompFromItem, GetItemFromComp};
    static const AEGP_CompSuite11 comp11{GetCompFromItem, GetItemFromComp, CreateNullInComp};
    static const AEGP_LayerSuite8 layer{GetCompNumLayers,   GetCompLayerByIndex, GetLayerFromLayerID,
                                        GetLayerIndex,      ReorderLayer,        GetLayerName,
                                        GetLayerFlags,      SetLayerFlag,        GetLayerID,
                                        GetLayerParentComp, GetLayerSourceItem,  GetLayerObjectType,
                                        GetLayerInPoint,    GetLayerDuration,    GetLayerToWorldXform,
                                        IsAddLayerValid,    AddLayer};
    static const AEGP_CameraSuite2 camera{GetCameraType};
    static const AEGP_LightSuite2 light{GetLightType};
    static const AEGP_FootageSuite5 footage{GetMainFootageFromItem, NewFootage,         AddFootageToProject,
                                            DisposeFootage,         GetFootageNumFiles, GetFootagePath};
    static const AEGP_StreamSuite2 stream2{GetNewEffectStreamByIndex, DisposeStream};
    static const AEGP_StreamSuite4 stream4{GetNewEffectStreamByIndex, DisposeStream};
    static const AEGP_StreamSuite5 stream5{GetNewLayerStream,  GetNewEffectStreamByIndex, DisposeStream,
                                           GetStreamName,      GetNewStreamValue,         DisposeStreamValue,
                                           SetStreamValue,     GetLayerStreamValue,       SetExpressionState,
                                           SetExpression};
    static const AEGP_DynamicStreamSuite4 dynamicStream{GetDynamicStreamFlags, SetDynamicStreamFlag, SetStreamName};
    static const AEGP_MemorySuite1 memory{NewMemHandle, FreeMemHandle, LockMemHandle, UnlockMemHandle,
                                          GetMemHandleSize};
    static const AEGP_EffectSuite2 effect{DisposeEffect};
    static const PF_AppSuite1 app{AppColorPickerDialog};

    suites.Register(kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1, &pfInterface);
    suites.Register(kAEGPUtilitySuite, kAEGPUtilitySuiteVersion3, &utility3);
    suites.Register(kAEGPUtilitySuite, kAEGPUtilitySuiteVersion5, &utility5);
    suites.Register(kAEGPUtilitySuite, kAEGPUtilitySuiteVersion6, &utility6);
    suites.Register(kAEGPProjSuite, kAEGPProjSuiteVersion6, &proj);
    suites.Register(kAEGPItemSuite, kAEGPItemSuiteVersion6, &item6);
    suites.Register(kAEGPItemSuite, kAEGPItemSuiteVersion9, &item9);
    suites.Register(kAEGPCompSuite, kAEGPCompSuiteVersion4, &comp4);
    suites.Register(kAEGPCompSuite, kAEGPCompSuiteVersion11, &comp11);
    suites.Register(kAEGPLayerSuite, kAEGPLayerSuiteVersion8, &layer);
    suites.Register(kAEGPCameraSuite, kAEGPCameraSuiteVersion2, &camera);
    suites.Register(kAEGPLightSuite, kAEGPLightSuiteVersion2, &light);
    suites.Register(kAEGPFootageSuite, kAEGPFootageSuiteVersion5, &footage);
    suites.Register(kAEGPStreamSuite, kAEGPStreamSuiteVersion2, &stream2);
    suites.Register(kAEGPStreamSuite, kAEGPStreamSuiteVersion4, &stream4);
    suites.Register(kAEGPStreamSuite, kAEGPStreamSuiteVersion5, &stream5);
    suites.Register(kAEGPDynamicStreamSuite, kAEGPDynamicStreamSuiteVersion4, &dynamicStream);
    suites.Register(kAEGPMemorySuite, kAEGPMemorySuiteVersion1, &memory);
    suites.Register(kAEGPEffectSuite, kAEGPEffectSuiteVersion2, &effect);
    suites.Register(kPFAppSuite, kPFAppSuiteVersion1, &app);
    // The mask path suites are registered separately, after every suite in this file.
    RegisterMaskPathSuites(suites);
}

}  // namespace nq::host

/*
 * Implements the composition, layer, camera and light suites over the model's compositions. Each
 * composition owns its layers as unique_ptr entries in comp->layers, with index 0 as the top
 * layer. The layer indices reported and accepted here are positions in that vector, while IDs stay
 * fixed as layers move. Calls that take a layer handle go through LayerCall, whose body receives
 * the model and the resolved layer; the others go through ProjectCall with FindItem or FindComp.
 * Both creating paths let model.AddLayer make the layer and then rotate the vector's last entry to
 * the front, and ReorderLayer erases and reinserts an entry, so all of these shift the indices of
 * other layers.
 */
#include "ProjectSuitesCommon.h"

#include <NqHost/ScriptHost.h>

#include <AE_AppSuite.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

// The composition, layer, camera and light suites.

namespace nq::host {

namespace {

using namespace detail;

// --- Compositions and layers ------------------------------------------------------------

A_Err GetCompFromItem(AEGP_ItemH itemH, AEGP_CompH* compPH) {
    return ProjectCall("AEGP_GetCompFromItem", [&](ProjectModel& model) -> A_Err {
        // An item with no composition yields a null comp handle, and the call still succeeds.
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
        // The composition keeps a pointer back to its item, and that item is returned.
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
        // The layer has no source item, and its visible name is set to the source name AddLayer
        // stored for it, so GetLayerName reports the same text for both.
        ProjectLayer& layer = model.AddLayer(*comp->item, nullptr, ToUtf8(nameZ));
        layer.name = layer.sourceName;
        // The null flag is added to whatever flags AddLayer gave the layer.
        layer.flags |= AEGP_LayerFlag_NULL_LAYER;
        layer.streams[AEGP_LayerStream_ANCHORPOINT].three_d = {50.0, 50.0, 0.0};
        // Without a duration, the layer keeps the duration AddLayer assigned.
        if (durationPT0 != nullptr) {
            layer.duration = *durationPT0;
        }
        // A new layer goes on top.
        auto& layers = comp->layers;
        // Rotating moves the last entry to index 0 and shifts the rest down by one, so [A, B, N]
        // becomes [N, A, B]; only the owning pointers move, so the handle written below stays
        // valid.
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
        // Indices are zero based: a composition with 3 layers accepts 0 to 2, and negative values
        // fail before the unsigned cast.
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
        // IDs are searched linearly in layer order; an ID that is not in this composition fails
        // with kInvalid even if another composition holds it.
        for (auto& layer : comp->layers) {
            if (layer->id == id) {
                *layerPH = H(layer.get());
                return A_Err_NONE;
            }
        }
        return kInvalid;
    });
}

A_Err GetLayerIndex(AEGP_LayerH layerH, A_long* layer_indexPL) {
    // The index is the layer's current position, so it changes when layers are added or reordered.
    return LayerCall("AEGP_GetLayerIndex", layerH, layer_indexPL, [&](ProjectModel&, ProjectLayer& layer) -> A_Err {
        *layer_indexPL = ProjectModel::IndexOf(layer);
        return A_Err_NONE;
    });
}

A_Err ReorderLayer(AEGP_LayerH layerH, A_long layer_indexL) {
    return LayerCall("AEGP_ReorderLayer", layerH, layerH, [&](ProjectModel&, ProjectLayer& layer) -> A_Err {
        auto& layers = layer.comp->layers;
        // The target index must name an existing slot, which is the same range GetCompLayerByIndex
        // accepts.
        if (layer_indexL < 0 || static_cast<std::size_t>(layer_indexL) >= layers.size()) {
            return kInvalid;
        }
        const auto from = layers.begin() + ProjectModel::IndexOf(layer);
        // The layer is taken out and reinserted at the target position, counted after removal: in
        // [A, B, C], moving A to 2 gives [B, C] and then [B, C, A]. Only the owning pointer moves,
        // so handles to the layer stay valid.
        std::unique_ptr<ProjectLayer> moved = std::move(*from);
        layers.erase(from);
        layers.insert(layers.begin() + layer_indexL, std::move(moved));
        return A_Err_NONE;
    });
}

A_Err GetLayerName(AEGP_PluginID, AEGP_LayerH layerH, AEGP_MemHandle* layer_namePH0, AEGP_MemHandle* source_namePH0) {
    return LayerCall("AEGP_GetLayerName", layerH, layerH, [&](ProjectModel& model, ProjectLayer& layer) -> A_Err {
        // Either output may be null and is then skipped; the call succeeds even if both are null.
        if (layer_namePH0 != nullptr) {
            *layer_namePH0 = model.NewTextHandle(ToUtf16(layer.name));
        }
        if (source_namePH0 != nullptr) {
            // A layer with a source item reports that item's current name; a sourceless layer,
            // such as a null, reports its stored source name.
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
        // Exactly one bit must be set: 0x4 passes because 0x4 & 0x3 is 0, while 0x6 fails because
        // 0x6 & 0x5 is 0x4, and zero also fails.
        if (single_flag == 0 || (single_flag & (single_flag - 1)) != 0) {
            return kBadParam;
        }
        // Any nonzero valueB sets the bit and zero clears it; other flags are untouched.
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
    // A layer with no source item yields a null handle.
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

A_Err GetLayerInPoint(AEGP_LayerH layerH, AEGP_LTimeMode, A_Time* in_pointPT) {
    // The time mode is ignored, and the stored in point is returned as it is.
    return LayerCall("AEGP_GetLayerInPoint", layerH, in_pointPT, [&](ProjectModel&, ProjectLayer& layer) -> A_Err {
        *in_pointPT = layer.inPoint;
        return A_Err_NONE;
    });
}

A_Err GetLayerDuration(AEGP_LayerH layerH, AEGP_LTimeMode, A_Time* durationPT) {
    // The time mode is ignored here too, and the stored duration is returned as it is.
    return LayerCall("AEGP_GetLayerDuration", layerH, durationPT, [&](ProjectModel&, ProjectLayer& layer) -> A_Err {
        *durationPT = layer.duration;
        return A_Err_NONE;
    });
}

A_Err GetLayerToWorldXform(AEGP_LayerH layerH, const A_Time* comp_timeP, A_Matrix4* transform) {
    return LayerCall("AEGP_GetLayerToWorldXform", layerH, transform, [&](ProjectModel&, ProjectLayer& layer) -> A_Err {
        // The time must be given but is not used, so LayerToWorld gives the same matrix for any
        // time.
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
        // Footage, solids and any composition other than the target count as layerable; folders
        // and a composition added into itself do not.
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
        // This check rejects only bad handles, folders and a composition added into itself; it
        // does not repeat IsAddLayerValid's type test.
        if (item == nullptr || comp == nullptr || added_layerPH == nullptr || item->type == AEGP_ItemType_FOLDER ||
            item->comp.get() == comp) {
            return kInvalid;
        }
        ProjectLayer& layer = model.AddLayer(*comp->item, item);
        auto& layers = comp->layers;
        // As with nulls, the new layer ends up at index 0.
        std::rotate(layers.begin(), layers.end() - 1, layers.end());
        *added_layerPH = H(&layer);
        return A_Err_NONE;
    });
}

A_Err GetCameraType(AEGP_LayerH layerH, AEGP_CameraType* camera_type) {
    return LayerCall("AEGP_GetCameraType", layerH, camera_type, [&](ProjectModel&, ProjectLayer& layer) -> A_Err {
        // The camera type is only read for camera layers; other layers give kBadParam and nothing
        // is written.
        if (layer.objectType != AEGP_ObjectType_CAMERA) {
            return kBadParam;
        }
        *camera_type = layer.cameraType;
        return A_Err_NONE;
    });
}

A_Err GetLightType(AEGP_LayerH layerH, AEGP_LightType* light_type) {
    return LayerCall("AEGP_GetLightType", layerH, light_type, [&](ProjectModel&, ProjectLayer& layer) -> A_Err {
        // Likewise, only light layers have a light type to read.
        if (layer.objectType != AEGP_ObjectType_LIGHT) {
            return kBadParam;
        }
        *light_type = layer.lightType;
        return A_Err_NONE;
    });
}

}  // namespace

void RegisterLayerSuites(SuiteRegistry& suites) {
    static const AEGP_CompSuite4 comp4{GetCompFromItem, GetItemFromComp};
    // Comp suite version 11 extends version 4 with CreateNullInComp, and the static tables keep
    // the registered pointers valid.
    static const AEGP_CompSuite11 comp11{GetCompFromItem, GetItemFromComp, CreateNullInComp};
    static const AEGP_LayerSuite8 layer{GetCompNumLayers,   GetCompLayerByIndex, GetLayerFromLayerID,
                                        GetLayerIndex,      ReorderLayer,        GetLayerName,
                                        GetLayerFlags,      SetLayerFlag,        GetLayerID,
                                        GetLayerParentComp, GetLayerSourceItem,  GetLayerObjectType,
                                        GetLayerInPoint,    GetLayerDuration,    GetLayerToWorldXform,
                                        IsAddLayerValid,    AddLayer};
    static const AEGP_CameraSuite2 camera{GetCameraType};
    static const AEGP_LightSuite2 light{GetLightType};

    suites.Register(kAEGPCompSuite, kAEGPCompSuiteVersion4, &comp4);
    suites.Register(kAEGPCompSuite, kAEGPCompSuiteVersion11, &comp11);
    suites.Register(kAEGPLayerSuite, kAEGPLayerSuiteVersion8, &layer);
    suites.Register(kAEGPCameraSuite, kAEGPCameraSuiteVersion2, &camera);
    suites.Register(kAEGPLightSuite, kAEGPLightSuiteVersion2, &light);
}

}  // namespace nq::host

/*
 * Provides helpers shared by the suite families. Handle lookups turn opaque layer, comp and item
 * handles back into model objects by comparing addresses, and the H overloads go the other way.
 * Conversions cover text and time, and LayerToWorld builds a layer's transform from its streams.
 * LayerCall wraps ProjectCall so that each layer suite function receives an already resolved
 * layer.
 */
#pragma once

#include "ProjectSuitesImpl.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <utf8.h>

#include <string>

// Helpers shared by the project suite families: handle lookups and conversions,
// text conversions, times and layer transforms.

namespace nq::host::detail {

// kInvalid answers unknown handles and null outputs, kBadParam rejects unusable arguments, and
// kFailed reports operations that cannot complete.
inline constexpr A_Err kInvalid = PF_Err_INVALID_INDEX;
inline constexpr A_Err kBadParam = PF_Err_BAD_CALLBACK_PARAM;
inline constexpr A_Err kFailed = PF_Err_INTERNAL_STRUCT_DAMAGED;

// --- Handles -------------------------------------------------------------------

inline ProjectLayer* FindLayer(ProjectModel& model, AEGP_LayerH handle) {
    // Linear search over every layer of every comp item that Items() reaches.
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

inline ProjectComp* FindComp(ProjectModel& model, AEGP_CompH handle) {
    for (ProjectItem* item : model.Items()) {
        if (item->comp && reinterpret_cast<AEGP_CompH>(item->comp.get()) == handle) {
            return item->comp.get();
        }
    }
    return nullptr;
}

inline ProjectItem* FindItem(ProjectModel& model, AEGP_ItemH handle) {
    // Checked separately because Items() never includes the root.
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

// Handles are plain object addresses, the reverse of the Find lookups.
inline AEGP_LayerH H(ProjectLayer* layer) { return reinterpret_cast<AEGP_LayerH>(layer); }
inline AEGP_CompH H(ProjectComp* comp) { return reinterpret_cast<AEGP_CompH>(comp); }
inline AEGP_ItemH H(ProjectItem* item) { return reinterpret_cast<AEGP_ItemH>(item); }
inline AEGP_ProjectH ProjectHandle(ProjectModel& model) { return reinterpret_cast<AEGP_ProjectH>(&model); }

inline std::u16string ToUtf16(const std::string& text) {
    return utf8::utf8to16(text);
}

inline std::string ToUtf8(const A_UTF16Char* text) {
    std::u16string u16;
    // The text must be non-null and zero-terminated; the loop reads until it finds a zero.
    for (const A_UTF16Char* c = text; *c != 0; ++c) {
        u16 += static_cast<char16_t>(*c);
    }
    return utf8::utf16to8(u16);
}

inline double Seconds(const A_Time& time) {
    // A zero scale gives 0 seconds instead of dividing by zero; for example {3, 2} gives 1.5
    // seconds.
    return time.scale == 0 ? 0.0 : static_cast<double>(time.value) / static_cast<double>(time.scale);
}

inline bool IsActiveAt(const ProjectLayer& layer, double t) {
    const double in = Seconds(layer.inPoint);
    // The layer is active on the half-open interval [in, in + duration), and only when its video
    // flag is set. For example, in 1 s with duration 2 s is active at 2.9 but not at 3.0.
    return (layer.flags & AEGP_LayerFlag_VIDEO_ACTIVE) != 0 && in <= t && t < in + Seconds(layer.duration);
}

inline glm::dvec3 Vec3(const ProjectLayer& layer, AEGP_LayerStream stream, glm::dvec3 fallback) {
    const auto it = layer.streams.find(stream);
    return it == layer.streams.end()
               ? fallback
               : glm::dvec3(it->second.three_d.x, it->second.three_d.y, it->second.three_d.z);
}

// A missing stream reads as 0.
inline double Scalar(const ProjectLayer& layer, AEGP_LayerStream stream) {
    const auto it = layer.streams.find(stream);
    return it == layer.streams.end() ? 0.0 : it->second.one_d;
}

// The layer's transform: anchor to the origin, scale, rotate (x, y then z
// applied last to first), move to the position. Elements stored with the
// translation in the last row (mat[3][0..2]).
inline A_Matrix4 LayerToWorld(const ProjectLayer& layer) {
    const double toRadians = 3.14159265358979323846 / 180.0;
    const glm::dvec3 anchor = Vec3(layer, AEGP_LayerStream_ANCHORPOINT, glm::dvec3(0.0));
    const glm::dvec3 position = Vec3(layer, AEGP_LayerStream_POSITION, glm::dvec3(0.0));
    // Scale is stored in percent, and a missing stream means 100; for example 50 becomes 0.5.
    const glm::dvec3 scale = Vec3(layer, AEGP_LayerStream_SCALE, glm::dvec3(100.0)) / 100.0;
    glm::dmat4 m = glm::translate(glm::dmat4(1.0), position);
    m = glm::rotate(m, Scalar(layer, AEGP_LayerStream_ROTATE_X) * toRadians, glm::dvec3(1, 0, 0));
    m = glm::rotate(m, Scalar(layer, AEGP_LayerStream_ROTATE_Y) * toRadians, glm::dvec3(0, 1, 0));
    m = glm::rotate(m, Scalar(layer, AEGP_LayerStream_ROTATION) * toRadians, glm::dvec3(0, 0, 1));
    m = glm::scale(m, scale);
    m = glm::translate(m, -anchor);
    A_Matrix4 result{};
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            // glm indexes column first, so copying index for index puts glm's translation column
            // into mat[3].
            result.mat[column][row] = m[column][row];
        }
    }
    return result;
}

template <class Body>
A_Err LayerCall(const char* name, AEGP_LayerH layerH, const void* out, Body&& body) {
    // Unknown layers and null outputs fail before the body runs. The body gets the model and the
    // resolved layer, and out is only checked, never written here.
    return ProjectCall(name, [&](ProjectModel& model) -> A_Err {
        ProjectLayer* layer = FindLayer(model, layerH);
        if (layer == nullptr || out == nullptr) {
            return kInvalid;
        }
        return body(model, *layer);
    });
}

}  // namespace nq::host::detail

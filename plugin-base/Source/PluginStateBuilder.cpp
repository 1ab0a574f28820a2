/*
 * Turns a PluginStateSource into a PluginState blob holding the requested part types. The types
 * are sorted by value and handled in that order. Common data and camera go into header fields.
 * Lights, packed parameters, the two JSON parts and the draw binary are each appended through a
 * PartWriter scoped to their case, so each part's size is recorded before the next one starts.
 */
#include <PluginBase/PluginStateBuilder.h>

#include <algorithm>
#include <cstring>

#include <PluginBase/Exception.h>

namespace nq {

namespace {

// Copies one record member by member into zeroed bytes, so that padding in
// the record (where the vector type's alignment leaves some) never carries
// stale memory into the blob.
void WriteLight(std::byte* target, const LightInfo& light) {
    // Each member is copied to its own offset within the record's slot; bytes between members stay
    // as Grow zeroed them.
    auto put = [target](size_t offset, const auto& value) { std::memcpy(target + offset, &value, sizeof(value)); };
    put(offsetof(LightInfo, mColor), light.mColor);
    put(offsetof(LightInfo, mPosition), light.mPosition);
    put(offsetof(LightInfo, mDirection), light.mDirection);
    put(offsetof(LightInfo, mType), light.mType);
    put(offsetof(LightInfo, mIntensity), light.mIntensity);
    put(offsetof(LightInfo, mConeAngle), light.mConeAngle);
    put(offsetof(LightInfo, mConeFeather), light.mConeFeather);
    put(offsetof(LightInfo, mFalloffType), light.mFalloffType);
    put(offsetof(LightInfo, mFalloffStart), light.mFalloffStart);
    put(offsetof(LightInfo, mFalloffDistance), light.mFalloffDistance);
    put(offsetof(LightInfo, mConstantAttenuation), light.mConstantAttenuation);
    put(offsetof(LightInfo, mLinearAttenuation), light.mLinearAttenuation);
    put(offsetof(LightInfo, mQuadraticAttenuation), light.mQuadraticAttenuation);
}

void AppendJson(PluginState::PartWriter& writer, const nlohmann::json& value) {
    // Compact, UTF-8 kept as is; invalid UTF-8 throws.
    const std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    writer.Append(text.data(), text.size());
}

}  // namespace

PluginState BuildPluginState(PluginStateSource& source, std::span<const PluginStatePartType> types) {
    PluginState state;
    // Sorting fixes the blob layout whatever the request order, but duplicates are kept and
    // handled twice.
    std::vector<PluginStatePartType> sorted(types.begin(), types.end());
    std::sort(sorted.begin(), sorted.end(),
              [](PluginStatePartType a, PluginStatePartType b) { return int32_t(a) < int32_t(b); });

    for (const PluginStatePartType type : sorted) {
        switch (type) {
        case PluginStatePartType::CommonData:
            // CommonData fills only header fields and appends nothing.
            state.SetGlobalTransform(source.GetGlobalTransform());
            state.SetMSAA(source.IsAntiAliasingEnabled());
            break;
        case PluginStatePartType::Camera: {
            const bool need = source.NeedCamera();
            state.SetNeedCamera(need);
            // Without a camera, the default camera written by the PluginState constructor stays in
            // place.
            if (need) {
                state.SetCamera(source.GetCamera());
            }
            break;
        }
        case PluginStatePartType::Lights: {
            const bool need = source.NeedLights();
            state.SetNeedLights(need);
            // When lights are not needed, no part is written and the entry stays {0, 0}; when they
            // are needed but the list is empty, the part has size 0 at the current end.
            if (need) {
                const std::vector<LightInfo> lights = source.GetLights();
                PluginState::PartWriter writer(state, type);
                // Room for all records is grown at once and filled in place, so no later growth
                // can move target while it is written.
                std::byte* target = writer.Grow(lights.size() * sizeof(LightInfo));
                for (size_t i = 0; i < lights.size(); ++i) {
                    WriteLight(target + i * sizeof(LightInfo), lights[i]);
                }
            }
            break;
        }
        case PluginStatePartType::PackedParameters: {
            // Each writer is scoped to its case, so its destructor records the part size before
            // the next part begins.
            PluginState::PartWriter writer(state, type);
            source.PackParameters(writer);
            break;
        }
        case PluginStatePartType::PreDraw: {
            PluginState::PartWriter writer(state, type);
            AppendJson(writer, source.GetPreDrawData());
            break;
        }
        case PluginStatePartType::Draw: {
            PluginState::PartWriter writer(state, type);
            AppendJson(writer, source.GetDrawData());
            break;
        }
        case PluginStatePartType::DrawBinary: {
            PluginState::PartWriter writer(state, type);
            source.WriteDrawBinary(writer);
            break;
        }
        default:
            // Any type without a case throws, even after earlier parts have been written into the
            // local state.
            NQ_THROW_IN("nq::PluginBaseCommon::MakeState", kErrInternalStructDamaged,
                        "Unexpected plugin state part type {}", static_cast<int32_t>(type));
        }
    }
    return state;
}

}  // namespace nq

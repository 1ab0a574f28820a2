/*
 * Reads the composition's camera and lights at the effect's current time through the host's layer
 * streams and turns them into CameraInfo and LightInfo. Both readers first convert the effect's
 * time to composition time, then query every stream at that one instant. The camera reader falls
 * back to a camera built from the frame size when the effect has no camera layer. The light reader
 * keeps only light layers that are video-active and live at that time. PluginBaseAE forwards to
 * these readers and takes clip planes and anti-aliasing from its own methods.
 */
#include <PluginBase/AE/SceneAE.h>

#include <PluginBase/AE/AEGPObjects.h>
#include <PluginBase/AE/PluginBaseAE.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Misc/EulerRotation.h>

#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>

namespace nq {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
// Times compared in seconds; a light that ends exactly one frame after the
// current time must not drop out through rounding.
constexpr double kTimeTolerance = 1e-9;

// Converts a host rational time to seconds; value 48 with scale 24 gives 2.0.
double Seconds(const A_Time& time) {
    return static_cast<double>(time.value) / static_cast<double>(time.scale);
}

// The host's 16 floats are read as column-major, so elements 12 to 14 hold the translation;
// ReadLight relies on this for the light position.
glm::mat4 ColumnMajor(const std::array<float, 16>& elements) {
    return glm::make_mat4(elements.data());
}

// The current time and time scale come from the in data of the innermost host call on this thread,
// so this needs an active thread context.
A_Time CurrentCompTime(AEGP::Effect& effect) {
    const PF_InData* in = InData();
    return effect.ConvertEffectToCompTime(in->current_time, in->time_scale);
}

// The five known host light types map one to one; any other value throws as damaged data instead
// of yielding a default.
LightType LightTypeFromHostOrThrow(AEGP_LightType hostType) {
    switch (hostType) {
    case AEGP_LightType_NONE: return LightType::Unknown;
    case AEGP_LightType_PARALLEL: return LightType::Parallel;
    case AEGP_LightType_SPOT: return LightType::Spot;
    case AEGP_LightType_POINT: return LightType::Point;
    case AEGP_LightType_AMBIENT: return LightType::Ambient;
    default:
        NQ_THROW_IN("nq::PluginBaseAE::GetLights", kErrInternalStructDamaged, "Unexpected light type of {}.",
                    hostType);
    }
}

// Falloff arrives as a stream number cast to int; only 1, 2 and 3 are accepted and anything else
// throws.
LightFalloffType FalloffFromHostOrThrow(int hostFalloff) {
    switch (hostFalloff) {
    case 1: return LightFalloffType::Unknown;
    case 2: return LightFalloffType::Smooth;
    case 3: return LightFalloffType::InverseSquareClamped;
    default:
        NQ_THROW_IN("nq::PluginBaseAE::GetLights", kErrInternalStructDamaged, "Unexpected falloff type of {}.",
                    hostFalloff);
    }
}

LightInfo ReadLight(const AEGP::Layer& layer, const A_Time& compTime) {
    const auto stream = [&](AEGP_LayerStream which) {
        return layer.GetLayerStreamValue(which, AEGP_LTimeMode_CompTime, compTime, true);
    };
    LightInfo light;
    light.mType = LightTypeFromHostOrThrow(layer.GetLightType());
    const std::array<float, 16> toWorld = layer.GetLayerToWorldXform(compTime);
    light.mPosition = glm::vec4(toWorld[12], toWorld[13], toWorld[14], 1.0f);
    // Parallel and spot lights aim along the vector from their world position to their anchor
    // point. That vector is rotated by the layer's X, Y and Z rotations, turned from degrees to
    // radians, and then normalized. Other types get a fixed direction down negative Z.
    if (light.mType == LightType::Parallel || light.mType == LightType::Spot) {
        const glm::vec3 angles(static_cast<float>(stream(AEGP_LayerStream_ROTATE_X).one_d) * kDegreesToRadians,
                               static_cast<float>(stream(AEGP_LayerStream_ROTATE_Y).one_d) * kDegreesToRadians,
                               static_cast<float>(stream(AEGP_LayerStream_ROTATION).one_d) * kDegreesToRadians);
        const AEGP_ThreeDVal anchor = stream(AEGP_LayerStream_ANCHORPOINT).three_d;
        const glm::vec4 toAnchor(static_cast<float>(anchor.x) - light.mPosition.x,
                                 static_cast<float>(anchor.y) - light.mPosition.y,
                                 static_cast<float>(anchor.z) - light.mPosition.z, 0.0f);
        const glm::vec3 direction = glm::normalize(glm::vec3(MakeRotationXYZ(angles) * toAnchor));
        light.mDirection = glm::vec4(direction, 0.0f);
    } else {
        light.mDirection = glm::vec4(0.0f, 0.0f, -1.0f, 0.0f);
    }
    const AEGP_ColorVal color = stream(AEGP_LayerStream_COLOR).color;
    light.mColor = glm::vec4(static_cast<float>(color.redF), static_cast<float>(color.greenF),
                             static_cast<float>(color.blueF), static_cast<float>(color.alphaF));
    // Intensity is scaled by 0.01, so a stream value of 100 gives 1.0.
    light.mIntensity = static_cast<float>(stream(AEGP_LayerStream_INTENSITY).one_d * 0.01);
    light.mConeAngle = static_cast<float>(stream(AEGP_LayerStream_CONE_ANGLE).one_d);
    light.mConeFeather = static_cast<float>(stream(AEGP_LayerStream_CONE_FEATHER).one_d);
    light.mFalloffType = FalloffFromHostOrThrow(static_cast<int>(stream(AEGP_LayerStream_LIGHT_FALLOFF_TYPE).one_d));
    light.mFalloffStart = static_cast<float>(stream(AEGP_LayerStream_LIGHT_FALLOFF_START).one_d);
    light.mFalloffDistance = static_cast<float>(stream(AEGP_LayerStream_LIGHT_FALLOFF_DISTANCE).one_d);
    return light;
}

}  // namespace

// Returns the given clip planes and anti-aliasing flag, and adds focal length, depth of field,
// camera type and view from the effect's camera layer when there is one.
CameraInfo ReadCompCameraAE(float nearPlane, float farPlane, bool antiAliasing) {
    AEGP::Suites suites;
    AEGP::Effect effect = suites.GetEffect();
    const A_Time compTime = CurrentCompTime(effect);

    CameraInfo camera;
    camera.mNear = nearPlane;
    camera.mFar = farPlane;
    camera.mIsMSAA = antiAliasing ? 1u : 0u;

    const AEGP::CameraLayer cameraLayer = effect.GetEffectCamera(compTime, AEGP::kReturnEmptyWhenMissing);
    if (!cameraLayer.IsEmpty()) {
        const AEGP::Layer layer = cameraLayer.AsLayer();
        const auto stream = [&](AEGP_LayerStream which) {
            return layer.GetLayerStreamValue(which, AEGP_LTimeMode_CompTime, compTime, false).one_d;
        };
        camera.mFocalLength = static_cast<float>(stream(AEGP_LayerStream_ZOOM));
        // The depth-of-field stream is a number; casting through int32 turns 1.0 into 1 and 0.0
        // into 0.
        camera.mDOFEnabled = static_cast<uint32_t>(static_cast<int32_t>(stream(AEGP_LayerStream_DEPTH_OF_FIELD)));
        camera.mDOFFocusDistance = static_cast<float>(stream(AEGP_LayerStream_FOCUS_DISTANCE));
        // Aperture is scaled by 0.1 and blur level by 0.01, so 250 becomes 25 and 100 becomes 1.0.
        camera.mDOFAperture = static_cast<float>(stream(AEGP_LayerStream_APERTURE) * 0.1);
        camera.mDOFBlurLevel = static_cast<float>(stream(AEGP_LayerStream_BLUR_LEVEL) * 0.01);
        switch (cameraLayer.GetCameraType()) {
        case AEGP_CameraType_PERSPECTIVE: camera.mCameraType = CameraType::Perspective; break;
        case AEGP_CameraType_ORTHOGRAPHIC: camera.mCameraType = CameraType::Orthographic; break;
        case AEGP_CameraType_NONE: camera.mCameraType = CameraType::Unknown; break;
        // An unlisted camera type leaves mCameraType at the value CameraInfo already held.
        default: break;
        }
        // The view is the inverse of the camera layer's layer-to-world transform, so it takes
        // world points into camera space.
        camera.mView = glm::inverse(ColumnMajor(layer.GetLayerToWorldXform(compTime)));
        return camera;
    }

    // Without a camera layer the view is the identity plus a translation from the frame size. For
    // 1920 by 1080 that translation is (-960, -540, 1920), and the focal length is 1920.
    const PF_InData* in = InData();
    const auto width = static_cast<float>(in->width);
    const auto height = static_cast<float>(in->height);
    camera.mFocalLength = width;
    camera.mCameraType = CameraType::Unknown;
    camera.mView = glm::mat4(1.0f);
    camera.mView[3] = glm::vec4(-width / 2.0f, -height / 2.0f, width, 1.0f);
    return camera;
}

std::vector<LightInfo> ReadCompLightsAE() {
    AEGP::Suites suites;
    AEGP::Effect effect = suites.GetEffect();
    const A_Time compTime = CurrentCompTime(effect);
    const PF_InData* in = InData();
    const double t = Seconds(compTime);
    // One frame's length in seconds, from the host's time step and scale.
    const double frame = static_cast<double>(in->time_step) / static_cast<double>(in->time_scale);

    const AEGP::Comp comp = effect.GetEffectLayer().GetLayerParentComp();
    const A_long numLayers = comp.GetCompNumLayers();
    std::vector<LightInfo> lights;
    for (A_long index = 0; index < numLayers; ++index) {
        const AEGP::Layer layer = comp.GetCompLayerByIndex(index);
        if (layer.GetLayerObjectType() != AEGP_ObjectType_LIGHT ||
            (layer.GetLayerFlags() & AEGP_LayerFlag_VIDEO_ACTIVE) == 0) {
            continue;
        }
        const double inPoint = Seconds(layer.GetLayerInPoint(AEGP_LTimeMode_CompTime));
        // A light that starts after t is skipped; the tolerance keeps one that starts exactly at
        // t.
        if (inPoint > t + kTimeTolerance) {
            continue;
        }
        const double duration = Seconds(layer.GetLayerDuration(AEGP_LTimeMode_CompTime));
        // The layer's last frame starts one frame before its end. With in point 0, duration 2 s
        // and frames of 1/24 s, the light is kept through t ≈ 1.958 s and dropped at 2.0 s.
        if (t > inPoint + duration - frame + kTimeTolerance) {
            continue;
        }
        lights.push_back(ReadLight(layer, compTime));
    }
    return lights;
}

CameraInfo PluginBaseAE::GetCamera(ParameterCurrentValueGetter& getter, ParameterTemporalValueGetter& temporalGetter) {
    const ClipPlanes planes = GetClipPlanes(getter, temporalGetter);
    // Clip planes are asked for first, so with the base GetClipPlanes this throws before any host
    // query.
    return ReadCompCameraAE(planes.mNear, planes.mFar, IsAntiAliasingEnabled(getter, temporalGetter));
}

PluginBaseAE::ClipPlanes PluginBaseAE::GetClipPlanes(ParameterCurrentValueGetter&, ParameterTemporalValueGetter&) {
    // Zero planes would give a camera that shows nothing; the effect has to
    // say where its scene lies.
    NQ_THROW("The plug-in gives no clip planes for the camera");
}

// With this base version the camera's mIsMSAA is 0.
bool PluginBaseAE::IsAntiAliasingEnabled(ParameterCurrentValueGetter&, ParameterTemporalValueGetter&) {
    return false;
}

// Reads every light that qualifies in the effect layer's composition; effect parameters play no
// part.
std::vector<LightInfo> PluginBaseAE::GetLights() {
    return ReadCompLightsAE();
}

}  // namespace nq

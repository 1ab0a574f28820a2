/*
 * Draws the sphere gizmos over composition and layer windows. Draw checks the switches, gathers
 * one or two shells per shown sphere from kSpheres, builds a Projector from the plug-in's camera,
 * model matrix and composition size scaled to the view, and strokes every shell twice: first as a
 * darker offset shadow, then in place. Outer shells get rings and axes; feather shells get rings
 * only. GetWatchedParameters must list the parameters kSpheres names.
 */
#include "GizmoOverlay.h"

#include "CameraProjection.h"
#include "Plugin.h"

#include <PackedParameters.h>

#include <PluginBase/Parameters/Custom/UIGraphics.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterTemporalValueGetter.h>

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>
#include <glm/vec4.hpp>

namespace {

struct Sphere {
    int32_t enabled;
    int32_t preview;
    int32_t diameter;
    int32_t center;
    int32_t feather;
    glm::vec4 color;
};

// One entry per sphere, in drawing order, with its RGBA stroke colour; Draw's on[] array follows
// the same indices.
constexpr Sphere kSpheres[] = {
    {ParamInd::ScatteringSphere_enabled, ParamInd::ScatteringSphere_preview, ParamInd::ScatteringSphere_diameter,
     ParamInd::ScatteringSphere_center, ParamInd::ScatteringSphere_feather, {0.4f, 1.0f, 0.4f, 1.0f}},
    {ParamInd::BeginModSphere_enabled, ParamInd::BeginModSphere_preview, ParamInd::BeginModSphere_diameter,
     ParamInd::BeginModSphere_center, ParamInd::BeginModSphere_feather, {1.0f, 0.85f, 0.2f, 1.0f}},
    {ParamInd::EndModSphere_enabled, ParamInd::EndModSphere_preview, ParamInd::EndModSphere_diameter,
     ParamInd::EndModSphere_center, ParamInd::EndModSphere_feather, {1.0f, 0.4f, 0.4f, 1.0f}},
    {ParamInd::SphereAttractorEnabled, ParamInd::SphereAttractorPreview, ParamInd::SphereAttractor_diameter,
     ParamInd::SphereAttractor_center, ParamInd::SphereAttractor_feather, {0.35f, 0.8f, 1.0f, 1.0f}},
};

struct Primitive {
    glm::vec4 color;
    glm::vec3 center;
    glm::vec3 radii;
    glm::mat4 transform;
    // True for a sphere's outer shell, which alone gets axes; false for the feather shell.
    bool primary;
};

// Projects model-space points to the window.
struct Projector {
    // Projection times camera view, applied after the model matrix; the inverses serve DrawAxes.
    glm::mat4 pv;
    glm::mat4 pvInverse;
    glm::mat4 model;
    glm::mat4 modelInverse;
    float outputWidth;
    float outputHeight;

    // Maps NDC −1..1 to 0..output size and adds the pass offset: with outputWidth 960, NDC x 0
    // lands at 480 + offset.x.
    nq::ui::Point Project(const glm::vec3& p, nq::ui::Point offset) const {
        const glm::vec4 c = pv * (model * glm::vec4(p, 1.0f));
        return {(c.x / c.w + 1.0f) * 0.5f * outputWidth + offset.x, (c.y / c.w + 1.0f) * 0.5f * outputHeight + offset.y};
    }
};

// Adds the outer shell at half the diameter. For a feather inside (0, 1) it also adds an inner
// shell at half of diameter × (1 − feather): diameter 200 with feather 0.25 gives radii 100 and
// 75. Feather 0 or 1, or a non-positive diameter, adds the outer shell only.
void AddFeatheredSphere(std::vector<Primitive>& primitives, nq::ParameterCurrentValueGetter& getter,
                        const Sphere& sphere, const glm::mat4& model) {
    const glm::vec3 center = getter.GetVec3(sphere.center);
    const double diameter = getter.GetDouble(sphere.diameter);
    const auto r = static_cast<float>(diameter * 0.5);
    primitives.push_back({sphere.color, center, glm::vec3(r), model, true});
    const double feather = std::clamp(getter.GetDouble(sphere.feather), 0.0, 1.0);
    const double inner = diameter * (1.0 - feather);
    if (feather > 0.0 && inner > 0.0) {
        // The feather shell is 10 % darker and keeps 70 % of the alpha.
        const glm::vec4 dimmed(sphere.color.r * 0.9f, sphere.color.g * 0.9f, sphere.color.b * 0.9f, sphere.color.a * 0.7f);
        primitives.push_back({dimmed, center, glm::vec3(static_cast<float>(inner * 0.5)), model, false});
    }
}

struct Pens {
    nq::ui::PenPtr x, y, z;
};

// One pen per axis, each with its own channel of the colour and 40 % of the other two, all times
// k; alpha is not scaled. Green (0.4, 1, 0.4) at k 1 gives an x pen of (0.4, 0.4, 0.16).
Pens MakePens(nq::ui::Graphics& graphics, const glm::vec4& c, float k) {
    return {graphics.MakePen({c.r * k, 0.4f * c.g * k, 0.4f * c.b * k, c.a}, 2.0f),
            graphics.MakePen({0.4f * c.r * k, c.g * k, 0.4f * c.b * k, c.a}, 2.0f),
            graphics.MakePen({0.4f * c.r * k, 0.4f * c.g * k, c.b * k, c.a}, 2.0f)};
}

// Axis half-length comes from the centre's depth, not the sphere's radius, so the axes' screen
// length does not follow the sphere's size.
void DrawAxes(nq::ui::Graphics& graphics, const Projector& projector, const Primitive& primitive, const Pens& pens,
              nq::ui::Point offset, float scaleX) {
    const glm::vec3& ctr = primitive.center;
    const glm::vec4 c = projector.pv * (projector.model * glm::vec4(ctr, 1.0f));
    // Shifts the clip-space centre by c.w × 100 / outputWidth. After the divide that is 100 /
    // outputWidth in NDC, or 50 window pixels.
    const glm::vec4 t(c.x + c.w * 100.0f / projector.outputWidth, c.y, c.z, c.w);
    // Unprojecting the shifted point tells how much model space those pixels cover at the centre.
    const glm::vec4 q = projector.modelInverse * (projector.pvInverse * t);
    const float d = glm::length(ctr - glm::vec3(q)) * scaleX;
    graphics.DrawLine(projector.Project(ctr + glm::vec3(d, 0, 0), offset),
                      projector.Project(ctr - glm::vec3(d, 0, 0), offset), *pens.x);
    graphics.DrawLine(projector.Project(ctr + glm::vec3(0, d, 0), offset),
                      projector.Project(ctr - glm::vec3(0, d, 0), offset), *pens.y);
    graphics.DrawLine(projector.Project(ctr + glm::vec3(0, 0, d), offset),
                      projector.Project(ctr - glm::vec3(0, 0, d), offset), *pens.z);
}

// aboutX lies in the y–z plane and takes the x pen, aboutY lies in the x–z plane and aboutZ in the
// x–y plane.
void DrawRings(nq::ui::Graphics& graphics, const Projector& projector, const Primitive& primitive, const Pens& pens,
               nq::ui::Point offset) {
    const glm::vec3& c = primitive.center;
    const glm::vec3& r = primitive.radii;
    std::vector<nq::ui::Point> aboutX, aboutY, aboutZ;
    aboutX.reserve(101);
    aboutY.reserve(101);
    aboutZ.reserve(101);
    // 101 samples over 0..2π inclusive, so the last repeats the first and each strip closes.
    for (int i = 0; i <= 100; ++i) {
        const float theta = static_cast<float>(i) * 6.2831855f / 100.0f;
        const float s = std::sin(theta);
        const float co = std::cos(theta);
        aboutX.push_back(projector.Project({c.x, c.y + co * r.y, c.z + s * r.z}, offset));
        aboutY.push_back(projector.Project({c.x + co * r.x, c.y, c.z + s * r.z}, offset));
        aboutZ.push_back(projector.Project({c.x + co * r.x, c.y + s * r.y, c.z}, offset));
    }
    graphics.DrawLineStrip(aboutX, *pens.x);
    graphics.DrawLineStrip(aboutY, *pens.y);
    graphics.DrawLineStrip(aboutZ, *pens.z);
}

}  // namespace

bool GizmoOverlayInteract::Draw(nq::ParameterCurrentValueGetter& getter, const nq::InteractView& view,
                                nq::ui::Graphics& graphics) {
    if (view.area != nq::InteractArea::Window) {
        return false;
    }
    // Show Gizmos off still counts as handled; nothing is drawn.
    if (!getter.GetBool(ParamInd::ShowGizmos)) {
        return true;
    }
    bool anySphere = false;
    // Computed once so the second loop adds shells for exactly the spheres counted here.
    bool on[std::size(kSpheres)] = {};
    for (size_t i = 0; i < std::size(kSpheres); ++i) {
        on[i] = getter.GetBool(kSpheres[i].enabled) && getter.GetBool(kSpheres[i].preview);
        anySphere = anySphere || on[i];
    }
    if (!anySphere) {
        return true;
    }

    // The running plug-in is the Plugin that CreatePlugin made; the camera and model matrix are
    // read through it.
    auto* plugin = static_cast<Plugin*>(nq::GetPlugin());
    const nq::Owner<nq::ParameterTemporalValueGetter> temporal = plugin->CreateTemporalValueGetter();
    const nq::CameraInfo camera = plugin->GetCamera(getter, *temporal);
    const glm::mat4 model = plugin->GetGlobalTransform(getter, *temporal);
    const nq::PluginBaseAE::CompSize comp = plugin->GetCompSize();

    // Projection setup for the window: the composition size, scaled by the view, with the pivot at
    // the origin.
    nq::OutputInfo output;
    output.mFullWidth = comp.width;
    output.mFullHeight = comp.height;
    output.mScaleX = view.scaleX;
    output.mScaleY = view.scaleY;
    output.mPivotX = 0;
    output.mPivotY = 0;
    output.mOutputWidth = static_cast<int32_t>(static_cast<float>(comp.width) * view.scaleX);
    output.mOutputHeight = static_cast<int32_t>(static_cast<float>(comp.height) * view.scaleY);
    // yUp equal to 1 keeps the native origin; any other value flips it.
    output.mNativeOrigin = view.yUp == 1 ? nq::NativeOrigin::Native : nq::NativeOrigin::Flipped;

    const glm::mat4 projection = GetProjectionMatrix(output, camera, false, glm::vec2(0.0f));
    if (!GivesPicture(projection)) {
        // Equal clip planes or a zero aperture place the spheres nowhere.
        return true;
    }
    const glm::mat4 pv = projection * camera.mView;
    const Projector projector{pv, glm::inverse(pv), model, glm::inverse(model),
                              static_cast<float>(comp.width) * view.scaleX,
                              static_cast<float>(comp.height) * view.scaleY};

    std::vector<Primitive> primitives;
    // Four spheres give at most eight shells; the reserve is only a hint.
    primitives.reserve(6);
    for (size_t i = 0; i < std::size(kSpheres); ++i) {
        if (on[i]) {
            AddFeatheredSphere(primitives, getter, kSpheres[i], model);
        }
    }

    // The shadow pass, then the gizmos in place.
    const struct {
        float k;
        nq::ui::Point offset;
    } passes[] = {{0.7f, {1.0f, 1.0f}}, {1.0f, {0.0f, 0.0f}}};
    for (const auto& pass : passes) {
        for (const Primitive& primitive : primitives) {
            const Pens pens = MakePens(graphics, primitive.color, pass.k);
            if (primitive.primary) {
                DrawAxes(graphics, projector, primitive, pens, pass.offset, view.scaleX);
            }
            DrawRings(graphics, projector, primitive, pens, pass.offset);
        }
    }
    return true;
}

// A sphere added to kSpheres needs its five indices here too.
std::vector<int32_t> GizmoOverlayInteract::GetWatchedParameters() {
    using namespace ParamInd;
    return {ShowGizmos,
            ScatteringSphere_enabled, ScatteringSphere_center, ScatteringSphere_diameter, ScatteringSphere_feather,
            ScatteringSphere_preview,
            BeginModSphere_enabled, BeginModSphere_center, BeginModSphere_diameter, BeginModSphere_feather,
            BeginModSphere_preview,
            EndModSphere_enabled, EndModSphere_center, EndModSphere_diameter, EndModSphere_feather, EndModSphere_preview,
            SphereAttractorEnabled, SphereAttractor_center, SphereAttractor_diameter, SphereAttractor_feather,
            SphereAttractorPreview,
            Transform_anchorPoint, Transform_translation, Transform_scale, Transform_uniformScale, Transform_xScale,
            Transform_yScale, Transform_zScale, Transform_rotation,
            Camera_translation, Camera_rotation, Camera_pivot, Camera_useTarget, Camera_target, Camera_angleOfView,
            Camera_focalLength, Camera_horizontalAperture, Camera_verticalAperture, Camera_clipPlaneNear,
            Camera_clipPlaneFar};
}

// Each call makes a new interact; it holds no state.
nq::ParametersManagerBase::OverlayInteractFactory MakeGizmoOverlayFactory() {
    return [] { return nq::MakeInteract<GizmoOverlayInteract>(); };
}

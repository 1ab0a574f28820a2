/*
 * Implements the effect's parameter manager: visibility rules for the host's parameter panel and
 * the handlers of the effect's buttons. UpdateParamsUI and OnParameterChanged each run the base's
 * version first and then apply their own rules, reading current values through the getter. Buttons
 * either write parameters through the setter or act on the host and plug-in directly.
 * RegisterEffectTextFiles enters the packed parameter script into a text-file registry.
 */
#include "ParametersManager.h"

#include "GizmoOverlay.h"
#include "ModelFit.h"
#include "ParametersEmbedded.h"

#include <PackedParameters.h>

#include <PluginBase/Misc/ShellOpen.h>
#include <PluginBase/Misc/TextFileLoader.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterProperties.h>
#include <PluginBase/PluginBase.h>
#include <PluginBase/Render/Render.h>

#include <initializer_list>

namespace {

// Applies the same visibility to each listed parameter; an empty list does nothing.
void ShowAll(nq::ParameterProperties& properties, std::initializer_list<int32_t> indexes, bool visible) {
    for (const int32_t index : indexes) {
        properties.Show(index, visible);
    }
}

// A checkbox that shows its group while on and hides it while off.
void FollowSwitch(nq::ParameterCurrentValueGetter& getter, nq::ParameterProperties& properties, int32_t checkbox,
                  std::initializer_list<int32_t> group) {
    // Reads the checkbox once and shows or hides the whole group by it.
    ShowAll(properties, group, getter.GetBool(checkbox));
}

}  // namespace

// Copies the embedded description text into a new string on each call.
std::string ParametersManager::GetParametersJSON() { return std::string(GetParametersDescriptionText()); }

void ParametersManager::Init(nq::HostEditor host, bool flag, const nq::BinFileLoader* binFiles) {
    nq::ParametersManagerBase::Init(host, flag, binFiles);
    // The gizmo overlay factory is added only after the base initialisation has run.
    AddOverlayInteractFactory(MakeGizmoOverlayFactory());
}

void ParametersManager::UpdateParamsUI(nq::ParameterCurrentValueGetter& getter, nq::ParameterProperties& properties) {
    namespace P = ParamInd;
    // The base rules run first; each Show call below overrides them for the parameters it names.
    nq::ParametersManagerBase::UpdateParamsUI(getter, properties);

    const int source = getter.GetPopup(P::WiresSource_sourceType);
    const int contourMode = getter.GetPopup(P::WiresSource_contourMode);
    // At most one of these flags is true. For a popup value that none of them matches, every
    // source-specific control is hidden except the preview model and model colour, which show
    // unless the source is a sphere or a box.
    const bool contours = source == static_cast<int>(SourceType::ExtrudeSourceContours);
    const bool model = source == static_cast<int>(SourceType::_3DModel);
    const bool sphere = source == static_cast<int>(SourceType::Sphere);
    const bool box = source == static_cast<int>(SourceType::RoundedBox);
    const bool meshSource = model || sphere || box;

    ShowAll(properties,
            {P::WiresSource_contourMode, P::WiresSource_contourDepth, P::WiresSource_backPlane,
             P::WiresSource_frontPlane, P::WiresSource_sideWalls},
            contours);
    // Each threshold shows only in its own contour mode, and neither shows outside the contour
    // source.
    properties.Show(P::WiresSource_contourAlphaThreshold,
                    contours && contourMode == static_cast<int>(ContourMode::Alpha));
    properties.Show(P::WiresSource_contourLightnessThreshold,
                    contours && contourMode == static_cast<int>(ContourMode::Lightness));
    properties.Show(P::WiresSource_objModel, model);
    properties.Show(P::WiresSource_useSeparateModelTexture, meshSource);
    // The texture controls need both a mesh source and the separate-texture switch turned on.
    ShowAll(properties, {P::WiresSource_modelTexture, P::WiresSource_useAlphaFromModelTexture},
            meshSource && getter.GetBool(P::WiresSource_useSeparateModelTexture));
    properties.Show(P::WiresSource_diameter, sphere);
    ShowAll(properties, {P::WiresSource_width, P::WiresSource_height, P::WiresSource_depth, P::WiresSource_roundRadius},
            box);
    ShowAll(properties, {P::WiresSource_previewModel, P::WiresSource_modelColor}, !sphere && !box);

    // Popups act only on the values they name; any other value leaves the
    // parameters as they are.
    const int blendMode = getter.GetPopup(P::BlendMode);
    if (blendMode == static_cast<int>(::BlendMode::Normal)) {
        properties.Show(P::DrawSource, true);
    } else if (blendMode == static_cast<int>(::BlendMode::Add)) {
        properties.Show(P::DrawSource, false);
    }
    FollowSwitch(getter, properties, P::ScatteringSphere_enabled,
                 {P::ScatteringSphere_center, P::ScatteringSphere_diameter, P::ScatteringSphere_feather,
                  P::ScatteringSphere_preview});
    FollowSwitch(getter, properties, P::SphereAttractorEnabled,
                 {P::SphereAttractorFactorRamp, P::SphereAttractorPreview, P::SphereAttractorFlowMode,
                  P::SphereAttractor_center, P::SphereAttractor_diameter, P::SphereAttractor_feather});
    const int coordinates = getter.GetPopup(P::Distortion_coordinates);
    const bool world = coordinates == static_cast<int>(NoiseCoordinates::WorldSpace);
    const bool local = coordinates == static_cast<int>(NoiseCoordinates::Local);
    // World space shows the offset and local space shows the two wire offsets; any other popup
    // value leaves all three as they are.
    if (world || local) {
        properties.Show(P::Distortion_offset, world);
        ShowAll(properties, {P::Distortion_wireOffset, P::Distortion_wireIndexOffset}, local);
    }
    const int gradientType = getter.GetPopup(P::GradientType);
    const bool alongLines = gradientType == static_cast<int>(GradientType::GradientAlongLines);
    const bool fromImage = gradientType == static_cast<int>(GradientType::GradientFromImage);
    // Along-lines shows the gradient and from-image shows the image controls; any other type
    // leaves all three as they are.
    if (alongLines || fromImage) {
        properties.Show(P::Gradient, alongLines);
        ShowAll(properties, {P::GradientImage, P::GradientImageSettings}, fromImage);
    }
    FollowSwitch(getter, properties, P::EnvironmentMap_enabled,
                 {P::EnvironmentMap_mode, P::EnvironmentMap_layer, P::EnvironmentMap_intensity});
    FollowSwitch(getter, properties, P::RenderSettings_dOFEnabled,
                 {P::RenderSettings_dOFIterations, P::RenderSettings_dOFRandomSeed, P::RenderSettings_dOFShiftType});
    FollowSwitch(getter, properties, P::RenderSettings_fog_enabled,
                 {P::RenderSettings_fog_colorWeight, P::RenderSettings_fog_colorGradient, P::RenderSettings_fog_start,
                  P::RenderSettings_fog_end});
    FollowSwitch(getter, properties, P::RenderSettings_drawDepth_enabled,
                 {P::RenderSettings_drawDepth_near, P::RenderSettings_drawDepth_far});

    // Per-axis scales show only while uniform scale is off, matching GetScaleVector, which reads
    // them only then.
    ShowAll(properties, {P::Transform_xScale, P::Transform_yScale, P::Transform_zScale},
            !getter.GetBool(P::Transform_uniformScale));
}

void ParametersManager::OnParameterChanged(nq::ParameterCurrentValueGetter& getter, nq::ParameterValueSetter& setter,
                                           int32_t index) {
    // The base handles the index first; for any index not listed below, nothing more happens.
    nq::ParametersManagerBase::OnParameterChanged(getter, setter, index);
    switch (index) {
        case ParamInd::Documentation:
            // A fixed address handed to the system's opener as one argument,
            // never through a shell.
            nq::ShellOpen(kDocumentationAddress);
            break;
        case ParamInd::ModelAlign_fitModel:
            // Reads the seed surface and writes the Model Align group through the setter; messages
            // appear as dialogs and do not fail the call.
            FitModel(getter, setter);
            break;
        case ParamInd::Transform_createNullObject:
            // Runs in one host undo group; a failure throws out of this handler after the undo
            // group has been ended.
            LinkNullObject(getter, setter);
            break;
        case ParamInd::Transform_unlinkNullObject:
            UnlinkNullObject();
            break;
        case ParamInd::RenderSettings_renderInfo: {
            nq::PluginBase* plugin = nq::GetPlugin();
            // The device description comes from the plug-in's render object and is shown as text
            // in a dialog titled kRenderInfoTitle.
            plugin->ShowTextDialog(plugin->GetRender().GetDevicesDescription(), kRenderInfoTitle);
            break;
        }
        case ParamInd::Debug_captureGAPICalls:
            // The debug buttons only request a capture from the plug-in object.
            nq::GetPlugin()->RequestGAPICallsCapture();
            break;
        case ParamInd::Debug_captureRenderState:
            nq::GetPlugin()->RequestRenderStateCapture();
            break;
        default:
            break;
    }
}

void RegisterEffectTextFiles(nq::TextFileLoader& loader) {
    // Registers the script text under its packed name, together with its explicit length.
    loader.RegisterFile(kPackedParametersScriptName, kPackedParametersScriptText, kPackedParametersScriptTextLength);
}

/*
 * Fits the chosen source model into the composition by setting the model-align parameters.
 * FitModel reads the source type and, for a sphere or rounded box, checks the sizes and passes the
 * extent in the view plane, centred at the origin, to ApplyModelFit. Contour and OBJ sources
 * throw, and an OBJ source with no file path only shows a warning. ApplyModelFit zeroes the
 * translation, puts the anchor at the model centre and sets the scale only when
 * ComputeModelFitScale finds a finite one for the comp size.
 */
#include "ModelFit.h"

#include <PackedParameters.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterValueSetter.h>
#include <PluginBase/PluginBase.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Sizes at or below the float epsilon count as no extent.
constexpr double kMinExtent = 1.1920929e-7;

void ShowMessage(const char* text, const char* title) { nq::GetPlugin()->ShowTextDialog(text, title); }

}  // namespace

// Takes the smaller of the two comp-to-model ratios so the model fits both ways, scaled by
// kModelFitFill. An axis with no extent gives infinity and drops out of the min. If both axes have
// none, there is no scale. Example: size 2×1, scale 1, comp 1920×1080 gives ex = 960 and ey =
// 1080, so the result is kModelFitFill × 960.
std::optional<double> ComputeModelFitScale(const glm::vec2& size, float scale, int32_t width, int32_t height) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    const double sx = static_cast<double>(scale) * size.x;
    const double sy = static_cast<double>(scale) * size.y;
    const double ex = sx > kMinExtent ? width / sx : kInfinity;
    const double ey = sy > kMinExtent ? height / sy : kInfinity;
    const double m = std::min(ey, ex);
    if (!std::isfinite(m)) {
        return std::nullopt;
    }
    return kModelFitFill * m;
}

void ApplyModelFit(nq::ParameterValueSetter& setter, const glm::vec3& centre, const glm::vec2& size, float scale) {
    setter.SetVec3(ParamInd::ModelAlign_alignTranslation, glm::vec3(0.0f));
    setter.SetVec3(ParamInd::ModelAlign_alignAnchorPoint, centre);
    const nq::PluginBaseAE::CompSize comp = nq::GetPlugin()->GetCompSize();
    // With no finite scale, the existing scale is left as it is, but the translation and anchor
    // are still reset.
    if (const auto alignScale = ComputeModelFitScale(size, scale, comp.width, comp.height)) {
        setter.SetDouble(ParamInd::ModelAlign_alignScale, *alignScale);
    }
}

void FitModel(nq::ParameterCurrentValueGetter& getter, nq::ParameterValueSetter& setter) {
    switch (getter.GetPopup(ParamInd::WiresSource_sourceType)) {
        case static_cast<int>(SourceType::ExtrudeSourceContours):
            // The contour tracer is not part of this build; say so rather
            // than fit to nothing.
            NQ_THROW("Fitting to the Source clip's contours is not available in this build.");
        case static_cast<int>(SourceType::_3DModel): {
            if (getter.GetFilePath(ParamInd::WiresSource_objModel, true).empty()) {
                ShowMessage(
                    "Please import an obj file, add it to a composition and select in popup \"Obj Model\" "
                    "to apply a model.",
                    "Warning");
                return;
            }
            // The OBJ loader and its cache entry are not part of this build.
            NQ_THROW("Fitting an OBJ model is not available in this build.");
        }
        case static_cast<int>(SourceType::Sphere): {
            const float diameter = getter.GetFloat(ParamInd::WiresSource_diameter);
            // Written as a negated comparison so that a NaN diameter is refused too, along with
            // zero and negative values.
            if (!(diameter > kMinExtent)) {
                ShowMessage("Sphere diameter must be greater than zero.", "Warning");
                return;
            }
            ApplyModelFit(setter, glm::vec3(0.0f), glm::vec2(diameter), 1.0f);
            return;
        }
        case static_cast<int>(SourceType::RoundedBox): {
            const float width = getter.GetFloat(ParamInd::WiresSource_width);
            const float height = getter.GetFloat(ParamInd::WiresSource_height);
            const float depth = getter.GetFloat(ParamInd::WiresSource_depth);
            if (!(width > kMinExtent) || !(height > kMinExtent) || !(depth > kMinExtent)) {
                ShowMessage("Rounded box width, height and depth must be greater than zero.", "Warning");
                return;
            }
            // The depth is only checked: the fit is made in the view plane.
            ApplyModelFit(setter, glm::vec3(0.0f), glm::vec2(width, height), 1.0f);
            return;
        }
        // Any other source type leaves every parameter untouched.
        default:
            return;
    }
}

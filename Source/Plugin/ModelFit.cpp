/*
 * Sets the model-align parameters so the current wire source sits centred and fills the
 * composition. FitModel picks the source type, and each branch derives a centre and a 2-D extent:
 * contour bounds in the Source clip, the OBJ model's bounding box, the sphere's diameter, or the
 * box's width and height. ApplyModelFit zeroes the translation, puts the anchor at that centre and
 * sets the scale from ComputeModelFitScale. Missing or empty inputs end the fit with a dialog and
 * change nothing.
 */
#include "ModelFit.h"

#include <PackedParameters.h>

#include "CacheableObj.h"
#include "SourceContours.h"

#include <PluginBase/AE/ClipContentProviderAE.h>
#include <PluginBase/Exception.h>
#include <PluginBase/UtfText.h>
#include <PluginBase/Parameters/AE/ClipInfoGetterAE.h>
#include <PluginBase/Parameters/ClipRequest.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterValueSetter.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>
#include <PluginBase/PluginBase.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <typeinfo>

#include <fmt/format.h>

namespace {

// Sizes at or below the float epsilon count as no extent.
constexpr double kMinExtent = 1.1920929e-7;

void ShowMessage(const std::string& text, const char* title) { nq::GetPlugin()->ShowTextDialog(text, title); }

// The Source layer's pixels at the current time, or none when the layer is
// not connected or has no pixels. The content gives the pixels back to the
// host when released.
nq::ClipContent GetSourceClipImage() {
    const nq::ParametersManagerBase& manager = *nq::GetPlugin()->GetParametersManager();
    std::vector<nq::ClipRequest> requests(1);
    requests[0].Index = 0;
    requests[0].ResultClipType = 2;
    nq::ClipInfoGetterFromClipDataAE clips(manager);
    nq::FillClipRequests(requests, clips);
    if (requests[0].Empty) {
        return nullptr;
    }
    nq::ClipContentProviderFromClipDataAE provider(manager);
    nq::ClipContent content = provider.MakeContent(requests[0], 0, 0);
    // Content without data, or with a zero width or height, counts as no image.
    if (!content || content->mData == nullptr || content->mWidth < 1 || content->mHeight < 1) {
        return nullptr;
    }
    return content;
}

// Extracts outlines by the chosen contour mode and fits their bounding rectangle in image pixels.
void FitSourceContours(nq::ParameterCurrentValueGetter& getter, nq::ParameterValueSetter& setter) {
    const nq::ClipContent image = GetSourceClipImage();
    if (!image) {
        ShowMessage("Please connect the Source clip to fit source contours.", "Warning");
        return;
    }
    SourceContours contours;
    // A mode other than Alpha or Lightness leaves contours empty and ends with the no-points
    // warning.
    switch (getter.GetPopup(ParamInd::WiresSource_contourMode)) {
        case static_cast<int>(ContourMode::Alpha):
            contours = ExtractContoursByAlpha(*image, getter.GetFloat(ParamInd::WiresSource_contourAlphaThreshold));
            break;
        case static_cast<int>(ContourMode::Lightness):
            contours =
                ExtractContoursByLuminance(*image, getter.GetFloat(ParamInd::WiresSource_contourLightnessThreshold));
            break;
        default:
            break;
    }
    if (contours.points.empty()) {
        ShowMessage("No contour points were extracted from the Source clip.", "Warning");
        return;
    }
    // Bounds start from the first point, so no sentinel values are needed.
    glm::vec2 low = contours.points.front();
    glm::vec2 high = low;
    for (const glm::vec2& point : contours.points) {
        low = glm::min(low, point);
        high = glm::max(high, point);
    }
    // The contour mesh is centred on the frame by its size (the model
    // matrix); the anchor is the outlines' centre in that layout.
    const glm::vec3 centre(0.5f * (low.x + high.x) - 0.5f * static_cast<float>(image->mWidth),
                           0.5f * (low.y + high.y) - 0.5f * static_cast<float>(image->mHeight), 0.0f);
    // A 1920 × 1080 clip with outlines spanning x 100–500 and y 200–600 gives centre (−660, −140,
    // 0) and size (400, 400) at scale 1.
    ApplyModelFit(setter, centre, high - low, 1.0f);
}

void FitObjModel(const std::u16string& path, nq::ParameterValueSetter& setter) {
    nq::ComputeCacheBase* cache = nq::GetPlugin()->GetComputeCache();
    // Without a compute cache the model cannot be loaded, so this throws instead of showing a
    // dialog.
    if (cache == nullptr) {
        NQ_THROW("The plug-in has no compute cache for the OBJ model \"{}\"", nq::ToUtf8(path));
    }
    // Loads the file when the cache holds no entry for the path; the entry
    // stays checked out until the fit is done.
    const nq::ComputeCacheResultBase result =
        cache->DoComputeIfNeededAndCheckout(CacheableObj::kCacheId, CacheableObj::Options(path));
    // A cache entry of another type is reported as std::bad_cast.
    const auto* model = dynamic_cast<const CacheableObj*>(result.GetValue());
    if (model == nullptr) {
        throw std::bad_cast();
    }
    const std::vector<glm::vec4>& positions = model->GetMesh().positions;
    // A load error with vertices shows the error and still fits what was loaded; no vertices shows
    // both messages and stops.
    if (positions.empty() || !model->GetError().empty()) {
        ShowMessage(fmt::format("Failed to load model \"{}\":{}", nq::ToUtf8(path), model->GetError()), "Error");
        if (positions.empty()) {
            ShowMessage("The selected model has no vertices.", "Warning");
            return;
        }
    }
    // Bounds use x, y and z only; w is dropped.
    glm::vec3 low(positions.front());
    glm::vec3 high = low;
    for (const glm::vec4& position : positions) {
        low = glm::min(low, glm::vec3(position));
        high = glm::max(high, glm::vec3(position));
    }
    // The model's y and z axes point the other way in the scene.
    const glm::vec3 centre(0.5f * (low.x + high.x), -0.5f * (low.y + high.y), -0.5f * (low.z + high.z));
    const float scale = GetObjUnitScale();
    // The unit scale multiplies the centre here and the extent inside ComputeModelFitScale; only
    // the x and y extents count.
    ApplyModelFit(setter, centre * scale, glm::vec2(high.x - low.x, high.y - low.y), scale);
}

}  // namespace

// Per axis, divides the composition size by the scaled extent; an extent at or below kMinExtent
// gives infinity so it never limits. The smaller ratio times kModelFitFill is the result. For
// extent (400, 400) at scale 1 in a 1920 × 1080 comp, the ratios are 4.8 and 2.7, giving 2.7 ×
// kModelFitFill. Both extents too small give no value.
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

// The translation is reset and the anchor set even when no scale comes back; the scale then keeps
// its old value.
void ApplyModelFit(nq::ParameterValueSetter& setter, const glm::vec3& centre, const glm::vec2& size, float scale) {
    setter.SetVec3(ParamInd::ModelAlign_alignTranslation, glm::vec3(0.0f));
    setter.SetVec3(ParamInd::ModelAlign_alignAnchorPoint, centre);
    const nq::PluginBaseAE::CompSize comp = nq::GetPlugin()->GetCompSize();
    if (const auto alignScale = ComputeModelFitScale(size, scale, comp.width, comp.height)) {
        setter.SetDouble(ParamInd::ModelAlign_alignScale, *alignScale);
    }
}

void FitModel(nq::ParameterCurrentValueGetter& getter, nq::ParameterValueSetter& setter) {
    // Other source types leave every parameter as it is.
    switch (getter.GetPopup(ParamInd::WiresSource_sourceType)) {
        case static_cast<int>(SourceType::ExtrudeSourceContours):
            FitSourceContours(getter, setter);
            return;
        case static_cast<int>(SourceType::_3DModel): {
            const std::u16string path = getter.GetFilePath(ParamInd::WiresSource_objModel, true);
            if (path.empty()) {
                ShowMessage(
                    "Please import an obj file, add it to a composition and select in popup \"Obj Model\" "
                    "to apply a model.",
                    "Warning");
                return;
            }
            FitObjModel(path, setter);
            return;
        }
        case static_cast<int>(SourceType::Sphere): {
            const float diameter = getter.GetFloat(ParamInd::WiresSource_diameter);
            // The negated comparison rejects a NaN diameter too.
            if (!(diameter > kMinExtent)) {
                ShowMessage("Sphere diameter must be greater than zero.", "Warning");
                return;
            }
            // A sphere is centred on the origin, and its view-plane extent is the diameter both
            // ways.
            ApplyModelFit(setter, glm::vec3(0.0f), glm::vec2(diameter), 1.0f);
            return;
        }
        case static_cast<int>(SourceType::RoundedBox): {
            const float width = getter.GetFloat(ParamInd::WiresSource_width);
            const float height = getter.GetFloat(ParamInd::WiresSource_height);
            const float depth = getter.GetFloat(ParamInd::WiresSource_depth);
            // As for the sphere, a NaN in any side is rejected.
            if (!(width > kMinExtent) || !(height > kMinExtent) || !(depth > kMinExtent)) {
                ShowMessage("Rounded box width, height and depth must be greater than zero.", "Warning");
                return;
            }
            // The depth is only checked: the fit is made in the view plane.
            ApplyModelFit(setter, glm::vec3(0.0f), glm::vec2(width, height), 1.0f);
            return;
        }
        default:
            return;
    }
}

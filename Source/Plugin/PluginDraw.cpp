// The effect's draw operation: the seed surface of the frame, the per-call
// frame record, and the recording it hands over to.

#include "CacheableObj.h"
#include "FrameRender.h"
#include "Plugin.h"
#include "SeedSurfaceCache.h"

#include <PluginBase/Exception.h>
#include <PluginBase/UtfText.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <typeinfo>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <utf8.h>

namespace {

template <typename T>
T ReadPack(const nq::PackedParametersView& packs, std::string_view name) {
    const std::span<const std::byte> bytes = packs.Get(name);
    if (bytes.size() != sizeof(T)) {
        NQ_THROW("The packed block {} holds {} bytes instead of {}", name, bytes.size(), sizeof(T));
    }
    T value;
    std::memcpy(&value, bytes.data(), sizeof(T));
    return value;
}

// The OBJ model of the frame, checked out of the compute cache and held until
// the frame is recorded; none when the source type is not 3D Model or no
// file is chosen. Loading happens in the cache, once per path: a file that
// cannot be read gives an entry with an error text, not an exception.
std::unique_ptr<nq::ComputeCacheResult<CacheableObj>> CheckOutObjModel(const Plugin& plugin,
                                                                       const nq::DrawContext& context) {
    const nlohmann::json* data = context.mDrawData;
    if (data == nullptr || !data->is_object() || !data->contains("ObjModel")) {
        return nullptr;
    }
    const std::string path = data->at("ObjModel").get<std::string>();
    if (path.empty()) {
        return nullptr;
    }
    std::u16string widePath;
    try {
        widePath = nq::ToUtf16(path);
    } catch (const utf8::exception&) {
        NQ_THROW("The OBJ model path of the draw data is not UTF-8: \"{}\"", path);
    }
    nq::ComputeCacheBase* cache = plugin.GetComputeCache();
    if (cache == nullptr) {
        NQ_THROW("The plug-in has no compute cache for the OBJ model \"{}\"", path);
    }
    nq::ComputeCacheResultBase result =
        cache->DoComputeIfNeededAndCheckout(CacheableObj::kCacheId, CacheableObj::Options(std::move(widePath)));
    if (dynamic_cast<CacheableObj*>(result.GetValue()) == nullptr) {
        throw std::bad_cast();
    }
    return std::make_unique<nq::ComputeCacheResult<CacheableObj>>(std::move(result));
}

// Parameter position of the source layer.
constexpr int kSourceLayer = 0;

// The source layer's image, when the frame is seeded from its outlines and
// the layer has pixels; null otherwise. A source layer whose request came
// back empty (no layer chosen) has nothing to trace.
const nq::ImageInfo* ContourSourceImage(const CppParameters& parameters, const nq::DrawContext& context) {
    if (parameters.wiresSource_sourceType != static_cast<int32_t>(SourceType::ExtrudeSourceContours) ||
        context.mInputContents == nullptr) {
        return nullptr;
    }
    const auto source = context.mInputContents->find(kSourceLayer);
    if (source == context.mInputContents->end() || source->second.empty() || !source->second.front()) {
        return nullptr;
    }
    return source->second.front().get();
}

// How the outlines are traced and extruded: alpha or luma against its
// threshold, the back plane in the layer's plane and the front plane the
// contour depth towards the camera.
SeedSurfaceSettings ContourSettings(const FrameRenderContext& frame) {
    const CppParameters& parameters = frame.mCppParameters;
    SeedSurfaceSettings settings;
    const auto mode = static_cast<ContourMode>(parameters.wiresSource_contourMode);
    if (mode == ContourMode::Alpha) {
        settings.threshold = parameters.wiresSource_contourAlphaThreshold;
    } else if (mode == ContourMode::Lightness) {
        settings.byLuminance = true;
        settings.threshold = parameters.wiresSource_contourLightnessThreshold;
    } else {
        NQ_THROW("Unknown contour mode of {}", parameters.wiresSource_contourMode);
    }
    settings.zA = 0.0f;
    settings.zB = -frame.mAllParameters.wiresSource_contourDepth;
    settings.parts = {parameters.wiresSource_backPlane != 0, parameters.wiresSource_frontPlane != 0,
                      parameters.wiresSource_sideWalls != 0};
    return settings;
}

}  // namespace

void Plugin::Draw(nq::render::UniquePtr<nq::render::CommandList>& commandList, nq::render::Device& device,
                  nq::DrawContext& context, nq::render::Texture& target) {
    if (!context.mPackedParameters) {
        NQ_THROW("The frame has no packed parameters");
    }
    FrameRenderContext frame;
    frame.mAllParameters = ReadPack<AllParameters>(*context.mPackedParameters, kAllParametersName);
    frame.mCppParameters = ReadPack<CppParameters>(*context.mPackedParameters, kCppParametersName);

    const int32_t sourceType = frame.mCppParameters.wiresSource_sourceType;
    std::unique_ptr<nq::ComputeCacheResult<CacheableObj>> objModel;
    if (sourceType == static_cast<int32_t>(SourceType::_3DModel)) {
        objModel = CheckOutObjModel(*this, context);
    }

    frame.mThreadContext = &device.GetCurrentThreadContext();
    frame.mCache = &GetOrCreateFrameCache(*frame.mThreadContext);
    // The outlines and their mesh, traced and built only when the layer or
    // the settings that shape them changed since this thread's last frame.
    const SeedSurface noSurface;
    const SeedSurface* surface = &noSurface;
    const nq::ImageInfo* sourceImage = ContourSourceImage(frame.mCppParameters, context);
    if (sourceImage != nullptr) {
        surface = &frame.mCache->mSeedSurface.Get(*sourceImage, ContourSettings(frame));
    }
    const SourceContours& contours = surface->contours;
    const Mesh& contourMesh = surface->mesh;
    // The seed surface: the contour mesh, else a loaded OBJ model, else none.
    // A model that did not load is no model: the frame is cleared, and the
    // reason is shown where the user picks or fits the model. A mesh whose
    // triangles have no area seeds no wire.
    const Mesh noMesh;
    const Mesh* mesh = &noMesh;
    if (!contourMesh.indices.empty()) {
        mesh = &contourMesh;
        frame.mMeshName = fmt::format("The mesh traced from the source layer ({} x {} pixels)",
                                      sourceImage->mWidth, sourceImage->mHeight);
    } else if (objModel && !objModel->Get()->GetMesh().positions.empty() && objModel->Get()->GetError().empty()) {
        mesh = &objModel->Get()->GetMesh();
        frame.mMeshName = fmt::format("The OBJ model \"{}\"", context.mDrawData->at("ObjModel").get<std::string>());
    }

    frame.mDevice = &device;
    frame.mDrawContext = &context;
    frame.mMesh = mesh;
    frame.mContours = &contours;
    frame.mDOFEnabled = frame.mAllParameters.renderSettings_dOFEnabled != 0;
    frame.mFullWidth = context.mOutputInfo.mFullWidth;
    frame.mFullHeight = context.mOutputInfo.mFullHeight;
    frame.mOutputWidth = context.mOutputInfo.mOutputWidth;
    frame.mOutputHeight = context.mOutputInfo.mOutputHeight;
    frame.PluginRender(commandList, target);
}

// The effect's draw operation: the seed surface of the frame, the per-call
// frame record, and the recording it hands over to.

#include "ContourMesh.h"
#include "FrameRender.h"
#include "Plugin.h"
#include "SourceContours.h"

#include <PluginBase/Exception.h>

#include <cstring>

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

// Parameter position of the source layer.
constexpr int kSourceLayer = 0;

void RefuseObjModelNotBuilt(int32_t sourceType, const nq::DrawContext& context) {
    if (sourceType == static_cast<int32_t>(SourceType::_3DModel) && context.mDrawData != nullptr &&
        context.mDrawData->is_object() && context.mDrawData->contains("ObjModel")) {
        const std::string path = context.mDrawData->at("ObjModel").get<std::string>();
        if (!path.empty()) {
            NQ_THROW("OBJ models are not available in this build: the model \"{}\" cannot be drawn", path);
        }
    }
}

// The source layer's outlines, when the frame is seeded from them and the
// layer has pixels; none otherwise. A source layer whose request came back
// empty (no layer chosen) has nothing to trace.
SourceContours TraceSourceContours(const CppParameters& parameters, const nq::DrawContext& context) {
    if (parameters.wiresSource_sourceType != static_cast<int32_t>(SourceType::ExtrudeSourceContours) ||
        context.mInputContents == nullptr) {
        return {};
    }
    const auto source = context.mInputContents->find(kSourceLayer);
    if (source == context.mInputContents->end() || source->second.empty() || !source->second.front()) {
        return {};
    }
    const nq::ImageInfo& image = *source->second.front();
    switch (static_cast<ContourMode>(parameters.wiresSource_contourMode)) {
        case ContourMode::Alpha:
            return ExtractContoursByAlpha(image, parameters.wiresSource_contourAlphaThreshold);
        case ContourMode::Lightness:
            return ExtractContoursByLuminance(image, parameters.wiresSource_contourLightnessThreshold);
    }
    NQ_THROW("Unknown contour mode of {}", parameters.wiresSource_contourMode);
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

    // OBJ models are not built yet: a frame that asks for one fails by name
    // rather than quietly drawing nothing.
    RefuseObjModelNotBuilt(frame.mCppParameters.wiresSource_sourceType, context);

    const SourceContours contours = TraceSourceContours(frame.mCppParameters, context);
    Mesh contourMesh;
    if (!contours.contours.empty()) {
        const ContourMeshParts parts{frame.mCppParameters.wiresSource_backPlane != 0,
                                     frame.mCppParameters.wiresSource_frontPlane != 0,
                                     frame.mCppParameters.wiresSource_sideWalls != 0};
        contourMesh = BuildContourMesh(contours, 0.0f, -frame.mAllParameters.wiresSource_contourDepth, parts);
    }
    // Seeding wires on a mesh needs its triangles and hierarchy on the GPU,
    // which this build does not prepare: without them the wire pass would
    // bind no mesh buffers. A frame whose contours make no mesh is drawn
    // (cleared) as usual.
    if (!contourMesh.indices.empty()) {
        NQ_THROW("Source contours cannot seed wires in this build: the contour mesh of {} triangles from {} "
                 "outlines needs model preparation, which is not built",
                 contourMesh.indices.size() / 3, contours.contours.size());
    }
    const Mesh mesh;

    frame.mPlugin = this;
    frame.mDevice = &device;
    frame.mDrawContext = &context;
    frame.mMesh = &mesh;
    frame.mThreadContext = &device.GetCurrentThreadContext();
    frame.mCache = &GetOrCreateFrameCache(*frame.mThreadContext);
    frame.mDOFEnabled = frame.mAllParameters.renderSettings_dOFEnabled != 0;
    frame.mFullWidth = context.mOutputInfo.mFullWidth;
    frame.mFullHeight = context.mOutputInfo.mFullHeight;
    frame.mOutputWidth = context.mOutputInfo.mOutputWidth;
    frame.mOutputHeight = context.mOutputInfo.mOutputHeight;
    frame.PluginRender(commandList, target);
}

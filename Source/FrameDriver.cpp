// The effect's draw operation: the seed surface of the frame, the per-call
// frame record, and the recording it hands over to.

#include "FrameRender.h"
#include "Plugin.h"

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

void RefuseSeedSurfacesNotBuilt(int32_t sourceType, const nq::DrawContext& context) {
    if (sourceType == static_cast<int32_t>(SourceType::_3DModel) && context.mDrawData != nullptr &&
        context.mDrawData->is_object() && context.mDrawData->contains("ObjModel")) {
        const std::string path = context.mDrawData->at("ObjModel").get<std::string>();
        if (!path.empty()) {
            NQ_THROW("OBJ models are not available in this build: the model \"{}\" cannot be drawn", path);
        }
    }
    if (sourceType == static_cast<int32_t>(SourceType::ExtrudeSourceContours) && context.mInputContents != nullptr) {
        const auto source = context.mInputContents->find(0);
        if (source != context.mInputContents->end() && !source->second.empty() && source->second.front()) {
            NQ_THROW("Source contours are not available in this build: the source layer cannot be traced");
        }
    }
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

    // OBJ models and traced source contours are not built yet. A frame that
    // has neither (no model file, an empty source layer) draws no wires, as
    // it will once they are; a frame that asks for one fails by name rather
    // than quietly drawing nothing.
    RefuseSeedSurfacesNotBuilt(frame.mCppParameters.wiresSource_sourceType, context);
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

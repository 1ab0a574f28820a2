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

}  // namespace

void Plugin::Draw(nq::render::UniquePtr<nq::render::CommandList>& commandList, nq::render::Device& device,
                  nq::DrawContext& context, nq::render::Texture& target) {
    if (!context.mPackedParameters) {
        NQ_THROW("The frame has no packed parameters");
    }
    FrameRenderContext frame;
    frame.mAllParameters = ReadPack<AllParameters>(*context.mPackedParameters, kAllParametersName);
    frame.mCppParameters = ReadPack<CppParameters>(*context.mPackedParameters, kCppParametersName);

    // OBJ models and traced source contours are the seed surfaces of their
    // own parts; until a frame has one of them, those source types have no
    // mesh and their frames are cleared.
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

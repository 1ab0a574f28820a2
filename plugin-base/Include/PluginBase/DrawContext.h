#pragma once

// What the effect's draw operation sees of one render (or one tile of it):
// the packed parameter blocks, its draw data, the output, camera, transform
// and lights, and its inputs as clip textures and CPU images. The view, the
// JSON and the input map it points to belong to the smart render that built
// it and outlive every use; a tile's context is a copy with its own output.

#include <PluginBase/CameraInfo.h>
#include <PluginBase/ClipTexture.h>
#include <PluginBase/LightInfo.h>
#include <PluginBase/OutputInfo.h>
#include <PluginBase/Parameters/ClipRequest.h>
#include <PluginBase/PluginState.h>

#include <span>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>
#include <nlohmann/json_fwd.hpp>

namespace nq {

// CPU images of the requests whose result type is 2, by parameter position,
// in frame order; an empty request has an entry with an empty list.
using InputContents = std::unordered_map<int, std::vector<ClipContent>>;

using ClipTextures = std::unordered_map<int, ClipTexture>;

struct DrawContext {
    const PackedParametersView* mPackedParameters = nullptr;
    const nlohmann::json* mDrawData = nullptr;
    PluginStatePart mDrawBinary{PluginStatePartType::DrawBinary, nullptr, 0};
    OutputInfo mOutputInfo;
    CameraInfo mCameraInfo;
    glm::mat4 mGlobalTransform{1.0f};
    bool mMSAA = false;
    std::span<const LightInfo> mLights;
    ClipTextures mClipsTextures;
    const InputContents* mInputContents = nullptr;
};

}  // namespace nq

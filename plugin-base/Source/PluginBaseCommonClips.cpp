/*
 * Builds GPU textures for clip requests whose result type is 0 or 1, leaving type 2 to
 * MakeInputContents. Each non-empty request is uploaded frame by frame into the shared
 * ClipsTextures under a name derived from its parameter, and every frame is also passed to the
 * state dump. Empty requests are only collected, and the two index lists decide what GetTextures
 * returns.
 */
#include <PluginBase/PluginBaseCommon.h>

#include <PluginBase/ClipsTextures.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>
#include <PluginBase/StateDump.h>

#include <nlohmann/json.hpp>

namespace nq {

ClipTextures PluginBaseCommon::MakeClipsTextures(const nlohmann::json& preDraw, ClipsTextures& textures,
                                                 ClipContentProvider& provider,
                                                 const std::vector<ClipRequest>& requests, StateDump& dump) {
    // All clip frames are uploaded as four 32-bit float channels, and GetTextures is asked for the
    // same format.
    constexpr render::Format kFormat = render::Format::R32G32B32A32Float;
    constexpr int kClampToEdge = 1;
    std::vector<int> used;
    std::vector<int> empty;
    for (size_t i = 0; i < requests.size(); ++i) {
        const ClipRequest& request = requests[i];
        // Type 0 takes content from the provider and type 1 from MakeCustomClipContent with the
        // pre-draw data; any other type is skipped here.
        if (request.ResultClipType != 0 && request.ResultClipType != 1) {
            continue;
        }
        // An empty request needs no manager and uploads nothing; its index is only reported to
        // GetTextures.
        if (request.Empty) {
            empty.push_back(request.Index);
            continue;
        }
        used.push_back(request.Index);
        if (mParametersManager == nullptr) {
            NQ_THROW("The plug-in has no parameter manager for the clip of position {}", request.Index);
        }
        // For a parameter whose full name is Blur, the texture name is ClipBlur.
        const std::string name = "Clip" + mParametersManager->GetDescription(request.Index).mFullName;
        const int frameCount = static_cast<int>(request.Frames.size());
        for (int k = 0; k < frameCount; ++k) {
            // The content makers receive the request's position i in the list, not its parameter
            // index, together with the frame number k.
            ClipContent content = request.ResultClipType == 0
                                      ? provider.MakeContent(request, static_cast<int>(i), k)
                                      : MakeCustomClipContent(preDraw, request, static_cast<int>(i), k);
            textures.Update(request.Index, name, k, frameCount, content.get(), kFormat, kClampToEdge);
            dump.DumpInput(request, k, content.get());
        }
    }
    return textures.GetTextures(used, empty, kFormat);
}

}  // namespace nq

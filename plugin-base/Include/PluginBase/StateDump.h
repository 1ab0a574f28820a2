#pragma once

// The render-state dump: one render's complete inputs written to disk for
// diagnosis outside the host. "StateDump.nqs" holds the render state, the
// output description and the clip requests as JSON; the folder
// "StateInputs" holds every input image as JSON, raw bytes and TGA, named
// after the clip parameter's full name and the frame index. Both live in the
// dump's folder (the process's current folder unless one is given); a dump
// replaces the previous one. A disabled dump does nothing.

#include <PluginBase/DrawContext.h>
#include <PluginBase/ImageInfo.h>
#include <PluginBase/Parameters/ClipRequest.h>
#include <PluginBase/PluginState.h>

#include <filesystem>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace nq {

class ParametersManagerBase;

// The JSON form of an image description (the pixels are not written).
nlohmann::json ImageInfoToJSON(const ImageInfo& image);

class StateDump {
public:
    // When enabled, empties "StateInputs" (creating it); a failure to do so
    // propagates. The manager gives the parameters' names and the packing
    // layout; it is borrowed and may be null.
    StateDump(bool enabled, const ParametersManagerBase* manager, std::filesystem::path folder = {});

    bool IsEnabled() const { return mEnabled; }

    // Writes <name>_<frame>.json, .dat and .tga of one input; nothing for an
    // empty request or an image without pixels.
    void DumpInput(const ClipRequest& request, int frameIndex, const ImageInfo* content);
    // Writes "StateDump.nqs".
    void DumpState(const DrawContext& context, const PluginStateView& state, const ImageInfo& output,
                   const std::vector<ClipRequest>& requests);

private:
    std::string ParameterName(int32_t position) const;

    bool mEnabled;
    const ParametersManagerBase* mManager;
    std::filesystem::path mFolder;
};

}  // namespace nq
